// The batch opens every converted row's output and counts a row whose output falls short as
// failed, with its reason in the report and the log.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "conversion/OutputCheck.h"
#include "fakes/BatchRig.h"

namespace {

// Facts by path; what it was not told about cannot be read.
class FakeExaminer : public IMediaExaminer {
public:
    TMediaFacts Examine(const std::string& path) override {
        asked.push_back(path);
        const auto it = facts.find(path);
        return it == facts.end() ? TMediaFacts{} : it->second;
    }
    std::map<std::string, TMediaFacts> facts;
    std::vector<std::string> asked;
};

TMediaFacts Video(double seconds, bool audio = true) {
    TMediaFacts facts;
    facts.Opened = true;
    facts.HasVideo = true;
    facts.HasAudio = audio;
    facts.Seconds = seconds;
    facts.FrameRate = 25;
    return facts;
}

class ConversionBatchOutputCheck : public ::testing::Test, public BatchRig {
protected:
    ConversionBatchOutputCheck() {
        batch.SetOutputExaminer(&examiner);
        for (const char* name : {"good.avi", "short.avi", "mute.avi", "broken.avi", "late.avi"})
            examiner.facts["/videos/" + std::string(name)] = Video(100);
    }
    FakeExaminer examiner;
};

TEST_F(ConversionBatchOutputCheck, RowsWhoseOutputFallsShortAreReportedWithTheirReason) {
    AddRow("good.avi");
    AddRow("short.avi");
    AddRow("mute.avi");
    AddRow("broken.avi");
    // A segment beyond the source's end is judged by what the source holds after its start.
    AddRow("late.avi", "00:01:00", "00:01:40");
    examiner.facts["/videos/late.avi"] = Video(95.5);
    const std::map<std::string, TMediaFacts> outputs = {
        {"/out/good.mp4", Video(90)},       {"/out/short.mp4", Video(12.4)},
        {"/out/mute.mp4", Video(90, false)}, {"/out/late.mp4", Video(35.5)},
    };
    for (const auto& [path, facts] : outputs) examiner.facts[path] = facts;
    batch.btnConvertClick();
    for (int row = 0; row < 5; ++row) RunRow();
    ASSERT_FALSE(batch.Running());

    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0],
              "3 files could not be converted:\n\n"
              "/videos/short.avi\nthe output lasts 12.4 s instead of 90 s\n\n"
              "/videos/mute.avi\nthe output holds no audio\n\n"
              "/videos/broken.avi\nthe output cannot be read as a media file");
    std::vector<std::string> checks;
    for (const std::string& line : LogLines())
        if (line.rfind("Output check failed.", 0) == 0 || line.rfind("Convert failure", 0) == 0)
            checks.push_back(line);
    EXPECT_EQ(checks, (std::vector<std::string>{
                          "Output check failed. ->/out/short.mp4 the output lasts 12.4 s instead of 90 s",
                          "Output check failed. ->/out/mute.mp4 the output holds no audio",
                          "Output check failed. ->/out/broken.mp4 the output cannot be read as a media file",
                      }));
}

TEST_F(ConversionBatchOutputCheck, AStoppedRowAndARowThatFailedAlreadyAreNotChecked) {
    AddRow("short.avi");
    AddRow("broken.avi");
    // The first row's encoder fails: the failure is its own, and its output is not opened.
    runner.exitCode = 1;
    batch.btnConvertClick();
    RunRow();
    runner.exitCode = 0;
    // The second row is stopped while it converts.
    scheduler.RunFor(2500);
    boxes.Answers = {IMessageBoxes::kYes};
    batch.btnStop1Click();
    fs.AddFile(batch.Row().OutputFile, "half");
    runner.EndLatest();
    scheduler.RunFor(10000);
    EXPECT_FALSE(batch.Running());
    EXPECT_TRUE(examiner.asked.empty());
    for (const std::string& line : LogLines()) EXPECT_EQ(line.find("Output check"), std::string::npos) << line;
}

// A work thread that runs what it is given only when the test says so.
class HeldWorkThread : public IWorkThread {
public:
    void Run(std::function<void()> work) override { held.push_back(std::move(work)); }
    void RunAll() {
        for (auto& work : held) work();
        held.clear();
    }
    std::vector<std::function<void()>> held;
};

// With a work thread the files are examined there; the batch goes on serving and waits for the
// verdict, but no longer than its bound, and a stop meanwhile abandons the row.
TEST_F(ConversionBatchOutputCheck, TheCheckRunsOnTheWorkThreadAndIsWaitedForWithinItsBound) {
    HeldWorkThread thread;
    batch.SetOutputExaminer(&examiner, &thread);
    examiner.facts["/out/good.mp4"] = Video(90);
    examiner.facts["/out/short.mp4"] = Video(12.4);
    AddRow("good.avi");
    AddRow("short.avi");
    AddRow("late.avi");
    batch.btnConvertClick();

    // The first row's check comes back after a while: the verdict waits for it.
    RunRow();
    ASSERT_EQ(thread.held.size(), 1u);
    EXPECT_TRUE(examiner.asked.empty());
    scheduler.RunFor(5000);
    EXPECT_EQ(batch.ConvertedCount(), 0);
    EXPECT_EQ(runner.started.size(), 1u);
    thread.RunAll();
    EXPECT_EQ(examiner.asked, (std::vector<std::string>{"/videos/good.avi", "/out/good.mp4"}));
    scheduler.RunFor(100);
    EXPECT_EQ(batch.ConvertedCount(), 1);

    // The second row's check never comes back: its verdict says so once the bound has passed.
    RunRow();
    ASSERT_EQ(thread.held.size(), 1u);
    scheduler.RunFor(TOutputCheck::kWaitMilliseconds - 3200 - 100);
    EXPECT_EQ(batch.ConvertedCount(), 1);
    scheduler.RunFor(200);
    EXPECT_EQ(batch.ConvertedCount(), 2);
    thread.held.clear();

    // The third row is stopped while its check is under way: no verdict.
    RunRow();
    ASSERT_EQ(thread.held.size(), 1u);
    boxes.Answers = {IMessageBoxes::kYes};
    batch.FormCloseQuery();
    scheduler.RunUntilIdle();
    EXPECT_FALSE(batch.Running());
    thread.RunAll();  // what it finds later reaches nothing

    ASSERT_EQ(batch.FailedRows().size(), 1u);
    EXPECT_EQ(batch.FailedRows()[0].FileName, "/videos/short.avi");
    EXPECT_EQ(batch.FailedRows()[0].Message, "the output could not be checked in time");
    std::vector<std::string> checks;
    for (const std::string& line : LogLines())
        if (line.rfind("Output check failed.", 0) == 0) checks.push_back(line);
    EXPECT_EQ(checks, std::vector<std::string>{
                          "Output check failed. ->/out/short.mp4 the output could not be checked in time"});
}

}  // namespace
