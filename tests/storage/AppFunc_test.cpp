#include "storage/AppFunc.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/FakeLogClock.h"
#include "fakes/MemoryFileSystem.h"
#include "fakes/TempFolder.h"
#include "storage/Errors.h"

namespace {

TEST(StorageWriteLog, CreatesThenAppendsLinesInTheLogLayout) {
    TempFolder folder;
    FakeLogClock clock("14.05.2024", "9:05:07 PM");
    const TAppFunc app(folder.Slash(), DefaultFileSystem(), clock);
    EXPECT_EQ(app.GetAppPath(), folder.Slash());
    const std::string log = folder / "log.txt";
    ASSERT_FALSE(std::filesystem::exists(log));

    app.WriteLog("parameter: a|b \"c\" ü");
    EXPECT_EQ(TempFolder::Read(log), "Dunmarrow 14.05.2024 9:05:07 PM|parameter: a|b \"c\" ü\r\n");
    clock.Time = "9:05:08 PM";
    app.WriteLog("");
    EXPECT_EQ(TempFolder::Read(log),
              "Dunmarrow 14.05.2024 9:05:07 PM|parameter: a|b \"c\" ü\r\n"
              "Dunmarrow 14.05.2024 9:05:08 PM|\r\n");
    EXPECT_EQ(clock.DateReads, 2);
    EXPECT_EQ(clock.TimeReads, 2);
}

TEST(StorageWriteLog, NeverEmptiesAnExistingLog) {
    TempFolder folder;
    FakeLogClock clock("d", "t");
    TempFolder::Write(folder / "log.txt", "old line without break");
    TAppFunc(folder.Path().string(), DefaultFileSystem(), clock).WriteLog("new");
    EXPECT_EQ(TempFolder::Read(folder / "log.txt"), "old line without breakDunmarrow d t|new\r\n");
}

TEST(StorageWriteLog, FailureReachesTheCaller) {
    TempFolder folder;
    FakeLogClock clock;
    const TAppFunc missing(folder / "gone/", DefaultFileSystem(), clock);
    EXPECT_THROW(missing.WriteLog("x"), FileError);
    std::filesystem::create_directory(folder / "log.txt");  // the log's name taken by a folder
    EXPECT_THROW(TAppFunc(folder.Slash(), DefaultFileSystem(), clock).WriteLog("x"), FileError);
}

TEST(StorageWriteLog, OneAppendPerLineUnderAnyNaming) {
    MemoryFileSystem files('\\');
    files.AddFolder("C:\\Tools\\Conv\\");
    FakeLogClock clock("d", "t");
    const TAppFunc app("C:\\Tools\\Conv\\", files, clock);
    app.WriteLog("one");
    app.WriteLog("two");
    EXPECT_EQ(files.AppendCount, 2);
    EXPECT_EQ(files.Files.at("C:\\Tools\\Conv\\log.txt"), "Dunmarrow d t|one\r\nDunmarrow d t|two\r\n");
}

// A file name is logged as it is, and on this system it may hold line breaks: written raw, the
// rest of the name would read as a second log line of its own. Every control character of a
// message is written escaped, so one event stays one line.
TEST(StorageWriteLog, ControlCharactersOfAMessageAreEscapedOnOneLine) {
    struct Case {
        std::string message;
        std::string written;
    };
    const std::string forged = "Dunmarrow d t|Terminate process error.";
    const Case cases[] = {
        {"parameter: /v/a\rb.mp4", "parameter: /v/a\\rb.mp4"},
        {"parameter: /v/a\n" + forged, "parameter: /v/a\\n" + forged},
        {"parameter: /v/a\r\n" + forged, "parameter: /v/a\\r\\n" + forged},
        {std::string("parameter: /v/a\0b", 17), "parameter: /v/a\\x00b"},
        {"tab\tesc\x1b del\x7f bell\x07 us\x1f", "tab\\tesc\\x1B del\\x7F bell\\x07 us\\x1F"},
        {"\"quoted\" 'name'  with  blanks ", "\"quoted\" 'name'  with  blanks "},
        {"back\\slash \\n stays, ü too", "back\\slash \\n stays, ü too"},
        // The Unicode line breaks, which text views and splitlines() break at as well.
        {"/v/a\xc2\x85" + forged, "/v/a\\u0085" + forged},
        {"/v/a\xe2\x80\xa8" + forged, "/v/a\\u2028" + forged},
        {"/v/a\xe2\x80\xa9" + forged, "/v/a\\u2029" + forged},
        {"…\xe2\x80\xa7 \xe2\x80\xaa \xc2\x84 \xc2\xa0 ü stay", "…\xe2\x80\xa7 \xe2\x80\xaa \xc2\x84 \xc2\xa0 ü stay"},
    };
    MemoryFileSystem files;
    files.AddFolder("/prog");
    FakeLogClock clock("d", "t");
    const TAppFunc app("/prog/", files, clock);
    std::string expected;
    for (const Case& c : cases) {
        app.WriteLog(c.message);
        expected += "Dunmarrow d t|" + c.written + "\r\n";
        EXPECT_EQ(LogText(c.message), c.written);
    }
    const std::string& log = files.Files.at("/prog/log.txt");
    EXPECT_EQ(log, expected);
    // One line per event: CR and LF only at the ends of lines.
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i] == '\r' || log[i] == '\n') {
            EXPECT_EQ(log.compare(i, 2, "\r\n"), 0) << "at " << i;
            ++breaks;
            ++i;
        }
    }
    EXPECT_EQ(breaks, std::size(cases));
}

TEST(StorageLocaleLogClock, GivesNonEmptyDateAndTime) {
    const LocaleLogClock clock;
    EXPECT_FALSE(clock.ShortDate().empty());
    EXPECT_FALSE(clock.LongTime().empty());
    EXPECT_EQ(clock.LongTime().find('|'), std::string::npos);
}

}  // namespace
