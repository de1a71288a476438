// Volume as a percentage, clean limiting, channel mixing and resampling.

#include "EncoderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace encoder_test;

namespace {

const std::string kFavc = ProgramPath("favc");
const double kSourceRms = 0.25 / std::sqrt(2.0);  // the fixtures' sine at -12 dBFS

AudioLevel ConvertAndMeasure(const std::string& source, int type, const std::string& volume,
                             const std::string& channels = " -ac 2", const std::string& rate = " -ar 44100") {
    TempDir dir;
    const char* exts[] = {".mp4", ".mov", ".aac", ".m4a", ".mp3"};
    const std::string out = dir / (std::string("out") + exts[type]);
    Fragments f = FragmentsForType(type);
    f.volume = volume;
    f.channels = channels;
    f.sampleRate = rate;
    const RunResult r = RunCommandLine(BuildCommandLine(kFavc, source, f, out));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return MeasureAudio(out);
}

TEST(EncoderAudio, VolumeZeroIsSilent) {
    for (int type : {3, 4}) {
        const AudioLevel level = ConvertAndMeasure(Fixture("audio.wav"), type, " -vol 0");
        EXPECT_LT(level.rms, 1e-3) << type;
    }
}

TEST(EncoderAudio, VolumeHundredKeepsTheLevel) {
    for (int type : {3, 4}) {
        const AudioLevel level = ConvertAndMeasure(Fixture("audio.wav"), type, " -vol 100");
        EXPECT_NEAR(20 * std::log10(level.rms / kSourceRms), 0.0, 0.5) << type;
    }
}

TEST(EncoderAudio, VolumeTwoHundredDoublesIt) {
    for (int type : {0, 3, 4}) {
        // Against the source as measured (its own mp3 audio is a little below -12 dBFS).
        const double source = MeasureAudio(Fixture("clip.avi")).rms;
        const AudioLevel level = ConvertAndMeasure(Fixture("clip.avi"), type, " -vol 200");
        EXPECT_NEAR(20 * std::log10(level.rms / source), 6.02, 0.5) << type;
    }
}

TEST(EncoderAudio, NoVolumeSelectionKeepsTheLevel) {
    const AudioLevel level = ConvertAndMeasure(Fixture("audio.wav"), 4, " ");
    EXPECT_NEAR(20 * std::log10(level.rms / kSourceRms), 0.0, 0.5);
}

TEST(EncoderAudio, LoudSourceAtFiveHundredIsLimitedNotWrapped) {
    for (int type : {3, 4}) {
        const AudioLevel level = ConvertAndMeasure(Fixture("loud.wav"), type, " -vol 500");
        EXPECT_LE(level.peak, 1.02) << type;
        // Loud, not muted: held at the ceiling (-4 dBFS before AAC at 64 kb/s a channel and up).
        EXPECT_GT(level.rms, 0.4) << type;
        // A wrapped sample flips sign: the 440 Hz tone keeps its 880 zero crossings a second.
        EXPECT_NEAR(level.crossingsPerSecond, 880, 880 * 0.03) << type;
    }
}

// The ffmpeg program's EBU R 128 meter over the decoded audio of a file: its integrated loudness
// (LUFS) and its true peak (dBFS, 4x oversampled); 99 where it tells none.
struct Loudness {
    double integrated = 99;
    double truePeak = 99;
};
Loudness MeasureLoudness(const std::string& path) {
    const std::string text = FfmpegSays(path, "-af ebur128=peak=true -f null -");
    Loudness l;
    const size_t summary = text.rfind("Integrated loudness:");
    if (summary == std::string::npos)
        return l;
    if (const size_t i = text.find("I:", summary); i != std::string::npos)
        l.integrated = std::strtod(text.c_str() + i + 2, nullptr);
    if (const size_t peak = text.find("Peak:", text.find("True peak:", summary)); peak != std::string::npos)
        l.truePeak = std::strtod(text.c_str() + peak + 5, nullptr);
    return l;
}
double TruePeakDb(const std::string& path) { return MeasureLoudness(path).truePeak; }

// A loud source turned up is held under full scale after encoding, between samples too: the
// encoder's own overshoot does not lift the decoded output above -0.5 dBFS true peak (at the
// bitrates of the normal and better qualities).
TEST(EncoderAudio, LoudSourcesTurnedUpStayUnderFullScaleAfterEncoding) {
    struct Case {
        const char* source;
        const char* volume;
    };
    const Case cases[] = {{"loud.wav", " -vol 500"},
                          {"loudmusic.wav", " -vol 125"},
                          {"loudmusic.wav", " -vol 500"},
                          // Downmixed, five loud channels add up far beyond full scale.
                          {"loudsurround.wav", " -vol 100"}};
    for (const Case& c : cases)
        for (const int type : {3, 4})
            for (const char* kbps : {" -ab 128", " -ab 224"}) {
                SCOPED_TRACE(std::string(c.source) + " type " + std::to_string(type) + kbps + c.volume);
                TempDir dir;
                const std::string out = dir / (type == 3 ? "out.m4a" : "out.mp3");
                Fragments f = FragmentsForType(type);
                f.audioBitrate = kbps;
                f.volume = c.volume;
                f.segment = " -ss 00:00:00 -t 1";  // the limiter holds the peaks from the first one on
                const RunResult r = RunCommandLine(BuildCommandLine(kFavc, Fixture(c.source), f, out));
                ASSERT_EQ(r.exitCode, 0) << r.output;
                const double peak = TruePeakDb(out);
                EXPECT_LE(peak, -0.5);
                EXPECT_GT(peak, -4.0);  // loud, not turned down as a whole
            }
}

// The same at the presets' lower bitrates, with their channels and sample rates: the fewer bits a
// channel has, the more the encoder lifts the peaks, and the lower the limiter holds them. (The
// presets' 192 kb/s behaves as 128 and 224 do above.)
TEST(EncoderAudio, LoudSongsStayUnderFullScaleAtThePresetsLowerBitrates) {
    struct Preset {
        const char* kbps;
        const char* channels;
        const char* rate;
    };
    const Preset presets[] = {{" -ab 48", " -ac 1", " -ar 22050"}, {" -ab 80", " -ac 2", " -ar 32000"}};
    for (const auto& [source, volume] : {std::pair{"loudmusic.wav", " -vol 500"}, std::pair{"twotone.wav", " -vol 200"}})
        for (const int type : {3, 4})
            for (const Preset& p : presets) {
                SCOPED_TRACE(std::string(source) + " type " + std::to_string(type) + p.kbps + p.channels + p.rate +
                             volume);
                TempDir dir;
                const std::string out = dir / (type == 3 ? "out.m4a" : "out.mp3");
                Fragments f = FragmentsForType(type);
                f.audioBitrate = p.kbps;
                f.channels = p.channels;
                f.sampleRate = p.rate;
                f.volume = volume;
                const RunResult r = RunCommandLine(BuildCommandLine(kFavc, Fixture(source), f, out));
                ASSERT_EQ(r.exitCode, 0) << r.output;
                const double peak = TruePeakDb(out);
                EXPECT_LE(peak, -0.5);
                EXPECT_GT(peak, -5.5);
            }
}

// Sound that stays well under full scale when turned up passes the limiter untouched: 200 %
// gives exactly twice the level of 100 % through the same encoder.
TEST(EncoderAudio, TurnedUpSoundUnderFullScaleKeepsItsExactLevel) {
    for (const int type : {3, 4}) {
        const AudioLevel once = ConvertAndMeasure(Fixture("audio.wav"), type, " -vol 100");
        const AudioLevel twice = ConvertAndMeasure(Fixture("audio.wav"), type, " -vol 200");
        EXPECT_NEAR(20 * std::log10(twice.rms / once.rms), 6.02, 0.05) << type;
        EXPECT_NEAR(twice.peak / once.peak, 2.0, 0.02) << type;
        EXPECT_NEAR(twice.crossingsPerSecond, once.crossingsPerSecond, 1) << type;
    }
}

TEST(EncoderAudio, MonoUpmixedToStereoAtUnity) {
    TempDir dir;
    const std::string out = dir / "out.m4a";
    Fragments f = FragmentsForType(3);
    ASSERT_EQ(RunCommandLine(BuildCommandLine(kFavc, Fixture("mono.wav"), f, out)).exitCode, 0);
    EXPECT_EQ(Probe(out).audio.channels, 2);
    EXPECT_NEAR(20 * std::log10(MeasureAudio(out).rms / kSourceRms), 0.0, 0.5);
}

TEST(EncoderAudio, StereoDownmixedToMono) {
    TempDir dir;
    const std::string out = dir / "out.mp3";
    Fragments f = FragmentsForType(4);
    f.channels = " -ac 1";
    ASSERT_EQ(RunCommandLine(BuildCommandLine(kFavc, Fixture("audio.wav"), f, out)).exitCode, 0);
    EXPECT_EQ(Probe(out).audio.channels, 1);
    EXPECT_NEAR(20 * std::log10(MeasureAudio(out).rms / kSourceRms), 0.0, 0.5);
}

TEST(EncoderAudio, SurroundDownmixedToStereo) {
    for (int type : {3, 4}) {
        TempDir dir;
        const char* exts[] = {"", "", "", ".m4a", ".mp3"};
        const std::string out = dir / (std::string("out") + exts[type]);
        Fragments f = FragmentsForType(type);
        const RunResult r = RunCommandLine(BuildCommandLine(kFavc, Fixture("surround.wav"), f, out));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const MediaFacts m = Probe(out);
        EXPECT_EQ(m.audio.channels, 2);
        EXPECT_LE(MeasureAudio(out).peak, 1.02);
    }
}

// 5.1 to stereo at the standard levels (centre and surrounds at -3 dB): as loud as the ffmpeg
// program's own downmix.
TEST(EncoderAudio, SurroundDownmixedAsLoudAsTheFfmpegProgramsDownmix) {
    TempDir dir;
    const std::string reference = dir / "reference.wav";
    const std::string command = "ffmpeg -nostdin -v error -y -i '" + Fixture("surround.wav") +
                                "' -ac 2 -c:a pcm_f32le '" + reference + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const double expected = MeasureLoudness(reference).integrated;
    ASSERT_LT(expected, 0);
    for (int type : {3, 4}) {
        const std::string out = dir / (type == 3 ? "out.m4a" : "out.mp3");
        Fragments f = FragmentsForType(type);
        const RunResult r = RunCommandLine(BuildCommandLine(kFavc, Fixture("surround.wav"), f, out));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NEAR(MeasureLoudness(out).integrated, expected, 1.0) << type;
    }
}

TEST(EncoderAudio, EverySampleRateOfTheTable) {
    for (int type : {3, 4})
        for (int rate : {22050, 32000, 44100, 48000}) {
            TempDir dir;
            const std::string out = dir / (type == 3 ? "out.m4a" : "out.mp3");
            Fragments f = FragmentsForType(type);
            f.sampleRate = " -ar " + std::to_string(rate);
            f.segment = " -ss 00:00:01 -t 1";
            const RunResult r = RunCommandLine(BuildCommandLine(kFavc, Fixture("clip.avi"), f, out));
            ASSERT_EQ(r.exitCode, 0) << r.output;
            EXPECT_EQ(Probe(out).audio.sampleRate, rate) << type;
            // MP3 says its encoder delay and padding in its LAME header, MP4 in its edit list.
            const MediaFacts m = Probe(out);
            EXPECT_NEAR(type == 4 ? DecodedAudioSeconds(out) : m.audio.streamDuration, 1.0, 0.03)
                << type << " " << rate;
        }
}

TEST(EncoderAudio, EveryAudioBitrateOfTheTableForMp3AndAac) {
    for (int type : {3, 4})
        for (const char* kbps : {"16", "32", "48", "64", "80", "128", "160", "192", "224"})
            for (const char* rate : {"22050", "48000"}) {
                TempDir dir;
                const std::string out = dir / (type == 3 ? "out.m4a" : "out.mp3");
                Fragments f = FragmentsForType(type);
                f.audioBitrate = std::string(" -ab ") + kbps;
                f.sampleRate = std::string(" -ar ") + rate;
                f.segment = " -ss 00:00:00 -t 1";
                const RunResult r = RunCommandLine(BuildCommandLine(kFavc, Fixture("audio.wav"), f, out));
                EXPECT_EQ(r.exitCode, 0) << type << " " << kbps << " " << rate << "\n" << r.output;
            }
}

}  // namespace
