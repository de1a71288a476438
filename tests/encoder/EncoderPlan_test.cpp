// Output decisions: picture geometry, containers and codecs, status text.

#include "encoder/OutputPlan.h"
#include "encoder/StatusLine.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kestrava::encoder;

namespace {

// A source picture fitted into the 320x240 frame at a display aspect; unset fields are not checked.
TEST(EncoderPlan, PictureFitting) {
    const struct {
        const char* label;
        int sourceWidth, sourceHeight;
        Rational sourceSar;
        Rational displayAspect;
        int width, height;
        std::optional<int> x, y;
        std::optional<Rational> sar;
    } cases[] = {
        {"4:3 source fills a 4:3 frame", 640, 480, {1, 1}, {4, 3}, 320, 240, 0, 0, Rational{1, 1}},
        {"wide source is letterboxed", 1280, 720, {1, 1}, {4, 3}, 320, 180, std::nullopt, 30, std::nullopt},
        // 320 * (4/3) / (16/9) columns wide
        {"4:3 source in a 16:9 frame is pillarboxed", 640, 480, {1, 1}, {16, 9}, 240, 240, 40, std::nullopt,
         Rational{4, 3}},
        // 720x480 with 32:27 pixels shows 16:9
        {"anamorphic source keeps its display aspect", 720, 480, {32, 27}, {16, 9}, 320, 240, std::nullopt,
         std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto box = FitPicture(c.sourceWidth, c.sourceHeight, c.sourceSar, {320, 240}, c.displayAspect);
        EXPECT_EQ(box.width, c.width) << c.label;
        EXPECT_EQ(box.height, c.height) << c.label;
        if (c.x) {
            EXPECT_EQ(box.x, *c.x) << c.label;
        }
        if (c.y) {
            EXPECT_EQ(box.y, *c.y) << c.label;
        }
        if (c.sar) {
            EXPECT_EQ(box.sar, *c.sar) << c.label;
        }
    }
}

TEST(EncoderPlan, Mpeg4LevelsForPortablePlayers) {
    EXPECT_EQ(Mpeg4SimpleLevel({320, 240}, {15, 1}, 128), 2);
    EXPECT_EQ(Mpeg4SimpleLevel({320, 240}, {30, 1}, 256), 3);
    EXPECT_EQ(Mpeg4SimpleLevel({320, 240}, {15, 1}, 512), 4);
}

TEST(EncoderPlan, ContainerFromTheExtensionOrMinusF) {
    const auto muxerFor = [](std::vector<std::string> args) {
        return std::string(MakeOutputPlan(ParseEncoderArguments(args), std::nullopt).muxer->name);
    };
    EXPECT_EQ(muxerFor({"-i", "a", "-vcodec", "mpeg4", "-acodec", "aac", "o.mp4"}), "mp4");
    EXPECT_EQ(muxerFor({"-i", "a", "-vcodec", "mpeg4", "-acodec", "aac", "-f", "mov", "o.mov"}), "mov");
    EXPECT_EQ(muxerFor({"-i", "a", "-vcodec", "mpeg4", "-acodec", "aac", "-f", "mov", "o.mp4"}), "mov");
    EXPECT_EQ(muxerFor({"-i", "a", "-acodec", "aac", "-vn", "o.aac"}), "adts");
    EXPECT_EQ(muxerFor({"-i", "a", "-acodec", "aac", "-vn", "o.m4a"}), "ipod");
    EXPECT_EQ(muxerFor({"-i", "a", "-acodec", "mp3", "-vn", "o.mp3"}), "mp3");
    EXPECT_EQ(muxerFor({"-i", "a", "-acodec", "aac", "-vn", "o.3gp"}), "3gp");
    EXPECT_EQ(muxerFor({"-i", "a", "-acodec", "aac", "-vn", "o.3g2"}), "3g2");
    EXPECT_EQ(muxerFor({"-i", "a", "-vcodec", "xvid", "-acodec", "mp3", "o.avi"}), "avi");
}

TEST(EncoderPlan, CodecsOfTheLines) {
    auto plan = MakeOutputPlan(ParseEncoderArguments({"-i", "a", "-vcodec", "mpeg4", "-acodec", "aac", "o.mp4"}), {});
    EXPECT_STREQ(plan.videoEncoder->name, "mpeg4");
    EXPECT_STREQ(plan.audioEncoder->name, "aac");
    plan = MakeOutputPlan(ParseEncoderArguments({"-i", "a", "-acodec", "mp3", "-vn", "o.mp3"}), {});
    EXPECT_FALSE(plan.videoAllowed);
    EXPECT_EQ(plan.audioEncoder->id, AV_CODEC_ID_MP3);
    plan = MakeOutputPlan(ParseEncoderArguments({"-i", "a", "-vcodec", "xvid", "-acodec", "mp3", "o.avi"}), {});
    EXPECT_EQ(plan.videoEncoder->id, AV_CODEC_ID_MPEG4);
    EXPECT_EQ(plan.videoTag, MKTAG('X', 'V', 'I', 'D'));
}

TEST(EncoderPlan, ImpossibleOutputsAreRefused) {
    EXPECT_THROW(MakeOutputPlan(ParseEncoderArguments({"-i", "a", "o.unknownext"}), {}), UsageError);
    EXPECT_THROW(MakeOutputPlan(ParseEncoderArguments({"-i", "a", "-f", "nosuch", "o.mp4"}), {}), UsageError);
    EXPECT_THROW(MakeOutputPlan(ParseEncoderArguments({"-i", "a", "-vcodec", "nosuch", "o.mp4"}), {}), UsageError);
    EXPECT_THROW(MakeOutputPlan(ParseEncoderArguments({"-i", "a", "-acodec", "aac", "-vn", "-an", "o.mp4"}), {}),
                 UsageError);
    EXPECT_THROW(MakeOutputPlan(ParseEncoderArguments({"-i", "a", "-target", "laserdisc", "o.mpg"}), {}), UsageError);
}

TEST(EncoderPlan, Targets) {
    EXPECT_EQ(ResolveTarget("ntsc-vcd", {}).size, (FrameSize{352, 240}));
    EXPECT_EQ(ResolveTarget("pal-dvd", {}).size, (FrameSize{720, 576}));
    EXPECT_EQ(ResolveTarget("dvd", Rational{30000, 1001}).frameRate, (Rational{30000, 1001}));
    EXPECT_EQ(ResolveTarget("vcd", Rational{25, 1}).frameRate, (Rational{25, 1}));
    EXPECT_EQ(ResolveTarget("film-svcd", {}).frameRate, (Rational{24000, 1001}));
}

TEST(EncoderStatusText, VideoAndAudioShapes) {
    Progress p;
    p.frames = 25;
    p.quality = 2.0;
    p.bytes = 100 * 1024;
    p.seconds = 12.34;
    EXPECT_EQ(FormatStatus(p, true), "frame=25 q=2.0 size=100kB time=12.34 bitrate=66.4kbits/s");
    EXPECT_EQ(FormatStatus(p, false), "size=100kB time=12.34 bitrate=66.4kbits/s");
    p = {};
    EXPECT_EQ(FormatStatus(p, false), "size=0kB time=0.00 bitrate=N/A");
}

TEST(EncoderStatusText, WhichShapeKestravaReads) {
    EXPECT_FALSE(StatusIsAudioOnly("-vcodec", "/o/a.mp4"));
    EXPECT_TRUE(StatusIsAudioOnly("-acodec", "/o/a.mp3"));
    EXPECT_TRUE(StatusIsAudioOnly("-acodec", "/o/a.m4a"));
    EXPECT_FALSE(StatusIsAudioOnly("-acodec", "/o/a.3gp"));
    EXPECT_TRUE(StatusIsAudioOnly("-acodec", "/o/a.3GP"));  // the program compares exactly
    EXPECT_FALSE(StatusIsAudioOnly("-target", "/o/a.mpg"));
}

}  // namespace
