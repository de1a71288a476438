// The newer output types (H.264, HEVC, AV1, Matroska, Opus, FLAC) with the command lines their
// tables make, on sources made by the ffmpeg program: the streams, size, rate, colour description,
// length, tracks, subtitles and chapters of each output, a clean decode, and FLAC's samples.

#include "EncoderTestSupport.h"

#include <gtest/gtest.h>

#include "conversion/CommandLineQuoting.h"
#include "encoder/EncoderOptions.h"
#include "encoder/FilterOptions.h"
#include "profiles/ModernOutputTables.h"
#include "av/FfmpegCompat.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include <signal.h>
#include <cstdlib>
#include <memory>

using namespace encoder_test;

namespace {

const std::string kFavc = ProgramPath("favc");
enum { H264, Hevc, Av1, Mkv, Opus, Flac };
constexpr int kNormal = 2;

// What one output stream holds, read with libavformat.
struct Track {
    char type = 0;  // 'v', 'a', 's'
    std::string codec, tag, profile, pixelFormat, primaries, transfer, matrix, range, layout, language, title;
    int width = 0, height = 0, channels = 0, sampleRate = 0;
    bool isDefault = false;
    std::vector<double> times;  // of the packets, in decoding order, seconds
};
struct Contents {
    std::string format;
    double seconds = 0;
    std::map<std::string, std::string> tags;
    std::vector<Track> tracks;
    std::vector<std::pair<double, std::string>> chapters;  // start, title
    bool rotated = false;
    const Track* First(char type) const {
        for (const Track& t : tracks)
            if (t.type == type)
                return &t;
        return nullptr;
    }
    int Count(char type) const {
        int n = 0;
        for (const Track& t : tracks)
            n += t.type == type;
        return n;
    }
};

std::string TagOf(const AVDictionary* d, const char* key) {
    const AVDictionaryEntry* e = av_dict_get(d, key, nullptr, 0);
    return e ? e->value : "";
}

Contents Read(const std::string& path) {
    Contents c;
    AVFormatContext* ic = nullptr;
    if (avformat_open_input(&ic, path.c_str(), nullptr, nullptr) < 0)
        return c;
    std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> closer(&ic, avformat_close_input);
    if (avformat_find_stream_info(ic, nullptr) < 0)
        return c;
    c.format = ic->iformat->name;
    c.seconds = ic->duration != AV_NOPTS_VALUE ? ic->duration / 1e6 : 0;
    for (const AVDictionaryEntry* t = nullptr; (t = av_dict_get(ic->metadata, "", t, AV_DICT_IGNORE_SUFFIX));)
        c.tags[t->key] = t->value;
    for (unsigned i = 0; i < ic->nb_chapters; ++i)
        c.chapters.emplace_back(ic->chapters[i]->start * av_q2d(ic->chapters[i]->time_base),
                                TagOf(ic->chapters[i]->metadata, "title"));
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVStream* st = ic->streams[i];
        const AVCodecParameters* p = st->codecpar;
        Track t;
        t.type = p->codec_type == AVMEDIA_TYPE_VIDEO ? 'v' : p->codec_type == AVMEDIA_TYPE_AUDIO ? 'a' : 's';
        t.codec = avcodec_get_name(p->codec_id);
        char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
        av_fourcc_make_string(tag, p->codec_tag);
        t.tag = tag;
        const char* profile = avcodec_profile_name(p->codec_id, p->profile);
        t.profile = profile ? profile : "";
        t.width = p->width;
        t.height = p->height;
        if (t.type == 'v') {
            const char* f = av_get_pix_fmt_name(static_cast<AVPixelFormat>(p->format));
            t.pixelFormat = f ? f : "";
            t.primaries = av_color_primaries_name(p->color_primaries);
            t.transfer = av_color_transfer_name(p->color_trc);
            t.matrix = av_color_space_name(p->color_space);
            t.range = av_color_range_name(p->color_range);
            c.rotated = c.rotated || kestrava::compat::StreamDisplayMatrix(st) != nullptr;
        }
        t.channels = p->ch_layout.nb_channels;
        char layout[64] = "";
        av_channel_layout_describe(&p->ch_layout, layout, sizeof layout);
        t.layout = layout;
        t.sampleRate = p->sample_rate;
        t.language = TagOf(st->metadata, "language");
        t.title = TagOf(st->metadata, "title");
        t.isDefault = st->disposition & AV_DISPOSITION_DEFAULT;
        c.tracks.push_back(t);
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(ic, packet) >= 0) {
        const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        c.tracks[packet->stream_index].times.push_back(ts * av_q2d(ic->streams[packet->stream_index]->time_base));
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return c;
}

// The pictures' times in presentation order.
std::vector<double> PictureTimes(const Track& video) {
    std::vector<double> times = video.times;
    std::sort(times.begin(), times.end());
    return times;
}

// Converts input to output with the type's line at the level (the options of its preset unless
// given), and expects a complete run.
void Convert(const std::string& input, int type, const std::string& output, const ModernOptions& options,
             const std::string& segment = "", int level = kNormal) {
    const std::string line = kFavc + " -y -i " + QuoteArgument(input) + ModernEncoderArguments(type, level, options) +
                             segment + " " + QuoteArgument(output);
    const RunResult r = RunCommandLine(line);
    ASSERT_EQ(r.exitCode, 0) << line << "\n" << r.output;
    ASSERT_TRUE(FileExists(output)) << line;
    // Nothing but the banner, status lines and their end: no encoder's own reports.
    for (const std::string& piece : OutputPieces(r.output))
        EXPECT_TRUE(piece.rfind("favc version", 0) == 0 || piece.rfind("frame=", 0) == 0 ||
                    piece.rfind("size=", 0) == 0)
            << piece;
}

void Convert(const std::string& input, int type, const std::string& output, const std::string& segment = "") {
    Convert(input, type, output, ModernPresetOptions(type, kNormal), segment);
}

// What the ffmpeg program says when it decodes every picture and sound of the file: nothing.
std::string DecodeErrors(const std::string& path) {
    // Each picture at its own time (by default the program would put them on a constant-rate clock
    // and complain of its own collisions).
    return FfmpegSays(path, "-v error -map 0:v? -map 0:a? -fps_mode passthrough -enc_time_base:v -1 -f null -");
}

// The samples of a file's sound as 16-bit numbers, decoded by the ffmpeg program.
std::string Samples16(const std::string& path) {
    const std::string command = "ffmpeg -nostdin -v error -i '" + path + "' -map 0:a:0 -f s16le - </dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string bytes;
    if (!pipe)
        return bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        bytes.append(buffer, n);
    ::pclose(pipe);
    return bytes;
}

TEST(EncoderModernOutputs, H264FitsA1080pClipInto720pFastStarted) {
    TempDir dir;
    const std::string out = dir / "hd.mp4";
    ModernOptions o = ModernPresetOptions(H264, kNormal);
    o.videoSize = "At most 720p";
    Convert(Fixture("hd.mp4"), H264, out, o);
    const Contents c = Read(out);
    ASSERT_EQ(c.Count('v'), 1);
    ASSERT_EQ(c.Count('a'), 1);
    const Track& v = *c.First('v');
    EXPECT_EQ(v.codec, "h264");
    EXPECT_EQ(v.profile, "High");
    EXPECT_EQ(v.pixelFormat, "yuv420p");
    EXPECT_EQ(v.width, 1280);
    EXPECT_EQ(v.height, 720);
    EXPECT_EQ(v.times.size(), 10u);
    const Track& a = *c.First('a');
    EXPECT_EQ(a.codec, "aac");
    EXPECT_EQ(a.profile, "LC");
    EXPECT_EQ(a.sampleRate, 48000);
    EXPECT_NEAR(c.seconds, 0.4, 0.05);
    // The index before the media: the file plays while it is still being fetched.
    const std::string data = ReadFile(out);
    EXPECT_LT(data.find("moov"), data.find("mdat"));
    EXPECT_EQ(DecodeErrors(out), "");
}

TEST(EncoderModernOutputs, APhoneClipKeepsItsPicturesTimesAndStandsUpright) {
    TempDir dir;
    const std::string out = dir / "phone.mp4";
    Convert(Fixture("phone.mp4"), H264, out);
    const Contents source = Read(Fixture("phone.mp4"));
    const Contents c = Read(out);
    const Track& v = *c.First('v');
    EXPECT_EQ(v.width, 176);
    EXPECT_EQ(v.height, 320);
    EXPECT_FALSE(c.rotated);
    const std::vector<double> want = PictureTimes(*source.First('v'));
    const std::vector<double> got = PictureTimes(v);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i] - got[0], want[i] - want[0], 1e-4) << "picture " << i;
    EXPECT_NEAR(c.seconds, source.seconds, 0.03);
    EXPECT_EQ(DecodeErrors(out), "");
}

// A 10-bit HLG clip stays 10-bit with its colour description in HEVC and AV1; H.264 takes it to
// 8 bits with the same description; an 8-bit source stays 8-bit.
TEST(EncoderModernOutputs, TenBitHdrStaysTenBitWithItsColours) {
    struct Case {
        int type;
        const char* source;
        const char* extension;
        const char* codec;
        const char* tag;
        const char* pixelFormat;
        const char* audio;
        bool hlg;
    };
    const Case cases[] = {
        {Hevc, "hlg.mp4", ".mp4", "hevc", "hvc1", "yuv420p10le", "aac", true},
        {Av1, "hlg.mp4", ".webm", "av1", "", "yuv420p10le", "opus", true},
        {H264, "hlg.mp4", ".mp4", "h264", "avc1", "yuv420p", "aac", true},
        {Hevc, "clip16x9.mp4", ".mp4", "hevc", "hvc1", "yuv420p", "aac", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.codec) + " from " + k.source);
        TempDir dir;
        const std::string out = dir / (std::string("out") + k.extension);
        Convert(Fixture(k.source), k.type, out, "" + std::string(k.hlg ? "" : " -ss 00:00:00 -t 1"));
        const Contents c = Read(out);
        ASSERT_EQ(c.Count('v'), 1);
        const Track& v = *c.First('v');
        EXPECT_EQ(v.codec, k.codec);
        if (*k.tag) {
            EXPECT_EQ(v.tag, k.tag);
        }
        EXPECT_EQ(v.pixelFormat, k.pixelFormat);
        EXPECT_EQ(v.times.size(), 25u);  // a second at the source's 25 fps
        if (k.hlg) {
            EXPECT_EQ(v.width, 320);
            EXPECT_EQ(v.height, 180);
            EXPECT_EQ(v.primaries, "bt2020");
            EXPECT_EQ(v.transfer, "arib-std-b67");
            EXPECT_EQ(v.matrix, "bt2020nc");
            EXPECT_EQ(v.range, "tv");
        }
        ASSERT_EQ(c.Count('a'), 1);
        EXPECT_EQ(c.First('a')->codec, k.audio);
        EXPECT_EQ(c.First('a')->sampleRate, 48000);
        EXPECT_NEAR(c.seconds, 1.0, 0.06);
        EXPECT_EQ(DecodeErrors(out), "");
    }
}

// Matroska keeps every audio track (as AAC) with its language and title, every subtitle stream
// and the chapters; a segment keeps what lies in it, moved to its start.
TEST(EncoderModernOutputs, MatroskaKeepsEveryTrackSubtitleAndChapter) {
    struct Case {
        const char* segment;
        double seconds;
        std::vector<double> cues;
        std::vector<std::pair<double, std::string>> chapters;
    };
    const Case cases[] = {
        {"", 2.0, {0.2, 1.0}, {{0.0, "One"}, {1.0, "Two"}}},
        {" -ss 00:00:01 -t 1", 1.0, {0.0}, {{0.0, "Two"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.segment);
        TempDir dir;
        const std::string out = dir / "film.mkv";
        Convert(Fixture("film.mkv"), Mkv, out, k.segment);
        const Contents c = Read(out);
        EXPECT_EQ(c.format, "matroska,webm");
        ASSERT_EQ(c.Count('v'), 1);
        ASSERT_EQ(c.Count('a'), 2);
        ASSERT_EQ(c.Count('s'), 1);
        EXPECT_EQ(c.tracks[0].codec, "h264");
        EXPECT_EQ(c.tracks[1].codec, "aac");
        EXPECT_EQ(c.tracks[1].profile, "LC");
        EXPECT_EQ(c.tracks[1].language, "eng");
        EXPECT_EQ(c.tracks[1].channels, 1);
        EXPECT_EQ(c.tracks[2].codec, "aac");
        EXPECT_EQ(c.tracks[2].language, "fra");
        EXPECT_EQ(c.tracks[2].title, "Commentaire");
        EXPECT_EQ(c.tracks[2].channels, 2);
        EXPECT_EQ(c.tracks[3].codec, "subrip");
        EXPECT_EQ(c.tracks[3].language, "deu");
        ASSERT_EQ(c.tracks[3].times.size(), k.cues.size());
        for (size_t i = 0; i < k.cues.size(); ++i)
            EXPECT_NEAR(c.tracks[3].times[i], k.cues[i], 0.05);
        ASSERT_EQ(c.chapters.size(), k.chapters.size());
        for (size_t i = 0; i < k.chapters.size(); ++i) {
            EXPECT_NEAR(c.chapters[i].first, k.chapters[i].first, 0.01);
            EXPECT_EQ(c.chapters[i].second, k.chapters[i].second);
        }
        EXPECT_EQ(c.tags.count("title") ? c.tags.at("title") : "", "Film Title");
        EXPECT_NEAR(c.seconds, k.seconds, 0.08);
        EXPECT_EQ(DecodeErrors(out), "");
    }
}

// The audio types: 5.1 stays 5.1 (Opus at 48 kHz in Ogg), 7.1 is mixed down to 5.1, and FLAC
// holds a 16-bit source's samples exactly.
TEST(EncoderModernOutputs, AudioTypesKeepUpTo51) {
    struct Case {
        int type;
        const char* source;
        const char* extension;
        const char* format;
        const char* codec;
        int sampleRate;
        double seconds;
    };
    const Case cases[] = {
        {Opus, "surround.wav", ".opus", "ogg", "opus", 48000, 3.0},
        {Flac, "surround71.wav", ".flac", "flac", "flac", 48000, 1.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.source);
        TempDir dir;
        const std::string out = dir / (std::string("out") + k.extension);
        Convert(Fixture(k.source), k.type, out);
        const Contents c = Read(out);
        EXPECT_EQ(c.format, k.format);
        ASSERT_EQ(c.Count('a'), 1);
        EXPECT_EQ(c.Count('v'), 0);
        EXPECT_EQ(c.First('a')->codec, k.codec);
        EXPECT_EQ(c.First('a')->layout, "5.1");
        EXPECT_EQ(c.First('a')->sampleRate, k.sampleRate);
        EXPECT_NEAR(c.seconds, k.seconds, 0.03);
        EXPECT_EQ(DecodeErrors(out), "");
    }
}

TEST(EncoderModernOutputs, FlacHoldsA16BitSourcesSamples) {
    TempDir dir;
    const std::string out = dir / "audio.flac";
    Convert(Fixture("audio.wav"), Flac, out);
    const Contents c = Read(out);
    EXPECT_EQ(c.First('a')->sampleRate, 44100);
    const std::string want = Samples16(Fixture("audio.wav"));
    ASSERT_EQ(want.size(), 4u * 44100 * 2 * 2);
    EXPECT_TRUE(Samples16(out) == want);
}

// Options in the ffmpeg program's spelling that favc does not do are refused with a word, not
// taken some other way.
TEST(EncoderModernOutputs, OptionsItCannotDoAreRefused) {
    using kestrava::encoder::ParseEncoderArguments;
    using kestrava::encoder::UsageError;
    struct Case {
        std::vector<std::string> options;
        const char* says;  // a piece of the message
    };
    const Case cases[] = {
        {{"-vf", "hflip"}, "scale and a format filter only"},
        {{"-vf", "scale=640:-2:flags=lanczos"}, "flags=bicubic only"},
        {{"-vf", "scale=640:360:force_original_aspect_ratio=increase"}, "only shrinks"},
        {{"-vf", "format=yuv420p|nosuchformat"}, "unknown pixel format"},
        {{"-fps_mode", "passthrough", "-r", "25"}, "cannot go with -r"},
        {{"-fps_mode", "vfr"}, "must be passthrough"},
        {{"-map", "1:a"}, "must name streams of the input"},
        {{"-map", "0:a:x"}, "must name streams of the input"},
        {{"-map", "0:s?"}, "add -c:s copy"},
        {{"-map", "0:s?", "-c:s", "mov_text"}, "copied as they are"},
        {{"-crf", "70"}, "quality from 0 to 63"},
        {{"-af", "volume=2,aresample=44100"}, "one volume filter only"},
        {{"-tag:v", "hvc"}, "four-character code"},
        {{"-movflags", "+frag_keyframe"}, "+faststart"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-y", "-i", "in.mp4", "-vcodec", "libx264"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("out.mp4");
        try {
            ParseEncoderArguments(args);
            ADD_FAILURE() << c.options[1] << " was taken";
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // An encoder option the named encoder does not have.
    TempDir dir;
    const RunResult r = RunProgram(kFavc, {"-y", "-i", Fixture("clip.avi"), "-vcodec", "mpeg4", "-crf", "20", "-t", "1",
                                           dir / "out.mp4"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("the mpeg4 encoder has no -crf option"), std::string::npos) << r.output;
    EXPECT_FALSE(FileExists(dir / "out.mp4"));
}

// A stop mid-run leaves a file that plays, within the grace before the stop turns into a kill, from
// the encoders that hold many pictures back (H.264's flush is as the five types').
TEST(EncoderModernOutputs, StopLeavesAPlayableFile) {
    for (const auto& [type, extension] : {std::pair{Hevc, ".mp4"}, std::pair{Av1, ".webm"}}) {
        SCOPED_TRACE(extension);
        TempDir dir;
        const std::string out = dir / (std::string("out") + extension);
        const std::string line = kFavc + " -y -i " + QuoteArgument(Fixture("long.avi")) +
                                 ModernEncoderArguments(type, kNormal, ModernPresetOptions(type, kNormal)) + " " +
                                 QuoteArgument(out);
        bool signalled = false;
        std::chrono::steady_clock::time_point sentAt;
        const RunResult r = RunCommandLine(line, [&](pid_t pid, const std::string& soFar) {
            // Once pictures have been written.
            const size_t at = soFar.rfind("frame=");
            if (!signalled && at != std::string::npos && at + 6 < soFar.size() && soFar[at + 6] >= '1' &&
                soFar[at + 6] <= '9') {
                ::kill(pid, SIGTERM);
                signalled = true;
                sentAt = std::chrono::steady_clock::now();
            }
        });
        ASSERT_TRUE(signalled) << r.output;
        EXPECT_LT(std::chrono::steady_clock::now() - sentAt, std::chrono::seconds(3));
        EXPECT_EQ(r.exitCode, 255) << r.output;
        const Contents c = Read(out);
        ASSERT_EQ(c.Count('v'), 1) << r.output;
        EXPECT_GT(c.First('v')->times.size(), 0u);
        EXPECT_GT(c.seconds, 0.0);
        EXPECT_LT(c.seconds, 29.0);
        EXPECT_EQ(DecodeErrors(out), "");
    }
}

// The size rule a -vf text gives is the one the ffmpeg program computes for the same text: for
// landscape, portrait, square, ultra-wide, small and odd pictures.
TEST(EncoderModernOutputs, TheSizeRuleGivesTheFfmpegProgramsSize) {
    struct Case {
        int width, height;
        const char* box;
    };
    const Case cases[] = {{1920, 1080, "At most 720p"},  {1080, 1920, "At most 720p"}, {4096, 1716, "At most 1080p"},
                          {2000, 2000, "At most 1080p"}, {640, 480, "At most 720p"},   {721, 405, "At most 480p"},
                          {1440, 1080, "At most 480p"},  {3840, 2160, "At most 1440p"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.width) + "x" + std::to_string(k.height) + " " + k.box);
        const std::string vf = ModernVideoFilter(H264, k.box);
        const auto option = kestrava::encoder::ParseVideoFilterOption(vf);
        ASSERT_TRUE(option.scale.has_value());
        const auto ours = kestrava::encoder::ApplyScaleRule(*option.scale, k.width, k.height);
        const std::string says =
            FfmpegSays(Fixture("hd.mp4"), "-v info -f lavfi -i color=size=" + std::to_string(k.width) + "x" +
                                              std::to_string(k.height) + ":duration=0.04 -map 1 -vf \"" + vf +
                                              ",showinfo\" -frames:v 1 -f null -");
        const size_t at = says.find(" s:");
        ASSERT_NE(at, std::string::npos) << says;
        EXPECT_EQ(says.substr(at + 3, says.find(' ', at + 3) - at - 3),
                  std::to_string(ours.width) + "x" + std::to_string(ours.height));
    }
}

}  // namespace
