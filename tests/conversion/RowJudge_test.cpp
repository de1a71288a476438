// What a row takes from its encoder's output: the last line as its message, the newest status
// line's time as how far it got.
#include <gtest/gtest.h>

#include "conversion/RowJudge.h"

TEST(RowEncoderOutput, TheTimeIsTheNewestStatusLinesEvenWhenClosingWordsFollowIt) {
    const std::string video = "frame=173 q=2.0 size=298kB time=11.53 bitrate=212.0kbits/s";
    const std::string audio = "size=298kB time=11.53 bitrate=212.0kbits/s";
    const struct {
        const char* name;
        bool audioOnly;
        std::string piece;
        bool read;
        double encoded;
        std::string message;
    } cases[] = {
        {"a status line", false, video + "\r", true, 11.53, video},
        // A stopped encoder's last status and its closing words come in one piece.
        {"status then stop words", false,
         "frame=146 q=2.0 size=191kB time=9.73 bitrate=161.5kbits/s\r" + video +
             "\nfavc: stopped; the output was finished up to this point\n",
         true, 11.53, "favc: stopped; the output was finished up to this point"},
        {"status then a note", true, audio + "\n18 damaged audio packets skipped\n", true, 11.53,
         "18 damaged audio packets skipped"},
        {"no status at all", false, "favc: error: cannot read the source\n", false, 2.0,
         "favc: error: cannot read the source"},
        {"time not known yet", false, "frame=0 q=0.0 size=0kB time=10000000000.00 bitrate=N/A\r", false, 2.0,
         "frame=0 q=0.0 size=0kB time=10000000000.00 bitrate=N/A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRowResult row;
        row.Row.AudioOnly = c.audioOnly;
        row.Encoded = 2.0;
        EXPECT_EQ(TakeEncoderOutput(row, c.piece), c.read);
        EXPECT_DOUBLE_EQ(row.Encoded, c.encoded);
        EXPECT_EQ(row.LastMessage, c.message);
    }
}
