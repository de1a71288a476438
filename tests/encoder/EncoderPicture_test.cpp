// The frame from -s, the display aspect from -aspect, and the picture kept inside it.

#include "EncoderTestSupport.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

using namespace encoder_test;

namespace {

const std::string kFavc = ProgramPath("favc");

double MeanRows(const std::vector<uint8_t>& luma, int width, int fromRow, int toRow) {
    double sum = 0;
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < width; ++x)
            sum += luma[size_t(y) * width + x];
    return sum / (double(toRow - fromRow) * width);
}

double MeanColumns(const std::vector<uint8_t>& luma, int width, int height, int fromCol, int toCol) {
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = fromCol; x < toCol; ++x)
            sum += luma[size_t(y) * width + x];
    return sum / (double(toCol - fromCol) * height);
}

std::string Convert(const std::string& source, const std::string& aspect, TempDir& dir) {
    const std::string out = dir / "out.mp4";
    Fragments f = FragmentsForType(0);
    f.aspect = aspect;
    f.segment = " -ss 00:00:01 -t 1";
    const RunResult r = RunCommandLine(BuildCommandLine(kFavc, source, f, out));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return out;
}

// A band of whole rows or whole columns of the first frame, with the bound on its mean luma.
struct Band {
    bool rows;   // rows, or else columns
    int from, to;
    bool dark;   // below 20 (black), or else above 40 (picture)
};

struct PictureCase {
    const char* name;
    const char* source;
    const char* aspect;
    double displayAspect;
    bool checkFrame;       // the frame is 320x240
    bool checkBitstream;   // the bitstream's pixel aspect gives the display aspect too
    std::vector<Band> bands;
};

// Test names and failure messages show the case by its name.
void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

const PictureCase kPictureCases[] = {
    // 16:9 inside 4:3: a 320x180 picture with 30 black rows above and below.
    {"WideSourceInAFourThreeFrameIsLetterboxed", "clip16x9.mp4", " -aspect 4:3", 4.0 / 3, true, false,
     {{true, 0, 28, true}, {true, 212, 240, true}, {true, 40, 200, false}}},
    // 4:3 inside 16:9: the picture takes 240 of the 320 columns, 40 black at each side.
    {"FourThreeSourceInASixteenNineFrameIsPillarboxed", "clip.avi", " -aspect 16:9", 16.0 / 9, true, true,
     {{false, 0, 38, true}, {false, 282, 320, true}, {false, 50, 270, false}}},
    // No bars.
    {"MatchingAspectsFillTheFrame", "clip16x9.mp4", " -aspect 16:9", 16.0 / 9, false, false,
     {{true, 0, 10, false}}},
};

class EncoderPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(EncoderPicture, KeptInsideTheFrame) {
    const PictureCase& c = GetParam();
    TempDir dir;
    const std::string out = Convert(Fixture(c.source), c.aspect, dir);
    const MediaFacts m = Probe(out);
    if (c.checkFrame) {
        EXPECT_EQ(m.video.width, 320);
        EXPECT_EQ(m.video.height, 240);
    }
    EXPECT_NEAR(m.displayAspect(), c.displayAspect, 0.01);
    if (c.checkBitstream) {
        EXPECT_NEAR(320.0 * m.video.codecSarNum / m.video.codecSarDen / 240, c.displayAspect, 0.01);
    }
    const auto frames = DecodeLuma(out, 320, 240, 1);
    ASSERT_FALSE(frames.empty());
    for (const Band& band : c.bands) {
        const double mean = band.rows ? MeanRows(frames[0].luma, 320, band.from, band.to)
                                      : MeanColumns(frames[0].luma, 320, 240, band.from, band.to);
        const std::string where = std::string(band.rows ? "rows " : "columns ") + std::to_string(band.from) + "-" +
                                  std::to_string(band.to);
        if (band.dark) {
            EXPECT_LT(mean, 20) << where;
        } else {
            EXPECT_GT(mean, 40) << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fitting, EncoderPicture, ::testing::ValuesIn(kPictureCases),
                         [](const ::testing::TestParamInfo<PictureCase>& info) { return info.param.name; });

}  // namespace
