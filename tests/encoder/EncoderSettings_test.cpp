// The encoders' settings as decisions from the command line, the output plan and the source's
// facts, without running an encoder.

#include "encoder/EncoderSettings.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace kestrava::encoder;

namespace {

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

struct VideoCase {
    const char* args;             // after "-i a"
    SourceFacts source;
    FrameSize frame;
    Rational rate;
    Rational aspect;
    Rational sar;
    int kbps;
    AVPixelFormat pixelFormat;
    int threads;
    std::optional<int> gop;
    std::optional<int> maxBFrames;
    std::optional<int64_t> tolerance;
    std::optional<int> level;     // MPEG-4 Simple Profile level
    int64_t maxRate, minRate;
    int bufferBits;
};

TEST(EncoderSettings, VideoFromOptionsPlanAndSource) {
    const SourceFacts vga{640, 480, {1, 1}, Rational{30, 1}};
    const SourceFacts wide{640, 360, {1, 1}, Rational{25, 1}};
    const SourceFacts odd{641, 361, {1, 1}, std::nullopt};
    const SourceFacts hd{1920, 1080, {1, 1}, Rational{25, 1}};
    const SourceFacts palDv{720, 576, {16, 15}, Rational{25, 1}};
    const VideoCase cases[] = {
        // The worked example's MP4 line: MPEG-4 Simple Profile, five-second key frames.
        {"-vcodec mpeg4 -acodec aac -b 128 -s 320x240 -r 15 -aspect 4:3 o.mp4", vga, {320, 240}, {15, 1}, {4, 3},
         {1, 1}, 128, AV_PIX_FMT_YUV420P, 1, 75, 0, 32000, 2, 0, 0, 0},
        // A wider frame than it shows: the output's pixels are made narrower.
        {"-vcodec mpeg4 -b 128 -s 320x240 -r 15 -aspect 16:9 o.mov", vga, {320, 240}, {15, 1}, {16, 9}, {4, 3}, 128,
         AV_PIX_FMT_YUV420P, 1, 75, 0, 32000, 2, 0, 0, 0},
        // Nothing given: the source's size, rate and aspect, 512 kbps, threads for a large frame.
        {"-vcodec mpeg4 o.mp4", wide, {640, 360}, {25, 1}, {16, 9}, {1, 1}, 512, AV_PIX_FMT_YUV420P, 0, 125, 0,
         128000, 4, 0, 0, 0},
        // An odd size is made even (its pixels a little wider); an unknown rate is 25; the rate's
        // tolerance does not fall below 8 kbit.
        {"-vcodec mpeg4 -b 24 o.mp4", odd, {640, 360}, {25, 1}, {641, 361}, {5769, 5776}, 24, AV_PIX_FMT_YUV420P, 0,
         125, 0, 8000, 4, 0, 0, 0},
        // Not of the MPEG family: the encoder's own defaults.
        {"-vcodec flv1 -b 300 -s 320x240 o.flv", vga, {320, 240}, {30, 1}, {4, 3}, {1, 1}, 300, AV_PIX_FMT_YUV420P, 1,
         std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, 0, 0},
        // -target: the preset's frame, rate, rates and buffer; DVD's aspect follows the source.
        {"-target pal-dvd o.mpg", palDv, {720, 576}, {25, 1}, {4, 3}, {16, 15}, 6000, AV_PIX_FMT_YUV420P, 0, 15, 2,
         std::nullopt, std::nullopt, 9000000, 0, 1835008},
        {"-target pal-dvd o.mpg", hd, {720, 576}, {25, 1}, {16, 9}, {64, 45}, 6000, AV_PIX_FMT_YUV420P, 0, 15, 2,
         std::nullopt, std::nullopt, 9000000, 0, 1835008},
        // VCD is always 4:3, MPEG-1 keeps its B-frame default.
        {"-target ntsc-vcd o.mpg", hd, {352, 240}, {30000, 1001}, {4, 3}, {10, 11}, 1150, AV_PIX_FMT_YUV420P, 1, 18,
         std::nullopt, std::nullopt, std::nullopt, 1150000, 1150000, 327680},
        // The preset's pixel format where the encoder has it, else the encoder's first.
        {"-target ntsc-dv o.dv", vga, {720, 480}, {30000, 1001}, {4, 3}, {8, 9}, 0, AV_PIX_FMT_YUV411P, 0, 1,
         std::nullopt, std::nullopt, std::nullopt, 0, 0, 0},
        {"-vcodec png -an o.mov", vga, {640, 480}, {30, 1}, {4, 3}, {1, 1}, 512, AV_PIX_FMT_RGB24, 0, std::nullopt,
         std::nullopt, std::nullopt, std::nullopt, 0, 0, 0},
    };
    for (const VideoCase& c : cases) {
        SCOPED_TRACE(c.args);
        std::vector<std::string> args = Words(std::string("-i a ") + c.args);
        const EncoderOptions options = ParseEncoderArguments(args);
        const VideoSettings s = ChooseVideoSettings(options, MakeOutputPlan(options, c.source.frameRate), c.source);
        EXPECT_EQ(s.frame, c.frame);
        EXPECT_EQ(s.rate, c.rate);
        EXPECT_EQ(s.aspect, c.aspect);
        EXPECT_EQ(s.sar, c.sar);
        EXPECT_EQ(s.kbps, c.kbps);
        EXPECT_EQ(s.pixelFormat, c.pixelFormat);
        EXPECT_EQ(s.threads, c.threads);
        EXPECT_EQ(s.gop, c.gop);
        EXPECT_EQ(s.maxBFrames, c.maxBFrames);
        EXPECT_EQ(s.bitRateTolerance, c.tolerance);
        EXPECT_EQ(s.level, c.level);
        EXPECT_EQ(s.profile.has_value(), c.level.has_value());  // Simple Profile goes with its level
        EXPECT_EQ(s.maxRate, c.maxRate);
        EXPECT_EQ(s.minRate, c.minRate);
        EXPECT_EQ(s.bufferBits, c.bufferBits);
    }
}

std::string LayoutName(const AVChannelLayout& layout) {
    char name[128] = "";
    av_channel_layout_describe(&layout, name, sizeof name);
    return name;
}

struct AudioCase {
    const char* args;
    SourceFacts source;
    int sampleRate;
    AVSampleFormat sampleFormat;
    const char* layout;
    int kbps;
    bool lowComplexity;  // AAC-LC
    double gain;
};

TEST(EncoderSettings, AudioFromOptionsPlanAndSource) {
    const SourceFacts surround48{0, 0, {0, 1}, std::nullopt, 48000, 6};
    const SourceFacts mono22{0, 0, {0, 1}, std::nullopt, 22050, 1};
    const AudioCase cases[] = {
        {"-vcodec mpeg4 -acodec aac -ab 128 -vol 100 -ac 2 -ar 44100 o.mp4", surround48, 44100, AV_SAMPLE_FMT_FLTP,
         "stereo", 128, true, 1.0},
        // Nothing given: the source's rate and channels, 128 kbps.
        {"-acodec aac -vn o.m4a", surround48, 48000, AV_SAMPLE_FMT_FLTP, "5.1", 128, true, 1.0},
        // LAME: the nearest rate it takes, at most two channels.
        {"-acodec mp3 -vn -ab 192 -ac 6 -ar 44000 -vol 200 o.mp3", surround48, 44100, AV_SAMPLE_FMT_FLTP, "stereo",
         192, false, 2.0},
        // MP2 takes 16-bit samples only.
        {"-acodec mp2 -vn -vol 50 o.mp2", mono22, 22050, AV_SAMPLE_FMT_S16, "mono", 128, false, 0.5},
        {"-target pal-dvd o.mpg", mono22, 48000, AV_SAMPLE_FMT_FLTP, "stereo", 448, false, 1.0},
    };
    for (const AudioCase& c : cases) {
        SCOPED_TRACE(c.args);
        std::vector<std::string> args = Words(std::string("-i a ") + c.args);
        const EncoderOptions options = ParseEncoderArguments(args);
        const AudioSettings s = ChooseAudioSettings(options, MakeOutputPlan(options, std::nullopt), c.source);
        EXPECT_EQ(s.sampleRate, c.sampleRate);
        EXPECT_EQ(s.sampleFormat, c.sampleFormat);
        EXPECT_EQ(LayoutName(s.layout), c.layout);
        EXPECT_EQ(s.kbps, c.kbps);
        EXPECT_EQ(s.profile.has_value(), c.lowComplexity);
        EXPECT_DOUBLE_EQ(s.gain, c.gain);
    }
}

}  // namespace
