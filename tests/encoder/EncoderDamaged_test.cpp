// Damaged packets in a source: each costs its own moment (silence, or the previous picture), the
// run goes on to the end of the source, says how many it skipped, and exits 0.

#include "EncoderTestSupport.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <stdexcept>

using namespace encoder_test;

namespace {

const std::string kFavc = ProgramPath("favc");
const std::string kRavc = ProgramPath("ravc");

// Where the packets of the source's audio lie in its file: byte position and size.
struct PacketPlace {
    int64_t pos = 0;
    int size = 0;
};
std::vector<PacketPlace> AudioPacketPlaces(const std::string& path) {
    AVFormatContext* ic = nullptr;
    if (avformat_open_input(&ic, path.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("cannot open " + path);
    std::vector<PacketPlace> places;
    const int audio = avformat_find_stream_info(ic, nullptr) >= 0
                          ? av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)
                          : -1;
    AVPacket* p = av_packet_alloc();
    while (audio >= 0 && av_read_frame(ic, p) >= 0) {
        if (p->stream_index == audio && p->pos >= 0)
            places.push_back({p->pos, p->size});
        av_packet_unref(p);
    }
    av_packet_free(&p);
    avformat_close_input(&ic);
    return places;
}

// How a packet is spoilt: each way makes its decoder fail with an error of its own (not
// AVERROR_INVALIDDATA), as damage in real files does.
enum class Spoil {
    AdtsPce,         // the first element of an ADTS frame becomes a program configuration that
                     // asks for more bits than the small frame holds
    AdtsSampleRate,  // an ADTS header (found from the packet on) with an invalid sample rate
    Mp3Data,         // 32 bytes of an MP3 frame's data set to 0xff
    Ac3FrameSize,    // an AC-3 header claims the smallest frame: the packet holds more than it
    Ac3FrameSizeSwapped,  // the same in RealMedia's byte-swapped AC-3
};

// Spoils the audio packets at 30 %, 55 % and 80 % of the source's packets.
std::string Damaged(const std::string& source, Spoil spoil, const TempDir& dir) {
    const std::vector<PacketPlace> places = AudioPacketPlaces(source);
    if (places.size() < 10)
        throw std::runtime_error("too few audio packets in " + source);
    std::string bytes = ReadFile(source);
    const auto find = [&](const std::string& what, int64_t from) {
        const size_t at = bytes.find(what, static_cast<size_t>(from));
        if (at == std::string::npos)
            throw std::runtime_error("no header found to spoil in " + source);
        return at;
    };
    for (double share : {0.3, 0.55, 0.8}) {
        const PacketPlace place = places[static_cast<size_t>(share * places.size())];
        switch (spoil) {
        case Spoil::AdtsPce:
            if (static_cast<unsigned char>(bytes[place.pos]) != 0xff)
                throw std::runtime_error("no ADTS frame at a packet's place in " + source);
            bytes.replace(place.pos + 7, 5, "\xbf\xff\xff\xff\xff");
            break;
        case Spoil::AdtsSampleRate:
            bytes[find("\xff\xf1", place.pos) + 2] |= 0x34;
            break;
        case Spoil::Mp3Data:
            bytes.replace(place.pos + 8, 32, std::string(32, '\xff'));
            break;
        case Spoil::Ac3FrameSize:
            bytes[find("\x0b\x77", place.pos) + 4] &= '\xc0';
            break;
        case Spoil::Ac3FrameSizeSwapped:
            bytes[find("\x77\x0b", place.pos) + 5] &= '\xc0';
            break;
        }
    }
    const std::string path = dir / ("damaged " + source.substr(source.rfind('/') + 1));
    WriteFile(path, bytes);
    return path;
}

// What libavcodec reports while decoding the whole file (the ffmpeg program, errors only).
std::string DecodeErrors(const std::string& path) { return FfmpegSays(path, "-v error -f null -"); }

TEST(EncoderDamaged, ADamagedPacketCostsAMomentNotTheFile) {
    struct Case {
        const char* fixture;
        Spoil spoil;
        int outputType;  // 0 MP4, 3 M4A, 4 MP3
        bool video;
    };
    const Case cases[] = {
        {"damage.aac", Spoil::AdtsPce, 3, false},
        {"damage.ts", Spoil::AdtsSampleRate, 0, true},
        {"damage.mp3", Spoil::Mp3Data, 4, false},
        {"damage.avi", Spoil::Ac3FrameSize, 0, true},
        {"damage.rm", Spoil::Ac3FrameSizeSwapped, 4, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string source = Damaged(Fixture(c.fixture), c.spoil, dir);
        const char* ext[] = {".mp4", ".mov", ".aac", ".m4a", ".mp3"};
        const std::string out = dir / (std::string("out") + ext[c.outputType]);
        Fragments f = FragmentsForType(c.outputType);
        std::string line;
        if (std::string(c.fixture).find(".rm") != std::string::npos) {
            const std::string script = dir / "VideoFile.avs";
            WriteFile(script, "DirectShowSource(\"" + source + "\", fps=29.9700898503294, convertfps=true)\r\n");
            line = BuildCommandLine(kRavc, script, f, out);
        } else {
            line = BuildCommandLine(kFavc, source, f, out);
        }
        const RunResult r = RunCommandLine(line);
        EXPECT_EQ(r.exitCode, 0) << c.fixture << "\n" << r.output;
        EXPECT_TRUE(std::regex_search(r.output, std::regex("\n[0-9]+ damaged audio packets? skipped \\(of [0-9]+\\)\n")))
            << c.fixture << "\n" << r.output;
        // Told once, not once a packet.
        EXPECT_EQ(r.output.find("damaged audio in the source"), r.output.rfind("damaged audio in the source"))
            << r.output;
        const MediaFacts m = Probe(out);
        ASSERT_TRUE(m.audio.present) << c.fixture;
        EXPECT_NEAR(DecodedAudioSeconds(out), 4.0, 0.1) << c.fixture;
        EXPECT_EQ(m.video.present, c.video) << c.fixture;
        if (c.video) {
            EXPECT_NEAR(m.video.duration, 4.0, 0.1) << c.fixture;
        }
        EXPECT_EQ(DecodeErrors(out), "") << c.fixture;
    }
}

}  // namespace
