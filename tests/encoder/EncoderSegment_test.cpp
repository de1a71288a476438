// -ss and -t are frame-exact: the output starts with the frame shown at the start time and lasts
// the length within one video frame, audio within 30 ms.

#include "EncoderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace encoder_test;

namespace {

const std::string kFavc = ProgramPath("favc");

// The index of the source frame that looks most like the picture.
size_t BestMatch(const std::vector<LumaFrame>& source, const std::vector<uint8_t>& picture) {
    size_t best = 0;
    double bestDifference = 1e18;
    for (size_t i = 0; i < source.size(); ++i) {
        const double d = MeanAbsDifference(source[i].luma, picture);
        if (d < bestDifference) {
            bestDifference = d;
            best = i;
        }
    }
    return best;
}

TEST(EncoderSegment, StartsWithTheFrameShownAtTheStartTime) {
    const std::string source = Fixture("clip.avi");  // 30 fps, every frame different
    const auto sourceFrames = DecodeLuma(source, 320, 240);
    ASSERT_GT(sourceFrames.size(), 120u);
    for (const char* rate : {"30", "15"}) {
        TempDir dir;
        const std::string out = dir / "out.mp4";
        Fragments f = FragmentsForType(0);
        f.frameRate = std::string(" -r ") + rate;
        f.videoBitrate = " -b 512";
        f.segment = " -ss 00:00:02 -t 2";
        const RunResult r = RunCommandLine(BuildCommandLine(kFavc, source, f, out));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const auto frames = DecodeLuma(out, 320, 240);
        const int fps = std::atoi(rate);
        ASSERT_EQ(frames.size(), size_t(2 * fps));
        // Output frame k shows the source frame at 2 + k / fps seconds (the fixture's AVI lacks
        // its second frame, so the source's frame times are read, not counted).
        for (size_t k : {size_t(0), size_t(1), size_t(fps / 2), frames.size() - 1}) {
            // The frame shown at that time: the latest one that starts at or before it.
            const double at = 2.0 + double(k) / fps;
            size_t expected = 0;
            for (size_t i = 0; i < sourceFrames.size(); ++i)
                if (sourceFrames[i].time <= at + 1e-6)
                    expected = i;
            EXPECT_EQ(BestMatch(sourceFrames, frames[k].luma), expected) << "rate " << rate << " frame " << k;
        }
    }
}

TEST(EncoderSegment, LengthWithinOneFrameAndAudioWithin30ms) {
    for (const char* segment : {" -ss 00:00:00 -t 3", " -ss 00:00:01 -t 1", " -ss 00:00:03 -t 2"}) {
        TempDir dir;
        const std::string out = dir / "out.mp4";
        Fragments f = FragmentsForType(0);
        f.segment = segment;
        const RunResult r = RunCommandLine(BuildCommandLine(kFavc, Fixture("clip.avi"), f, out));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const double length = std::atof(std::string(segment).substr(std::string(segment).rfind(' ') + 1).c_str());
        const MediaFacts m = Probe(out);
        EXPECT_NEAR(m.video.duration, length, 1.0 / 15) << segment;
        EXPECT_NEAR(m.audio.streamDuration, length, 0.03) << segment;
        EXPECT_NEAR(DecodedAudioSeconds(out), length, 0.03) << segment;
    }
}

// An ASF file whose header tells a play time one second shorter than its streams last.
std::string WithShortAsfHeader(const std::string& asf, const TempDir& dir) {
    std::string bytes = ReadFile(asf);
    // The file properties object; its play time (100 ns units, little-endian) lies 64 bytes in.
    const std::string guid("\xa1\xdc\xab\x8c\x47\xa9\xcf\x11\x8e\xe4\x00\xc0\x0c\x20\x53\x65", 16);
    const size_t at = bytes.find(guid);
    if (at == std::string::npos)
        throw std::runtime_error("no file properties in " + asf);
    uint64_t play = 0;
    for (int i = 7; i >= 0; --i)
        play = play << 8 | static_cast<unsigned char>(bytes[at + 64 + i]);
    play -= 10000000;
    for (int i = 0; i < 8; ++i)
        bytes[at + 64 + i] = static_cast<char>(play >> (8 * i));
    const std::string path = dir / "short header.wmv";
    WriteFile(path, bytes);
    return path;
}

// An AVI at 15 fps whose video time base is written rounded to the microsecond, 66667/1000000 s
// (as some capture programs write it): its 45 frames end 15 microseconds past 3 s.
std::string WithRoundedFrameTime(const std::string& avi, const TempDir& dir) {
    std::string bytes = ReadFile(avi);
    // The video stream header: its scale and rate lie 20 and 24 bytes past "vids".
    const size_t at = bytes.find("vids");
    if (at == std::string::npos)
        throw std::runtime_error("no video stream header in " + avi);
    const auto put = [&](size_t where, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[where + i] = static_cast<char>(value >> (8 * i));
    };
    put(at + 20, 66667);
    put(at + 24, 1000000);
    const std::string path = dir / "rounded frame time.avi";
    WriteFile(path, bytes);
    return path;
}

// The video ends with its own last frame, whatever the container says of its length, and never
// a frame past the source's pictures.
TEST(EncoderSegment, WholeFileEndsWithTheLastFrameBeforeTheSourcesEnd) {
    struct Case {
        std::string source;
        int frames;  // at 15 fps unless told (clip.avi has 151 frames at 30 fps: it lasts 5.04 s)
        int rate = 15;
    };
    TempDir sources;
    const Case cases[] = {
        {Fixture("offset.mpg"), 33},
        {Fixture("clip16x9.mp4"), 60},
        {Fixture("clip.avi"), 76},
        {WithShortAsfHeader(Fixture("clip.wmv"), sources), 60},  // 4 s, the header says 3
        {Fixture("still.mpg"), 45},                              // 3 s, estimated 2.6
        {Fixture("bframes.avi"), 444, 25},                       // its frames at their own rate
        {Fixture("raw.m1v"), 45},
        {Fixture("rawb.m1v"), 45},
        {Fixture("raw.m2v"), 45},
        {Fixture("bframes.3gp"), 60},
        {Fixture("vp9.avi"), 45},
        {WithRoundedFrameTime(Fixture("cinepak.avi"), sources), 45},  // ends 15 us past 3 s
        {Fixture("halfbase.avi"), 100, 25},  // frames without times, a time base of half a frame
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string out = dir / "out.mp4";
        Fragments f = FragmentsForType(0);
        f.frameRate = " -r " + std::to_string(c.rate);
        const RunResult r = RunCommandLine(BuildCommandLine(kFavc, c.source, f, out));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const MediaFacts m = Probe(out);
        EXPECT_EQ(m.video.packets, c.frames) << c.source;
        const MediaFacts source = Probe(c.source);
        EXPECT_LT((m.video.packets - 1) / double(c.rate), std::max(source.duration, source.video.duration))
            << c.source;
    }
}

TEST(EncoderSegment, LengthBeyondTheEndStopsAtTheEnd) {
    TempDir dir;
    const std::string out = dir / "out.mp4";
    Fragments f = FragmentsForType(0);
    f.segment = " -ss 00:00:03 -t 90";
    const RunResult r = RunCommandLine(BuildCommandLine(kFavc, Fixture("clip.avi"), f, out));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const MediaFacts m = Probe(out);
    EXPECT_NEAR(m.video.duration, Probe(Fixture("clip.avi")).video.duration - 3, 1.0 / 15);
}

}  // namespace
