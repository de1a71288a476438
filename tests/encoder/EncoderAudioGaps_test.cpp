// Sound the container lost (packets missing from it, Ogg pages that fail their check): what
// follows keeps its place on the source's timeline, the gap becomes silence, the run says so and
// exits 0.

#include "EncoderTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

using namespace encoder_test;

namespace {

const std::string kFavc = ProgramPath("favc");

// Where the last stretch of silence (of at least 0.3 s) in a file's sound ends, by the times the
// ffmpeg program decodes it at.
double LastSilenceEnd(const std::string& path) {
    const std::string text = FfmpegSays(path, "-af silencedetect=n=-30dB:d=0.3 -f null -");
    const std::regex end("silence_end: ([0-9.]+)");
    double last = -1;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), end); it != std::sregex_iterator(); ++it)
        last = std::stod((*it)[1]);
    return last;
}

// marked.ogg with one of its pages, the one holding 1.5 s, spoilt in the middle: its check fails
// and the demuxer skips it.
std::string SpoiltOgg(const TempDir& dir) {
    std::string bytes = ReadFile(Fixture("marked.ogg"));
    std::vector<size_t> pages;
    for (size_t at = bytes.find("OggS"); at != std::string::npos; at = bytes.find("OggS", at + 4))
        pages.push_back(at);
    if (pages.size() < 6)
        throw std::runtime_error("too few pages in marked.ogg");
    const size_t page = pages[2 + (pages.size() - 2) / 4];  // past the two header pages
    bytes.replace(page + 200, 16, std::string(16, '\xff'));
    const std::string path = dir / "spoilt.ogg";
    WriteFile(path, bytes);
    return path;
}

TEST(EncoderAudioGaps, SoundAfterAGapKeepsItsTime) {
    struct Case {
        const char* source;
        int outputType;  // 0 MP4, 3 M4A, 4 MP3
    };
    const Case cases[] = {{"gap.asf", 0}, {"gaps.mkv", 0}, {"spoilt.ogg", 4}, {"gap.asf", 3}};
    for (const Case& c : cases) {
        TempDir dir;
        const std::string source = std::string(c.source) == "spoilt.ogg" ? SpoiltOgg(dir) : Fixture(c.source);
        const char* ext[] = {".mp4", ".mov", ".aac", ".m4a", ".mp3"};
        const std::string out = dir / (std::string("out") + ext[c.outputType]);
        Fragments f = FragmentsForType(c.outputType);
        const RunResult r = RunCommandLine(BuildCommandLine(kFavc, source, f, out));
        ASSERT_EQ(r.exitCode, 0) << c.source << "\n" << r.output;
        EXPECT_TRUE(std::regex_search(r.output, std::regex("\n[0-9]+ gaps? in the audio filled with [0-9.]+ s of "
                                                           "silence \\(of [0-9.]+ s\\)\n")))
            << c.source << "\n" << r.output;
        // The silence that ends at 4 s in the source ends there in the output, within an audio
        // frame or two (the codecs' own delays).
        EXPECT_NEAR(LastSilenceEnd(out), 4.0, 0.06) << c.source;
        const MediaFacts m = Probe(out);
        EXPECT_NEAR(DecodedAudioSeconds(out), 6.0, 0.1) << c.source;
        if (m.video.present) {
            EXPECT_NEAR(m.video.duration, 6.0, 0.1) << c.source;
        }
    }
}

}  // namespace
