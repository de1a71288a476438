// "Shutdown computer when job is finished.": a countdown of 60 s the user can cancel.
#include "conversion/ShutdownCountdown.h"

#include <gtest/gtest.h>

#include "fakes/BatchRig.h"

namespace {

// Records what the countdown shows: every text in order, whether the window is up, and the cancel
// callback, so a test can press cancel itself.
class RecordingCountdownWindow : public ICountdownWindow {
public:
    // Opening the window appends its first text too, so texts counts every text shown, the opening
    // one included.
    void ShowCountdown(const std::string& text, std::function<void()> onCancel) override {
        shown = true;
        texts.push_back(text);
        cancel = std::move(onCancel);
    }
    void SetCountdownText(const std::string& text) override { texts.push_back(text); }
    void CloseCountdown() override { shown = false; }
    bool shown = false;
    std::vector<std::string> texts;
    std::function<void()> cancel;
};

// The batch is given the countdown, and both the shutdown and the output-folder boxes are ticked,
// so the folder opens before the countdown window does.
class ConversionShutdownCountdown : public ::testing::Test, public BatchRig {
protected:
    ConversionShutdownCountdown() {
        batch.SetShutdownCountdown(&countdown);
        chkShutdown.SetChecked(true);
        chkShowOutputDirectory.SetChecked(true);
    }
    // Converts the only row and stops the clock as soon as the batch has ended.
    void ConvertOneRow() {
        batch.btnConvertClick();
        scheduler.RunFor(6000);
        fs.AddFile(batch.Row().OutputFile, "converted");
        runner.EndLatest();
        while (batch.Running()) scheduler.RunFor(1);
    }
    RecordingCountdownWindow window;
    TShutdownCountdown countdown{scheduler, window, afterJob};
};

// Traced: 60 is shown at once; after 999 ms nothing more; at 1000 ms 59; 58 s later the texts run
// down to 1; one more second reaches zero and powers off.
TEST_F(ConversionShutdownCountdown, CountsDownEachSecondAndPowersOffAtZero) {
    AddRow("a.avi");
    ConvertOneRow();
    EXPECT_TRUE(windows.mainEnabled);
    EXPECT_EQ(afterJob.opened.size(), 1u);  // the folder first, as before
    ASSERT_TRUE(window.shown);
    ASSERT_EQ(window.texts, std::vector<std::string>{"The computer will shut down in 60 seconds."});
    scheduler.RunFor(999);
    EXPECT_EQ(window.texts.size(), 1u);
    scheduler.RunFor(1);
    EXPECT_EQ(window.texts.back(), "The computer will shut down in 59 seconds.");
    scheduler.RunFor(58000);
    EXPECT_EQ(window.texts[window.texts.size() - 2], "The computer will shut down in 2 seconds.");
    EXPECT_EQ(window.texts.back(), "The computer will shut down in 1 second.");
    // 60 texts: the opening 60, then one tick a second from 59 down to 1, with "second" singular
    // at 1.
    EXPECT_EQ(window.texts.size(), 60u);
    EXPECT_EQ(afterJob.powerOffs, 0);
    EXPECT_TRUE(window.shown);
    scheduler.RunFor(1000);
    EXPECT_FALSE(window.shown);
    EXPECT_EQ(afterJob.powerOffs, 1);
    EXPECT_EQ(afterJob.ends, 1);
    EXPECT_TRUE(scheduler.Idle());
}

TEST_F(ConversionShutdownCountdown, CancelEndsItAndTheProgramStaysOpen) {
    AddRow("a.avi");
    ConvertOneRow();
    scheduler.RunFor(10000);
    ASSERT_TRUE(window.shown);
    // Cancelling after 10 s leaves 50 as the last text and no timer pending, so two minutes later
    // nothing has powered off or ended.
    window.cancel();
    EXPECT_FALSE(window.shown);
    EXPECT_FALSE(countdown.Running());
    scheduler.RunFor(120000);
    EXPECT_EQ(afterJob.powerOffs, 0);
    EXPECT_EQ(afterJob.ends, 0);
    EXPECT_EQ(window.texts.back(), "The computer will shut down in 50 seconds.");

    // The next batch counts down from 60 again.
    ConvertOneRow();
    // A new batch starts the count again at 60, and a full 60 s then powers off.
    EXPECT_EQ(window.texts.back(), "The computer will shut down in 60 seconds.");
    scheduler.RunFor(60000);
    EXPECT_EQ(afterJob.powerOffs, 1);
}

TEST_F(ConversionShutdownCountdown, TheFailedRowsWarningComesFirstAndAStopSkipsIt) {
    AddRow("a.avi");
    // Exit code 1 fails the row, so the failed-rows message box, answered OK, is shown before the
    // countdown window opens.
    runner.exitCode = 1;
    boxes.DefaultAnswer = IMessageBoxes::kOk;
    ConvertOneRow();
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_TRUE(window.shown);
    window.cancel();

    // Stopped: no countdown at all.
    runner.exitCode = 0;
    // The number of texts before the stopped batch, to show that the stop adds none.
    const size_t shows = window.texts.size();
    batch.btnConvertClick();
    scheduler.RunFor(2500);
    // Answering yes to the stop question ends the batch as stopped, so no countdown starts even 70
    // s later.
    boxes.Answers = {IMessageBoxes::kYes};
    batch.btnStop1Click();
    runner.EndLatest();
    scheduler.RunFor(70000);
    EXPECT_FALSE(window.shown);
    EXPECT_EQ(window.texts.size(), shows);
    EXPECT_EQ(afterJob.powerOffs, 0);
}

}  // namespace
