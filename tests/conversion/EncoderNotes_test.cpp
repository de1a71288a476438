/*
 * Feeds pieces of encoder output to TEncoderNotes and checks the two things it yields. Text()
 * gathers the lines that report skipped damaged packets or audio gaps filled with silence.
 * LossFailure() is non-empty only when a loss exceeds a tenth. The cases also show that a line cut
 * across two pieces is joined again, that a tail read twice counts once, and that look-alike lines
 * are ignored.
 */
#include "conversion/EncoderNotes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ConversionEncoderNotes, TheEncodersLinesOfWhatWasLostAndWhenTooMuchWas) {
    struct Case {
        const char* what;
        std::vector<std::string> pieces;  // the encoder's output as the runner hands it over
        // Several collected lines are joined with "; " in the order they arrived.
        const char* text;
        // Empty means the loss is tolerated. For example, 39 of 390 packets is exactly a tenth and
        // does not fail, while 0.92 s of 8.33 s (about 11%) fails, quoted to one decimal as 0.9 of
        // 8.3.
        const char* failure;
    };
    // The status line ends in a bare CR, with no LF, and never reaches Text().
    const std::string status = "size=100kB time=12.34 bitrate=66.3kbits/s\r";
    const Case cases[] = {
        {"nothing skipped", {status, status + "\n"}, "", ""},
        {"a few damaged packets", {status, "size=1kB time=2.00 bitrate=1kbits/s\n18 damaged audio packets skipped (of 390)\n"},
         "18 damaged audio packets skipped (of 390)", ""},
        {"one packet, cut across pieces", {status + "\n1 damaged vid", "eo packet skipped (of 250)\n"},
         "1 damaged video packet skipped (of 250)", ""},
        {"most of the audio damaged", {"\n5572 damaged audio packets skipped (of 6215)\n"},
         "5572 damaged audio packets skipped (of 6215)",
         "the source's audio could not be decoded: 5572 of 6215 packets"},
        {"a tenth exactly is kept", {"\n39 damaged video packets skipped (of 390)\n"},
         "39 damaged video packets skipped (of 390)", ""},
        {"video and audio, the worse told",
         {"\n3 damaged video packets skipped (of 100)\n20 damaged audio packets skipped (of 100)\n"},
         "3 damaged video packets skipped (of 100); 20 damaged audio packets skipped (of 100)",
         "the source's audio could not be decoded: 20 of 100 packets"},
        {"a gap", {"\n1 gap in the audio filled with 0.98 s of silence (of 15.99 s)\n"},
         "1 gap in the audio filled with 0.98 s of silence (of 15.99 s)", ""},
        {"gaps that lost more than a tenth", {"\n43 gaps in the audio filled with 0.92 s of silence (of 8.33 s)\n"},
         "43 gaps in the audio filled with 0.92 s of silence (of 8.33 s)",
         "the source's audio is missing 0.9 s of 8.3 s"},
        // A Slurm task's output file is read again from its tail each time.
        {"the same tail read twice",
         {"\n2 damaged audio packets skipped (of 90)\n", "\n2 damaged audio packets skipped (of 90)\n"},
         "2 damaged audio packets skipped (of 90)", ""},
        {"lines that only look alike", {"\nthe source's 3 damaged audio packets skipped\n3 damaged audio files\n"}, "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEncoderNotes notes;
        for (const std::string& piece : c.pieces) notes.Take(piece);
        EXPECT_EQ(notes.Text(), c.text);
        EXPECT_EQ(notes.LossFailure(), c.failure);
        // Clear is checked on a filled object, so it must empty the gathered text, not just stop
        // adding.
        notes.Clear();
        EXPECT_EQ(notes.Text(), "");
    }
}

}  // namespace
