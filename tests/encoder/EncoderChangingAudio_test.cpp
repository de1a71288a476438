// Sources whose audio changes its sample rate or channel layout on the way: every output type
// takes them whole, with the times of its audio in order, as long as the source, at the tone's
// own pitch throughout.

#include "EncoderTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace encoder_test;

namespace {

const std::string kFavc = ProgramPath("favc");

TEST(EncoderChangingAudio, EveryOutputFollowsTheChange) {
    // MP4 stands for MOV too where the source has no video (one muxer, another brand).
    const struct {
        const char* source;
        bool video;
        std::vector<int> types;  // 0..4: MP4, MOV, AAC, M4A, MP3
    } sources[] = {
        {"rate.mp3", false, {0, 2, 3, 4}},
        {"rate.aac", false, {0, 2, 3, 4}},
        {"layout.aac", false, {3, 4}},
        {"change.ts", true, {0, 1, 2, 4}},
    };
    const char* exts[] = {".mp4", ".mov", ".aac", ".m4a", ".mp3"};
    for (const auto& s : sources) {
        // As long as the decoder makes the source (each piece's encoder adds its own lead-in).
        const double seconds = DecodedAudioSeconds(Fixture(s.source));
        for (int type : s.types) {
            const std::string what = std::string(s.source) + " to " + exts[type];
            TempDir dir;
            const std::string out = dir / (std::string("out") + exts[type]);
            const RunResult r = RunCommandLine(BuildCommandLine(kFavc, Fixture(s.source), FragmentsForType(type), out));
            EXPECT_EQ(r.exitCode, 0) << what << "\n" << r.output;
            if (r.exitCode != 0)
                continue;
            // libavformat's complaint about times that go back.
            EXPECT_EQ(r.output.find("monoton"), std::string::npos) << what << "\n" << r.output;
            const MediaFacts m = Probe(out);
            EXPECT_TRUE(m.audio.present) << what;
            EXPECT_NEAR(m.audio.duration, seconds, 0.06) << what;
            EXPECT_NEAR(DecodedAudioSeconds(out), seconds, 0.06) << what;
            if (s.video && type < 2) {
                EXPECT_NEAR(m.video.duration, seconds, 0.06) << what;
            }
            EXPECT_GT(ShareOfTonePeriods(out, 440), 0.97) << what;
        }
    }
}

}  // namespace
