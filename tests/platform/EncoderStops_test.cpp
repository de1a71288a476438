// Stop at random moments through the program's own stop path (builder, runner, stopper, process
// table with its SIGKILL after the grace period): favc ends by itself and its output plays.
#include <gtest/gtest.h>

#include <random>

#include "platform/EncoderStopHarness.h"
#include "platform/TestFolder.h"

namespace {

TEST(PlatformEncoderStops, EveryStopLeavesAPlayableFile) {
    TestFolder folder("kestrava-stops");
    const std::string clip = (folder.Path() / "clip.avi").string();
    ASSERT_TRUE(MakeClip(clip, 30, "320x240", "-c:v mpeg4 -q:v 5 -c:a libmp3lame"));
    EncoderStopHarness harness(folder.Path(), KESTRAVA_FAVC, std::chrono::milliseconds(20));
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(0, 800);
    // MP4 (MOV's muxer too) and M4A finish an index; MP3 ends with its last frame.
    for (int type : {0, 3, 4}) {
        const StopOutcome o = harness.Stop(clip, type, std::chrono::milliseconds(moment(random)));
        EXPECT_NE(o.kind, StopOutcome::Kind::Broken)
            << "type " << type << ", stopped " << o.stopAt.count() << " ms in (seed " << seed << "), ended "
            << o.endedAfter.count() << " ms later with " << o.exitCode << ": " << o.why << "\nfavc: " << o.favcSaid;
    }
}

}  // namespace
