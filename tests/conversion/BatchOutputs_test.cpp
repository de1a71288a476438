// The window's batch and the names of its outputs: "If the output exists:" and the stopped
// row's partial output.
#include <gtest/gtest.h>

#include <algorithm>

#include "conversion/DoneNotice.h"
#include "fakes/BatchRig.h"

namespace {

class RecordingNotifier : public IDesktopNotifier {
public:
    void Notify(const std::string&, const std::string& body) override { bodies.push_back(body); }
    std::vector<std::string> bodies;
};

class BatchOutputs : public ::testing::Test, protected BatchRig {
protected:
    BatchOutputs() : notice(notifier) {
        ifExists.SetItems(IfOutputExistsCaptions());
        ifExists.SetItemIndex(0);
        rig.proc.SetIfOutputExistsSelector(&ifExists);
        batch.AddObserver(notice);
        fs.AddFolder("/out");
    }
    bool Logged(const std::string& line) {
        const std::vector<std::string> lines = LogLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The running row's encoder writes `bytes`, then ends by itself with `code`.
    void EncoderWrites(const std::string& bytes, int code = 0) {
        fs.Files[batch.Row().OutputFile] = bytes;
        runner.exitCode = code;
        runner.EndLatest();
    }

    MemorySelector ifExists;
    RecordingNotifier notifier;
    TDoneNotice notice;
};

TEST_F(BatchOutputs, SkipTheRowStartsNoEncoderForAnOutputThatExists) {
    fs.AddFile("/out/a.mp4", "an earlier conversion");
    AddRow("a.avi");
    AddRow("b.avi");
    ifExists.SetItemIndex(1);  // "Skip the row"
    batch.btnConvertClick();
    scheduler.RunFor(2000);
    ASSERT_EQ(runner.started.size(), 1u);  // b's, after its own start wait
    EXPECT_NE(runner.started[0].commandLine.find("\"/videos/b.avi\""), std::string::npos);
    EncoderWrites("b converted");
    scheduler.RunUntilIdle();
    EXPECT_FALSE(batch.Running());
    EXPECT_EQ(fs.ReadFile("/out/a.mp4"), "an earlier conversion");
    EXPECT_EQ(fs.ReadFile("/out/b.mp4"), "b converted");
    ASSERT_EQ(batch.SkippedRows().size(), 1u);
    EXPECT_EQ(batch.SkippedRows()[0].FileName, "/videos/a.avi");
    EXPECT_EQ(batch.SkippedRows()[0].Message, "/out/a.mp4");
    EXPECT_TRUE(Logged("Convert skipped: /videos/a.avi -> /out/a.mp4 exists"));
    EXPECT_TRUE(batch.FailedRows().empty());
    EXPECT_EQ(batch.ConvertedCount(), 2);
    EXPECT_EQ(notifier.bodies, std::vector<std::string>{"1 file converted, 1 skipped"});
}

TEST_F(BatchOutputs, ReplaceItPutsTheNewOutputInPlaceOnlyWhenTheRowConverted) {
    ifExists.SetItemIndex(2);  // "Replace it"
    fs.AddFile("/out/a.mp4", "old a");
    fs.AddFile("/out/b.mp4", "old b");
    AddRow("a.avi");
    AddRow("b.avi");
    batch.btnConvertClick();
    scheduler.RunFor(2000);
    EXPECT_EQ(batch.Row().OutputFile, "/out/.a.replacing.mp4");
    EncoderWrites("new a");
    scheduler.RunFor(5200);
    EXPECT_EQ(fs.ReadFile("/out/a.mp4"), "new a");
    EXPECT_FALSE(fs.FileExists("/out/.a.replacing.mp4"));

    // b's encoder fails: its old output stays as it was, and no new file is left beside it.
    EncoderWrites("half of b", 1);
    scheduler.RunUntilIdle();
    EXPECT_EQ(fs.ReadFile("/out/b.mp4"), "old b");
    EXPECT_FALSE(fs.FileExists("/out/.b.replacing.mp4"));
    ASSERT_EQ(batch.FailedRows().size(), 1u);
    EXPECT_EQ(batch.FailedRows()[0].FileName, "/videos/b.avi");
}

TEST_F(BatchOutputs, AStoppedRowsOutputIsKeptUnderAPartialName) {
    AddRow("a.avi");
    batch.btnConvertClick();
    scheduler.RunFor(2500);
    ASSERT_EQ(batch.Row().OutputFile, "/out/a.mp4");
    fs.Files["/out/a.mp4"] = "the first seconds";
    runner.exitCode = 255;  // what favc ends with when stopped
    boxes.Answers = {IMessageBoxes::kYes};
    batch.btnStop1Click();
    scheduler.RunUntilIdle();
    EXPECT_FALSE(batch.Running());
    EXPECT_EQ(fs.ReadFile("/out/a.partial.mp4"), "the first seconds");
    EXPECT_FALSE(fs.FileExists("/out/a.mp4"));
    EXPECT_EQ(batch.Row().OutputFile, "/out/a.partial.mp4");

    // An encoder that had ended by itself when the stop came wrote its whole output: its name
    // stays.
    batch.btnConvertClick();
    scheduler.RunFor(2500);
    ASSERT_EQ(batch.Row().OutputFile, "/out/a.mp4");
    EncoderWrites("whole", 0);
    boxes.Answers = {IMessageBoxes::kYes};
    batch.btnStop1Click();
    scheduler.RunUntilIdle();
    EXPECT_EQ(fs.ReadFile("/out/a.mp4"), "whole");
    EXPECT_EQ(fs.ReadFile("/out/a.partial.mp4"), "the first seconds");
}

}  // namespace
