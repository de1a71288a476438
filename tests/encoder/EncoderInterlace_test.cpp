// Interlaced sources are deinterlaced before they are scaled; progressive ones pass untouched.

#include "EncoderTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace encoder_test;

namespace {

const std::string kFavc = ProgramPath("favc");

MediaFacts Convert(const std::string& source, const std::string& rate, const std::string& out) {
    Fragments f = FragmentsForType(0);
    f.videoBitrate = " -b 1500";
    f.frameRate = rate;
    const RunResult r = RunCommandLine(BuildCommandLine(kFavc, source, f, out));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return Probe(out);
}

TEST(EncoderInterlace, WovenFieldsComeOutWhole) {
    struct Case {
        const char* fixture;
        const char* rate;
        int frames;
    };
    const Case cases[] = {
        {"interlaced.mpg", " -r 25", 50},   // one output frame for each source frame
        {"interlaced.mkv", " -r 15", 30},
        {"fieldorder.mkv", " -r 15", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + c.rate);
        const std::string source = Fixture(c.fixture);
        const FieldCounts in = DetectInterlacing(source);
        ASSERT_GT(in.tff, 40) << "the fixture itself is woven from fields";
        TempDir dir;
        const std::string out = dir / "out.mp4";
        const MediaFacts m = Convert(source, c.rate, out);
        EXPECT_EQ(m.video.packets, c.frames);
        const FieldCounts counts = DetectInterlacing(out);
        EXPECT_GE(counts.progressive, c.frames * 8 / 10)
            << "tff " << counts.tff << " bff " << counts.bff << " undetermined " << counts.undetermined;
        EXPECT_LE(counts.tff + counts.bff, c.frames / 10);
    }
}

TEST(EncoderInterlace, ProgressiveLinesAreNotBlended) {
    TempDir dir;
    const std::string out = dir / "out.mp4";
    Convert(Fixture("stripes.mp4"), " -r 25", out);
    const auto frames = DecodeLuma(out, 320, 240, 3);
    ASSERT_FALSE(frames.empty());
    // Each line differs from the next by 160 in the source; a deinterlacer would make the odd
    // lines from the even ones and the stripes would be gone.
    double sum = 0;
    int count = 0;
    for (int y = 40; y < 200; ++y)
        for (int x = 40; x < 280; ++x, ++count)
            sum += std::abs(int(frames.back().luma[size_t(y) * 320 + x]) - int(frames.back().luma[size_t(y + 1) * 320 + x]));
    EXPECT_GT(sum / count, 100);
}

}  // namespace
