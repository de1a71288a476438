// Pictures turned as they are displayed: a display matrix of the stream or of the frames rotates
// (and may mirror) the picture before it is fitted into the output frame.

#include "EncoderTestSupport.h"

#include "encoder/Orientation.h"

extern "C" {
#include <libavutil/display.h>
}

#include <gtest/gtest.h>

using namespace encoder_test;
using kestrava::encoder::Orientation;
using kestrava::encoder::OrientationOf;

namespace {

const std::string kFavc = ProgramPath("favc");

struct MatrixCase {
    double clockwise;  // av_display_rotation_set's angle
    bool hflip, vflip;
    const char* filters;
    bool swapsAxes;
};

TEST(EncoderOrientation, FiltersFromTheDisplayMatrix) {
    const MatrixCase cases[] = {
        {0, false, false, "", false},
        {90, false, false, "transpose=dir=clock", true},
        {-90, false, false, "transpose=dir=cclock", true},
        {270, false, false, "transpose=dir=cclock", true},
        {180, false, false, "hflip,vflip", false},
        {0, true, false, "hflip", false},
        {0, false, true, "vflip", false},
        {180, true, false, "vflip", false},
        {90, true, false, "transpose=dir=cclock_flip", true},
        {-90, true, false, "transpose=dir=clock_flip", true},
        {89.6, false, false, "transpose=dir=clock", true},  // the nearest right angle
    };
    for (const MatrixCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clockwise << " hflip " << c.hflip << " vflip " << c.vflip);
        int32_t matrix[9];
        av_display_rotation_set(matrix, c.clockwise);
        av_display_matrix_flip(matrix, c.hflip, c.vflip);
        const Orientation o = OrientationOf(matrix);
        EXPECT_EQ(o.filters, c.filters);
        EXPECT_EQ(o.swapsAxes, c.swapsAxes);
    }
    EXPECT_EQ(OrientationOf(nullptr), Orientation{});
}

// A matrix that is no rotation or mirror (a zero row, a shear, scales that differ between the
// axes) describes no real turn: players show the picture as stored, and so does favc. A rotation
// scaled alike on both axes is still a rotation.
TEST(EncoderOrientation, AMatrixThatIsNoRotationOrMirrorIsIgnored) {
    struct Case {
        const char* what;
        double a, b, c, d;  // the matrix's entries 0, 1, 3 and 4
        const char* filters;
    };
    const Case cases[] = {
        {"c alone", 0, 0, -1, 0, ""},
        {"b alone", 0, 1, 0, 0, ""},
        {"a alone, mirrored", -1, 0, 0, 0, ""},
        {"all zero", 0, 0, 0, 0, ""},
        {"quarter turn with unequal scales", 0, 2, -1, 0, ""},
        {"mirror with unequal scales", -2, 0, 0, 1, ""},
        {"sheared quarter turn", 0, 1, 1, 1, ""},
        {"rows not perpendicular", 1, 1, 1, -0.5, ""},
        {"quarter turn scaled by 2", 0, 2, -2, 0, "transpose=dir=clock"},
        {"half turn scaled by 0.5", -0.5, 0, 0, -0.5, "hflip,vflip"},
        {"mirror", -1, 0, 0, 1, "hflip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t matrix[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1 << 30};
        matrix[0] = static_cast<int32_t>(c.a * 65536);
        matrix[1] = static_cast<int32_t>(c.b * 65536);
        matrix[3] = static_cast<int32_t>(c.c * 65536);
        matrix[4] = static_cast<int32_t>(c.d * 65536);
        const Orientation o = OrientationOf(matrix);
        EXPECT_EQ(o.filters, c.filters);
        EXPECT_EQ(o.swapsAxes, std::string(c.filters).rfind("transpose", 0) == 0);
    }
}

// The mean luma of the 8x8 block centred at (x, y) of a 320x240 picture.
double BlockMean(const std::vector<uint8_t>& luma, int x, int y) {
    double sum = 0;
    for (int j = y - 4; j < y + 4; ++j)
        for (int i = x - 4; i < x + 4; ++i)
            sum += luma[size_t(j) * 320 + i];
    return sum / 64;
}

struct RotatedCase {
    const char* fixture;
    std::optional<double> streamRotation;  // the fixture's own, as libavutil reads it
    bool portrait;                         // displayed upright as 9:16
    int quadrants[4];                      // the grey levels shown top-left, top-right, bottom-left, bottom-right
};

TEST(EncoderOrientation, PictureIsTurnedAsDisplayedBeforeItIsFitted) {
    const RotatedCase cases[] = {
        {"quadrants.mp4", std::nullopt, false, {40, 100, 160, 220}},
        {"rotate90.mp4", 90, true, {100, 220, 40, 160}},
        {"rotate180.mp4", 180, false, {220, 160, 100, 40}},
        {"rotate270.mp4", -90, true, {160, 40, 220, 100}},
        {"hflip.mp4", std::nullopt, false, {100, 40, 220, 160}},
        {"vflip.mp4", std::nullopt, false, {160, 220, 40, 100}},
        {"rotate90hflip.mp4", std::nullopt, true, {40, 160, 100, 220}},
    };
    for (const RotatedCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string source = Fixture(c.fixture);
        const MediaFacts in = Probe(source);
        ASSERT_EQ(in.video.width, 320);  // stored sideways: the matrix turns it
        if (c.streamRotation) {
            ASSERT_TRUE(in.video.rotation.has_value());
            EXPECT_NEAR(std::fabs(*in.video.rotation), std::fabs(*c.streamRotation), 0.5);
        }
        TempDir dir;
        const std::string out = dir / "out.mp4";
        Fragments f = FragmentsForType(0);
        f.videoBitrate = " -b 512";
        const RunResult r = RunCommandLine(BuildCommandLine(kFavc, source, f, out));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const MediaFacts m = Probe(out);
        EXPECT_EQ(m.video.width, 320);
        EXPECT_EQ(m.video.height, 240);
        EXPECT_FALSE(m.video.rotation.has_value()) << "the output is upright without a matrix of its own";
        const auto frames = DecodeLuma(out, 320, 240, 1);
        ASSERT_FALSE(frames.empty());
        const auto& luma = frames[0].luma;
        // Upright 9:16 in 4:3: a 136x240 picture from column 92, black bars beside it.
        // Landscape 16:9 in 4:3: a 320x180 picture from row 30, black bars above and below.
        const int x[2] = {c.portrait ? 126 : 80, c.portrait ? 194 : 240};
        const int y[2] = {c.portrait ? 60 : 75, c.portrait ? 180 : 165};
        for (int q = 0; q < 4; ++q)
            EXPECT_NEAR(BlockMean(luma, x[q % 2], y[q / 2]), c.quadrants[q], 20) << "quadrant " << q;
        if (c.portrait) {
            EXPECT_LT(BlockMean(luma, 40, 120), 25);
            EXPECT_LT(BlockMean(luma, 280, 120), 25);
        } else {
            EXPECT_LT(BlockMean(luma, 160, 12), 25);
            EXPECT_LT(BlockMean(luma, 160, 228), 25);
        }
    }
}

}  // namespace
