// The sleep lock held while a batch runs, and the word on the desktop when it ends by itself.
#include <gtest/gtest.h>

#include "conversion/DoneNotice.h"
#include "conversion/KeepAwake.h"
#include "fakes/BatchRig.h"

namespace {

// Hold reports whether a lock is available, and `held` follows that answer. The counters let tests
// check for exactly one hold and one release per batch.
class RecordingInhibitor : public ISleepInhibitor {
public:
    bool Hold() override {
        ++holds;
        held = available;
        return available;
    }
    void Release() override {
        ++releases;
        held = false;
    }
    bool available = true;
    bool held = false;
    int holds = 0, releases = 0;
};

// Records each notice as "summary: body", together with how many message boxes had been shown at
// that moment. This lets a test tell that the notice came before any warning box.
class RecordingNotifier : public IDesktopNotifier {
public:
    explicit RecordingNotifier(const RecordingMessageBoxes& boxes) : boxes_(boxes) {}
    void Notify(const std::string& summary, const std::string& body) override {
        sent.push_back(summary + ": " + body);
        boxesBefore.push_back(boxes_.Shown.size());
    }
    std::vector<std::string> sent;
    std::vector<size_t> boxesBefore;

private:
    const RecordingMessageBoxes& boxes_;
};

// The constructor registers keepAwake and notice as observers of the rig's batch, so both see
// every start and end. The inhibitor and notifier are declared before the objects that keep
// references to them.
class ConversionAwakeAndNotice : public ::testing::Test, public BatchRig {
protected:
    ConversionAwakeAndNotice() {
        batch.AddObserver(keepAwake);
        batch.AddObserver(notice);
    }
    void StopWithYes() {
        boxes.Answers = {IMessageBoxes::kYes};
        batch.btnStop1Click();
    }
    RecordingInhibitor inhibitor;
    RecordingNotifier notifier{boxes};
    TKeepAwake keepAwake{inhibitor};
    TDoneNotice notice{notifier};
};

// With two rows, the lock is held from Convert through the first row and released only after the
// last one, followed by a single notice counting both.
TEST_F(ConversionAwakeAndNotice, HeldWhileTheBatchRunsAndAWordWhenItEndsByItself) {
    AddRow("a.avi");
    AddRow("b.avi");
    batch.btnConvertClick();
    EXPECT_TRUE(inhibitor.held);
    RunRow();
    EXPECT_TRUE(inhibitor.held);
    EXPECT_TRUE(notifier.sent.empty());
    RunRow();
    ASSERT_FALSE(batch.Running());
    EXPECT_FALSE(inhibitor.held);
    EXPECT_EQ(inhibitor.holds, 1);
    EXPECT_EQ(inhibitor.releases, 1);
    EXPECT_EQ(notifier.sent, std::vector<std::string>{"Kestrava: 2 files converted"});
}

TEST_F(ConversionAwakeAndNotice, FailedRowsAreCountedAndTheWordComesBeforeTheWarning) {
    AddRow("a.avi");
    AddRow("b.avi");
    AddRow("c.avi");
    batch.btnConvertClick();
    RunRow();
    // The second row's process exits with 1, so the totals come out as 2 converted and 1 failed.
    runner.exitCode = 1;
    RunRow();
    runner.exitCode = 0;
    RunRow();
    ASSERT_FALSE(batch.Running());
    EXPECT_EQ(notifier.sent, std::vector<std::string>{"Kestrava: 2 files converted, 1 failed"});
    // No box had been shown when the notice went out. The one box, the failure warning, came
    // afterwards.
    EXPECT_EQ(notifier.boxesBefore, std::vector<size_t>{0});
    EXPECT_EQ(boxes.Shown.size(), 1u);
}

TEST_F(ConversionAwakeAndNotice, StoppedBatchesLetGoAtOnceAndSayNothing) {
    // Both ways of stopping, the Stop button and a close request each confirmed with Yes, must
    // release the lock at once.
    for (const bool closeRequest : {false, true}) {
        SCOPED_TRACE(closeRequest ? "close request" : "Stop");
        rig.list.rows.clear();
        AddRow("a.avi");
        AddRow("b.avi");
        batch.btnConvertClick();
        // 2.5 seconds of scheduler time, so that a row is running when the stop comes.
        scheduler.RunFor(2500);
        ASSERT_TRUE(inhibitor.held);
        boxes.Answers = {IMessageBoxes::kYes};
        if (closeRequest) {
            EXPECT_TRUE(batch.FormCloseQuery());
        } else {
            batch.btnStop1Click();
        }
        // Let go while the stopped row is still ending.
        EXPECT_TRUE(batch.Running());
        EXPECT_FALSE(inhibitor.held);
        // Ends the stopped row's process, then lets the scheduler run until the batch is over.
        runner.EndLatest();
        scheduler.RunFor(10000);
        EXPECT_FALSE(batch.Running());
    }
    // Two rounds give two holds and two releases. No notice is sent, because neither batch ended
    // by itself.
    EXPECT_EQ(inhibitor.holds, 2);
    EXPECT_EQ(inhibitor.releases, 2);
    EXPECT_TRUE(notifier.sent.empty());
}

TEST_F(ConversionAwakeAndNotice, WithoutALockTheBatchStillRunsAndNoRowsMeanNoWord) {
    // With no lock available, Hold returns false and the batch still runs. Nothing is released,
    // since nothing was held.
    inhibitor.available = false;
    AddRow("a.avi");
    batch.btnConvertClick();
    RunRow();
    EXPECT_FALSE(batch.Running());
    EXPECT_EQ(inhibitor.releases, 0);
    EXPECT_EQ(notifier.sent, std::vector<std::string>{"Kestrava: 1 file converted"});

    // Nothing checked: nothing converted, nothing said.
    inhibitor.available = true;
    // With the only row unchecked, Convert starts nothing and no lock stays held.
    rig.list.SetCell(0, colCheckStatus, kUnchecked);
    batch.btnConvertClick();
    EXPECT_FALSE(batch.Running());
    EXPECT_FALSE(inhibitor.held);
    EXPECT_EQ(notifier.sent.size(), 1u);
    // An empty list: no lock is even asked for.
    rig.list.rows.clear();
    // With the list empty, the hold count must stay where it was.
    const int holds = inhibitor.holds;
    batch.btnConvertClick();
    EXPECT_EQ(inhibitor.holds, holds);
    EXPECT_EQ(notifier.sent.size(), 1u);
}

// "file" is singular only for exactly one converted. Failures are mentioned only when nonzero,
// while zero converted still reads "0 files".
TEST(ConversionDoneNotice, Texts) {
    EXPECT_EQ(TDoneNotice::DoneText(1, 0), "1 file converted");
    EXPECT_EQ(TDoneNotice::DoneText(1, 1), "1 file converted, 1 failed");
    EXPECT_EQ(TDoneNotice::DoneText(2, 0), "2 files converted");
    EXPECT_EQ(TDoneNotice::DoneText(5, 0), "5 files converted");
    EXPECT_EQ(TDoneNotice::DoneText(3, 2), "3 files converted, 2 failed");
    EXPECT_EQ(TDoneNotice::DoneText(0, 4), "0 files converted, 4 failed");
}

}  // namespace
