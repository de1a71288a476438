#include "conversion/RowOutput.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "conversion/RowBuild.h"
#include "fakes/ConversionRig.h"
#include "fakes/MemoryFileSystem.h"

namespace {

// Rows built to MP4 in /out from /videos, over an in-memory file system.
class RowOutput : public ::testing::Test {
protected:
    RowOutput() : rig("/prog/", NativeNaming(), fs, "/out") {
        fs.AddFolder("/prog");
        fs.AddFolder("/videos");
        fs.AddFolder("/out");
        fs.AddFile("/videos/clip.avi", "source");
        settings.OutputType = "mp4";
        settings.OutputFolder = "/out";
    }
    TConversionRow Build(TIfOutputExists choice, const std::string& source = "/videos/clip.avi") {
        settings.IfOutputExists = choice;
        return BuildRow(settings, TConversionSource{source, std::nullopt}, rig.lib);
    }
    // The encoder of `row` writes `bytes` into its output.
    void Write(const TConversionRow& row, const std::string& bytes) { fs.Files[row.OutputFile] = bytes; }
    std::optional<std::string> Read(const std::string& path) { return fs.ReadFile(path); }

    MemoryFileSystem fs;
    ConversionRig rig;
    TConversionSettings settings;
};

TEST_F(RowOutput, EachChoiceNamesTheOutputAndTakesTheNameOnTheDisk) {
    struct Case {
        const char* what;
        TIfOutputExists choice;
        std::vector<std::string> files;  // in /out before the build
        std::string output;
        std::string replaces;
        bool skipped;
    };
    const std::vector<Case> cases = {
        {"number, free", TIfOutputExists::AddNumber, {}, "/out/clip.mp4", "", false},
        {"number, taken", TIfOutputExists::AddNumber, {"clip.mp4"}, "/out/clip_1.mp4", "", false},
        {"skip, free", TIfOutputExists::Skip, {}, "/out/clip.mp4", "", false},
        {"skip, taken", TIfOutputExists::Skip, {"clip.mp4"}, "/out/clip.mp4", "", true},
        {"skip, another type's", TIfOutputExists::Skip, {"clip.avi"}, "/out/clip.mp4", "", false},
        {"replace, free", TIfOutputExists::Replace, {}, "/out/clip.mp4", "", false},
        {"replace, taken", TIfOutputExists::Replace, {"clip.mp4"}, "/out/.clip.replacing.mp4", "/out/clip.mp4", false},
        {"replace, twice", TIfOutputExists::Replace, {"clip.mp4", ".clip.replacing.mp4"},
         "/out/.clip.replacing_1.mp4", "/out/clip.mp4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs.Files.clear();
        for (const std::string& file : c.files) fs.AddFile("/out/" + file, "old " + file);
        const TConversionRow row = Build(c.choice);
        EXPECT_EQ(row.OutputFile, c.output);
        EXPECT_EQ(row.ReplaceTarget, c.replaces);
        EXPECT_EQ(row.Skipped, c.skipped);
        if (c.skipped) {
            EXPECT_TRUE(row.CommandLine.empty());
            EXPECT_FALSE(row.OutputReserved);
        } else {
            EXPECT_EQ(row.CommandLine.substr(row.CommandLine.size() - c.output.size() - 2),
                      "\"" + c.output + "\"");
            EXPECT_TRUE(row.OutputReserved);
            EXPECT_EQ(Read(c.output), std::string());
        }
        for (const std::string& file : c.files) EXPECT_EQ(Read("/out/" + file), "old " + file);
    }
}

// A source is never replaced: converting /out/clip.mp4 into /out numbers its output.
TEST_F(RowOutput, ReplaceNeverTakesTheSourceItself) {
    fs.AddFile("/out/clip.mp4", "source");
    const TConversionRow row = Build(TIfOutputExists::Replace, "/out/clip.mp4");
    EXPECT_EQ(row.OutputFile, "/out/clip_1.mp4");
    EXPECT_TRUE(row.ReplaceTarget.empty());
}

TEST_F(RowOutput, AReplacementTakesTheOldFilesPlaceOnlyWhenTheRowConverted) {
    fs.AddFile("/out/clip.mp4", "old");
    struct Case {
        TRowEnd end;
        std::string finalBytes;  // of /out/clip.mp4
        std::string output;      // where the row's output is then
        std::string partial;     // what /out/clip.partial.mp4 holds; empty: none
    };
    const std::vector<Case> cases = {
        {TRowEnd::Failed, "old", "", ""},
        {TRowEnd::Stopped, "old", "/out/clip.partial.mp4", "new"},
        {TRowEnd::NotRun, "old", "", ""},
        {TRowEnd::Converted, "new", "/out/clip.mp4", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.end));
        fs.Files.erase("/out/clip.partial.mp4");
        const TConversionRow row = Build(TIfOutputExists::Replace);
        ASSERT_EQ(row.ReplaceTarget, "/out/clip.mp4");
        if (c.end != TRowEnd::NotRun) Write(row, "new");
        const TSettledOutput settled = SettleRowOutput(row, c.end, rig.lib);
        EXPECT_EQ(settled.Output, c.output);
        EXPECT_TRUE(settled.Failure.empty());
        EXPECT_EQ(Read("/out/clip.mp4"), c.finalBytes);
        EXPECT_FALSE(fs.FileExists(row.OutputFile));  // no new file left beside the old one
        EXPECT_EQ(Read("/out/clip.partial.mp4").value_or(""), c.partial);
    }
}

// Two sources of one name in one batch (/videos/clip.avi, /videos/b/clip.avi): an earlier row's
// output is no old file to the later row, which takes the next number. Replace used to take
// the first row's output for an old one and rename its own over it (the first conversion lost
// while its encoder still wrote), and skip to skip the second source.
TEST_F(RowOutput, ALaterRowOfTheBatchNeverSkipsOrReplacesAnEarlierRowsOutput) {
    fs.AddFolder("/videos/b");
    fs.AddFile("/videos/b/clip.avi", "another source");
    struct Case {
        const char* what;
        TIfOutputExists choice;
        bool old;  // /out/clip.mp4 there before the batch
        std::string first, second;
        bool secondSkipped;
    };
    const std::vector<Case> cases = {
        {"replace, no old file", TIfOutputExists::Replace, false, "/out/clip.mp4", "/out/clip_1.mp4", false},
        {"replace, an old file", TIfOutputExists::Replace, true, "/out/.clip.replacing.mp4", "/out/clip_1.mp4", false},
        {"skip, no old file", TIfOutputExists::Skip, false, "/out/clip.mp4", "/out/clip_1.mp4", false},
        {"skip, an old file", TIfOutputExists::Skip, true, "/out/clip.mp4", "/out/clip.mp4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto at = fs.Files.begin(); at != fs.Files.end();)
            at = at->first.rfind("/out/", 0) == 0 ? fs.Files.erase(at) : std::next(at);
        if (c.old) fs.AddFile("/out/clip.mp4", "old");
        rig.lib.OutputNames().Open();
        const TConversionRow first = Build(c.choice);
        const TConversionRow second = Build(c.choice, "/videos/b/clip.avi");
        EXPECT_EQ(first.OutputFile, c.first);
        EXPECT_EQ(second.OutputFile, c.second);
        EXPECT_EQ(second.Skipped, c.secondSkipped);
        EXPECT_TRUE(second.ReplaceTarget.empty());
        if (c.choice == TIfOutputExists::Replace) {
            // The first row converts and takes its place; a third row of the name is numbered too.
            Write(first, "first");
            EXPECT_EQ(SettleRowOutput(first, TRowEnd::Converted, rig.lib).Output, "/out/clip.mp4");
            EXPECT_EQ(Build(c.choice).OutputFile, "/out/clip_2.mp4");
            EXPECT_EQ(Read("/out/clip.mp4"), "first");
        }
        rig.lib.OutputNames().Close();
    }
}

// What held the name became a folder while the row ran: the row fails, and its new file goes.
TEST_F(RowOutput, AReplacementThatCannotTakeThePlaceFailsTheRow) {
    fs.AddFile("/out/clip.mp4", "old");
    const TConversionRow row = Build(TIfOutputExists::Replace);
    Write(row, "new");
    fs.Files.erase("/out/clip.mp4");
    fs.AddFolder("/out/clip.mp4");
    const TSettledOutput settled = SettleRowOutput(row, TRowEnd::Converted, rig.lib);
    EXPECT_NE(settled.Failure.find("the new output could not replace the old one"), std::string::npos);
    EXPECT_EQ(settled.Output, "");
    EXPECT_FALSE(fs.FileExists(row.OutputFile));
    EXPECT_TRUE(fs.DirectoryExists("/out/clip.mp4"));
}

TEST_F(RowOutput, AStoppedRowKeepsWhatItWroteUnderAPartialNameAndNothingWhenItWroteNothing) {
    rig.lib.OutputNames().Open();
    fs.AddFile("/out/clip.partial.mp4", "an earlier stop");
    const TConversionRow row = Build(TIfOutputExists::AddNumber);
    ASSERT_EQ(row.OutputFile, "/out/clip.mp4");
    Write(row, "part");
    EXPECT_EQ(SettleRowOutput(row, TRowEnd::Stopped, rig.lib).Output, "/out/clip.partial_1.mp4");
    EXPECT_EQ(Read("/out/clip.partial_1.mp4"), "part");
    EXPECT_EQ(Read("/out/clip.partial.mp4"), "an earlier stop");
    EXPECT_FALSE(fs.FileExists("/out/clip.mp4"));
    // The name the partial output left is free for the next row of the batch.
    EXPECT_EQ(Build(TIfOutputExists::AddNumber).OutputFile, "/out/clip.mp4");

    rig.lib.OutputNames().Close();

    // Stopped before its encoder wrote a byte: the empty file goes, and nothing is kept.
    fs.Files.clear();
    const TConversionRow early = Build(TIfOutputExists::AddNumber);
    ASSERT_EQ(early.OutputFile, "/out/clip.mp4");
    EXPECT_EQ(SettleRowOutput(early, TRowEnd::Stopped, rig.lib).Output, "");
    EXPECT_FALSE(fs.FileExists("/out/clip.mp4"));
    EXPECT_FALSE(fs.FileExists("/out/clip.partial.mp4"));
}

// As before names were taken on the disk: an encoder that wrote nothing leaves no file, one
// that wrote something leaves it where it is; a row that never ran leaves nothing.
TEST_F(RowOutput, AFailedOrUnrunRowLeavesWhatTheEncoderWroteAndNoEmptyFile) {
    struct Case {
        TRowEnd end;
        std::optional<std::string> written;
        std::string output;
    };
    const std::vector<Case> cases = {
        {TRowEnd::Failed, std::nullopt, ""},
        {TRowEnd::Failed, std::string("broken"), "/out/clip.mp4"},
        {TRowEnd::NotRun, std::nullopt, ""},
        {TRowEnd::Converted, std::string("whole"), "/out/clip.mp4"},
    };
    for (const Case& c : cases) {
        fs.Files.clear();
        const TConversionRow row = Build(TIfOutputExists::AddNumber);
        EXPECT_FALSE(OutputWritten(row, fs));
        if (c.written) Write(row, *c.written);
        EXPECT_EQ(OutputWritten(row, fs), c.written.has_value());
        EXPECT_EQ(SettleRowOutput(row, c.end, rig.lib).Output, c.output);
        EXPECT_EQ(fs.FileExists("/out/clip.mp4"), !c.output.empty());
    }
}

}  // namespace
