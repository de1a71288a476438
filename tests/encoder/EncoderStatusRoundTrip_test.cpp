// The status line across the pipe: the line favc prints for a command line the builder made is
// read back by the progress dialog, for outputs with video and audio-only outputs.

#include <gtest/gtest.h>

#include <vector>

#include "conversion/CommandLineQuoting.h"
#include "conversion/ConvertingProgress.h"
#include "encoder/EncoderOptions.h"
#include "encoder/StatusLine.h"
#include "fakes/ConversionRig.h"
#include "fakes/FakeBatchState.h"
#include "fakes/MemoryFileSystem.h"
#include "fakes/MemoryProgressBar.h"

namespace {

using namespace kestrava::encoder;

struct Dialog {
    Dialog()
        : rig("/prog/", NativeNaming(), fs, "/out"),
          progress(TProgressView{fileBar, totalBar, counter, info, fileName, status}) {
        fs.AddFolder("/prog");
        rig.list.AddFile("/videos/clip.avi", "00:01:30");
        progress.Follow(batch);
        batch.checked = 1;
    }
    MemoryFileSystem fs;
    ConversionRig rig;
    MemoryProgressBar fileBar, totalBar;
    MemoryTextBox counter, info, fileName, status;
    TConvertingProgress progress;
    FakeBatchState batch;
};

TEST(EncoderStatusRoundTrip, FavcsStatusLineIsReadBackByTheDialog) {
    struct Case {
        int outputType;
        const char* begins;  // the line's first field: video fields or audio-only
    };
    const Case cases[] = {{0, "frame="}, {1, "frame="}, {2, "size="}, {3, "size="}, {4, "size="}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputType);
        Dialog d;
        d.rig.sel.outputType.SetItemIndex(c.outputType);
        d.rig.proc.ApplyQualityProfile();
        // The batch's row as the builder made it.
        d.batch.row = d.rig.proc.BuildRow("/videos/clip.avi");
        const std::string& line = d.batch.row.CommandLine;
        std::vector<std::string> args = SplitCommandLine(line);
        ASSERT_FALSE(args.empty()) << line;
        args.erase(args.begin());
        const EncoderOptions options = ParseEncoderArguments(args);

        // favc's side: what it prints while the output has reached 47.9 s.
        Progress progress;
        progress.frames = 719;
        progress.quality = 3.5;
        progress.bytes = 800 * 1024;
        progress.seconds = 47.9;
        const std::string printed = FormatStatus(progress, StatusWithVideo(options));
        EXPECT_EQ(printed.rfind(c.begins, 0), 0u) << printed;

        // The dialog's side: the banner, then the status line.
        d.progress.ShowConvertOutput("favc version 1.4.0.0");
        d.progress.ShowConvertOutput(printed);
        // The row as added ends with its source: favc is given a second more than its 90.
        EXPECT_EQ(d.fileBar.maximum, 91);
        EXPECT_EQ(d.fileBar.position, 47) << printed;
    }
}

}  // namespace
