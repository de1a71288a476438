#include "conversion/ConvertingProgress.h"

#include <gtest/gtest.h>

#include "conversion/OutputCheck.h"
#include "fakes/ConversionRig.h"
#include "fakes/FakeBatchState.h"
#include "fakes/MemoryFileSystem.h"
#include "fakes/MemoryProgressBar.h"

namespace {

class ConversionProgress : public ::testing::Test {
protected:
    ConversionProgress()
        : rig("/prog/", NativeNaming(), fs, "/out"),
          progress(TProgressView{fileBar, totalBar, counter, info, fileName, status}) {
        progress.Follow(batch);
        batch.checked = 2;
        batch.row.LengthSeconds = 90;
        SetJob(0);
    }
    // The batch's row as a build for `outputType` makes it (its extension `ext` where given).
    void SetJob(int outputType, const std::string& ext = "") {
        TConvertParameterStruct& job = batch.row.Param;
        job.CodecParam = rig.lib.GetCodecParam(outputType);
        job.OutputExt = ext.empty() ? rig.lib.GetOutputExt(outputType) : ext;
        job.InputFile = "/videos/clip.avi";
        batch.row.AudioOnly = TOutputCheck::AudioOnly(job);
    }
    // The banner, then one status text.
    void Feed(const std::string& text) {
        if (progress.RefreshCount() == 0) progress.ShowConvertOutput("favc 1.4 banner");
        progress.ShowConvertOutput(text);
    }

    MemoryFileSystem fs;
    ConversionRig rig;
    MemoryProgressBar fileBar, totalBar;
    MemoryTextBox counter, info, fileName, status;
    TConvertingProgress progress;
    FakeBatchState batch;
};

TEST_F(ConversionProgress, FormShowResetsTheDialog) {
    progress.SpinnerStep = 3;
    progress.FormShow();
    EXPECT_EQ(progress.SpinnerStep, 0);
    EXPECT_EQ(counter.Value, "Current: 1, Total: 2");
    EXPECT_EQ(fileName.Value, "/videos/clip.avi");
    EXPECT_EQ(fileBar.maximum, 1);
    EXPECT_EQ(totalBar.maximum, 1);
}

TEST_F(ConversionProgress, TheBannerIsStoredButNotParsed) {
    progress.ShowConvertOutput("frame=25 q=2.0 size=100kB time=12.34 bitrate=66.3kbits/s");
    EXPECT_EQ(status.Value, "frame=25 q=2.0 size=100kB time=12.34 bitrate=66.3kbits/s");
    EXPECT_EQ(fileName.Value, "/videos/clip.avi");
    EXPECT_EQ(fileBar.position, 0);
    EXPECT_EQ(counter.Value, "");
}

TEST_F(ConversionProgress, TimeFieldByOutputKind) {
    struct Case {
        int outputType;
        std::string ext;
        std::string text;
        int seconds;  // -1: the bar stays where it was
    } cases[] = {
        {0, "", "frame=25 q=2.0 size=100kB time=12.34 bitrate=66.3kbits/s", 12},
        {0, "", "frame=25 q=2.0 size=100kB time=200.00 bitrate=1", 90},  // clamped at the maximum
        {0, "", "frame=25 q=2.0 size=100kB time=10000000000.00 bitrate=1", -1},
        {0, "", "size=100kB time=12.34 bitrate=66.3kbits/s", -1},  // too few pieces for video
        {4, "", "size=100kB time=33.90 bitrate=66.3kbits/s", 33},
        {4, "", "size=100kB time=33.90", -1},  // three pieces
        {4, ".3gp", "frame=9 q=1 size=1kB time=7.5 bitrate=1", 7},
        {2, "", "size=0kB time=.5 bitrate=1", 0},
    };
    for (const Case& c : cases) {
        progress.RowStarting();
        fileBar.position = 55;
        SetJob(c.outputType, c.ext);
        Feed(c.text);
        EXPECT_EQ(fileBar.position, c.seconds < 0 ? 55 : c.seconds) << c.text;
        EXPECT_EQ(fileBar.maximum, 90);
    }
}

TEST_F(ConversionProgress, OverallBarTrailsTheFileBarByOneRefresh) {
    const std::string at90 = "frame=1 q=1 size=1kB time=90.00 bitrate=1";
    Feed(at90);
    EXPECT_EQ(counter.Value, "Current: 1 , Total: 2.");
    EXPECT_EQ(totalBar.maximum, 200);
    EXPECT_EQ(totalBar.position, 0);  // the file bar was still at 0
    Feed(at90);
    EXPECT_EQ(totalBar.position, 98);  // 90 * 100 div 91

    batch.converted = 1;
    progress.RowStarting();
    fileBar.position = 0;
    Feed("frame=1 q=1 size=1kB time=1.00 bitrate=1");
    EXPECT_EQ(totalBar.position, 100);
    EXPECT_EQ(counter.Value, "Current: 2 , Total: 2.");
}

// A container may claim any duration, and an end cell may be typed far out: the file bar then
// stands near the top of the int range. The overall bar's "× 100" and "+ 1" stay in range and
// keep their meaning; the next row's first refresh still sees the previous row's file bar.
TEST_F(ConversionProgress, HugeSegmentsKeepTheOverallBarRight) {
    struct Case {
        double segment;  // the row's length in seconds
        const char* time;
        int checked;
        int totalMaximum;
        int atEnd;       // the overall bar after the file bar reached the end
        int nextRow;     // at the next row's first refresh, trailing the finished file
    } cases[] = {
        {100000003, "100000003.00", 2, 200, 99, 199},  // 10,000,000,300 div 100,000,004
        {2147483647, "2147483647.00", 2, 200, 99, 199},
        {2147483647, "99999999999.00", 3, 300, 99, 199},  // a time past the int range
        {90, "90.00", 30000000, 2147483647, 98, 198},  // 3,000,000,000 cut to the int range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.segment);
        batch.checked = c.checked;
        batch.converted = 0;
        progress.RowStarting();
        batch.row.LengthSeconds = c.segment;
        progress.FormShow();
        const std::string text = std::string("frame=1 q=1 size=1kB time=") + c.time + " bitrate=1";
        Feed(text);
        Feed(text);
        EXPECT_EQ(totalBar.maximum, c.totalMaximum);
        EXPECT_EQ(totalBar.position, c.atEnd);
        EXPECT_EQ(fileBar.position, fileBar.maximum);

        batch.converted = 1;
        progress.RowFinished();
        EXPECT_EQ(totalBar.position, 100);
        progress.RowStarting();
        batch.row.LengthSeconds = 5;
        Feed("frame=1 q=1 size=1kB time=1.00 bitrate=1");
        EXPECT_EQ(totalBar.position, c.nextRow);
        EXPECT_EQ(fileBar.maximum, 5);
        EXPECT_EQ(fileBar.position, 1);
        EXPECT_EQ(counter.Value, "Current: 2 , Total: " + std::to_string(c.checked) + ".");
    }
}

TEST_F(ConversionProgress, NegativeOrNoSegmentGivesAnEmptyFileBar) {
    for (const double length : {-30.0, -1.0}) {  // end before start; no segment
        batch.row.LengthSeconds = length;
        progress.RowStarting();
        Feed("frame=1 q=1 size=1kB time=12.00 bitrate=1");
        EXPECT_EQ(fileBar.minimum, 0);
        EXPECT_EQ(fileBar.maximum, 0) << length;
        EXPECT_EQ(fileBar.position, 0) << length;
    }
}

TEST_F(ConversionProgress, SpinnerCyclesThroughFiveSteps) {
    std::vector<std::string> seen;
    for (int i = 0; i < 6; ++i) {
        progress.tmrChangingTimer();
        seen.push_back(info.Value);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "Installing convert information  |", "Installing convert information  /",
                        "Installing convert information  -", "Installing convert information  \\",
                        "Installing convert information  |", "Installing convert information  |"}));
    fileBar.position = 3;
    progress.tmrChangingTimer();
    EXPECT_EQ(info.Value, "Converting  /");
}

}  // namespace
