// The progress dialog's speed and time-left lines as a batch of fake encoders runs.
#include "conversion/BatchTimeLeft.h"

#include <gtest/gtest.h>

#include "fakes/BatchRig.h"

namespace {

class ConversionBatchTimeLeft : public ::testing::Test, public BatchRig {
protected:
    ConversionBatchTimeLeft() { batch.AddObserver(timeLeft); }
    SchedulerClock clock{scheduler};
    MemoryTextBox speed{"old"}, left{"old"};
    TBatchTimeLeft timeLeft{rig.proc, progress, clock, TTimeLeftView{speed, left}};
};

TEST_F(ConversionBatchTimeLeft, ShownFromTheFirstStatusTimeUntilTheBatchEnds) {
    AddRow("a.avi");  // 90 s
    // 10 s to 1:50 of a 100 s source: 90 s after the cut.
    AddRow("b.avi", "00:00:10", "00:01:50");
    batch.btnConvertClick();
    EXPECT_EQ(speed.Value, "");
    EXPECT_EQ(left.Value, "");
    scheduler.RunFor(2000);  // the encoder starts at 2 s
    ASSERT_EQ(runner.started.size(), 1u);
    runner.started[0].onOutput("favc banner");
    scheduler.RunFor(5000);
    EXPECT_EQ(left.Value, "");  // no time reported yet
    runner.started[0].onOutput("frame=250 q=2.0 size=100kB time=10.00 bitrate=66.3kbits/s");
    // 10 s in 5 s: 80 s of row 1 take 40 s, row 2 takes 2 s + 45 s.
    EXPECT_EQ(speed.Value, "Speed: 2.0x");
    EXPECT_EQ(left.Value, "Time left: 00:01:27");
    scheduler.RunFor(1000);
    timeLeft.Show();  // the spinner's tick
    EXPECT_EQ(left.Value, "Time left: 00:01:26");
    // The status text the file bar does not read leaves both lines as they are.
    runner.started[0].onOutput("frame=300 q=2.0 size=110kB time=10000000000.00 bitrate=1");
    EXPECT_EQ(speed.Value, "Speed: 2.0x");

    RunRow(0);
    EXPECT_EQ(speed.Value, "");  // no time of row 2 yet
    EXPECT_NE(left.Value, "");
    RunRow(0);
    EXPECT_FALSE(batch.Running());
    EXPECT_EQ(speed.Value, "");
    EXPECT_EQ(left.Value, "");
}

TEST_F(ConversionBatchTimeLeft, AStoppedBatchClearsTheLines) {
    AddRow("a.avi");
    batch.btnConvertClick();
    scheduler.RunFor(2000);
    runner.started[0].onOutput("banner");
    scheduler.RunFor(1000);
    runner.started[0].onOutput("frame=25 q=2.0 size=10kB time=3.00 bitrate=1");
    EXPECT_EQ(speed.Value, "Speed: 3.0x");
    boxes.Answers = {IMessageBoxes::kYes};
    batch.btnStop1Click();
    runner.EndLatest();
    scheduler.RunFor(10000);
    EXPECT_FALSE(batch.Running());
    EXPECT_EQ(speed.Value, "");
    EXPECT_EQ(left.Value, "");
}

}  // namespace
