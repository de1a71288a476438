// AAC and MP3 on several encoder instances: favc run on all the processors it may use against the
// same job run on one processor (its CPU affinity, as taskset sets it, which gives one instance).
// The signals are written by the test; the outputs are decoded whole, priming included, and
// compared with the source and with each other: quality over the whole signal and at every chunk
// seam, and length, sample count and priming in every AAC container and in MP3.

#include "EncoderTestSupport.h"

#include "encoder/ParallelAudioEncoder.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <sched.h>
#include <signal.h>
#include <stdexcept>

using namespace encoder_test;
using kestrava::encoder::kAudioChunkFrames;

namespace {

const std::string kFavc = ProgramPath("favc");
constexpr int kFrame = 1024;    // the AAC encoder's frame
constexpr int kPriming = 1024;  // and its priming (the samples before the first source sample)

// The variable that sets the count of instances instead of the processors.
const char* const kInstancesVariable = "KESTRAVA_AAC_INSTANCES";

// An environment variable set for the scope (the children started meanwhile inherit it).
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (::setenv(name, value.c_str(), 1) != 0)
            throw std::runtime_error("setenv");
    }
    ~ScopedVariable() { ::unsetenv(name_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
};

// favc says how many instances it encodes on only with this set (by the fixture, for these tests'
// runs only: the other tests of the program read favc's output line by line).
const char* const kDebugVariable = "KESTRAVA_ENCODER_DEBUG";

// The calling thread's processors; the children it starts inherit them.
class ScopedProcessors {
public:
    // The first `count` processors of the current set (all of them for 0).
    explicit ScopedProcessors(int count) {
        CPU_ZERO(&saved_);
        if (::sched_getaffinity(0, sizeof saved_, &saved_) != 0)
            throw std::runtime_error("sched_getaffinity");
        if (count == 0)
            return;
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &fewer);
                ++taken;
            }
        if (::sched_setaffinity(0, sizeof fewer, &fewer) != 0)
            throw std::runtime_error("sched_setaffinity");
    }
    ~ScopedProcessors() { ::sched_setaffinity(0, sizeof saved_, &saved_); }
    ScopedProcessors(const ScopedProcessors&) = delete;
    ScopedProcessors& operator=(const ScopedProcessors&) = delete;

    static int Available() {
        cpu_set_t set;
        CPU_ZERO(&set);
        return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    }

private:
    cpu_set_t saved_;
};

// ---- Signals, per channel, in [-1, 1].
using Signal = std::vector<std::vector<float>>;

// A tone (with its second and third harmonics at -6 and -12 dB, as an instrument's) sweeping
// up from 200 Hz to 6 kHz and back down every 2 s, on a logarithmic scale without a jump; the
// right channel a quarter of a sweep behind and softer.
Signal ToneSweep(int rate, int channels, size_t length) {
    Signal s(channels, std::vector<float>(length));
    const double period = 2.0, f0 = 200, f1 = 6000;
    const double h = 0.5;
    for (int c = 0; c < channels; ++c) {
        double phase = 0;
        for (size_t i = 0; i < length; ++i) {
            const double t = std::fmod(double(i) / rate + c * 0.5, period) / period;  // 0..1
            const double up = t < 0.5 ? 2 * t : 2 - 2 * t;
            phase += 2 * M_PI * f0 * std::pow(f1 / f0, up) / rate;
            s[c][i] = float((c ? 0.15 : 0.2) * (std::sin(phase) + h * std::sin(2 * phase) + h * h * std::sin(3 * phase)));
        }
    }
    return s;
}

// Syllables of coloured noise, 60 to 300 ms, with pauses of 20 to 150 ms, each with its own
// level, an attack and a decay.
Signal NoiseBursts(int rate, int channels, size_t length) {
    Signal s(channels, std::vector<float>(length));
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> noise(0, 1);
    size_t at = 0;
    double low[2] = {0, 0};
    while (at < length) {
        const size_t burst = size_t((0.06 + 0.24 * unit(random)) * rate);
        const size_t pause = size_t((0.02 + 0.13 * unit(random)) * rate);
        const double level = 0.05 + 0.25 * unit(random);
        const double colour = 0.3 + 0.6 * unit(random);  // of the one-pole low-pass
        for (size_t i = 0; i < burst && at + i < length; ++i) {
            const double x = double(i) / burst;
            const double envelope = std::min(1.0, x * 10) * std::exp(-2.5 * x);
            for (int c = 0; c < channels; ++c) {
                low[c] = colour * low[c] + (1 - colour) * noise(random);
                s[c][at + i] = float(level * envelope * low[c] * 2.5);
            }
        }
        at += burst + pause;
    }
    return s;
}

// Single-sample clicks, 100 a second, alternating in sign.
Signal ClickTrain(int rate, int channels, size_t length) {
    Signal s(channels, std::vector<float>(length));
    const size_t step = size_t(rate / 100);
    for (int c = 0; c < channels; ++c)
        for (size_t i = step / 2 + c * 7, n = 0; i < length; i += step, ++n)
            s[c][i] = n % 2 ? -0.5f : 0.5f;
    return s;
}

// Silence but for one impulse three quarters in (inside a chunk, away from its seams).
Signal SilenceWithImpulse(int, int channels, size_t length) {
    Signal s(channels, std::vector<float>(length));
    const size_t at = length * 3 / 4 + 333;
    for (int c = 0; c < channels; ++c)
        if (at < length)
            s[c][at] = 0.8f;
    return s;
}

// Music (EncoderTestSupport.h), as samples in [-1, 1].
Signal PackagedMusic(int rate, int channels, size_t length) {
    const std::vector<int16_t> samples = PackagedMusicSamples(rate, channels, length);
    Signal s(channels, std::vector<float>(length));
    for (size_t i = 0; i < length; ++i)
        for (int c = 0; c < channels; ++c)
            s[c][i] = float(samples[i * size_t(channels) + size_t(c)] / 32768.0);
    return s;
}

// A WAV file of interleaved samples: `data` after the RIFF header for their format.
constexpr uint16_t kPcm = 1, kFloat = 3;
void WriteWavFile(const std::string& path, const std::string& data, uint16_t channels, int rate, uint16_t format,
                  uint16_t bits) {
    const auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    const uint16_t block = uint16_t(channels * bits / 8);
    std::ofstream(path, std::ios::binary) << "RIFF" + u32(uint32_t(36 + data.size())) + "WAVEfmt " + u32(16) +
                                                 u16(format) + u16(channels) + u32(uint32_t(rate)) +
                                                 u32(uint32_t(rate) * block) + u16(block) + u16(bits) + "data" +
                                                 u32(uint32_t(data.size())) + data;
}

// The signal as 16-bit PCM (what favc reads), and back as the samples the encoder was given.
void WriteWav(const std::string& path, Signal& signal, int rate) {
    std::string data;
    data.reserve(signal[0].size() * signal.size() * 2);
    for (size_t i = 0; i < signal[0].size(); ++i)
        for (auto& channel : signal) {
            const int v = std::clamp(int(std::lround(channel[i] * 32767.0)), -32768, 32767);
            channel[i] = float(v / 32768.0);
            data.push_back(char(v & 0xff));
            data.push_back(char((v >> 8) & 0xff));
        }
    WriteWavFile(path, data, uint16_t(signal.size()), rate, kPcm, 16);
}

// The signal as 32-bit float PCM, as it is (NaN included).
void WriteFloatWav(const std::string& path, const Signal& signal, int rate) {
    std::string data;
    for (size_t i = 0; i < signal[0].size(); ++i)
        for (const auto& channel : signal)
            data.append(reinterpret_cast<const char*>(&channel[i]), 4);
    WriteWavFile(path, data, uint16_t(signal.size()), rate, kFloat, 32);
}

// ---- Decoding every sample the stream holds, priming included.
struct Decoded {
    int rate = 0;
    Signal samples;             // per channel
    int64_t skipStart = 0;      // the samples the container says to drop at the start (its priming)
    int64_t skipEnd = 0;        // and at the end
    int64_t packets = 0;
    size_t length() const { return samples.empty() ? 0 : samples[0].size(); }
};

Decoded DecodeAll(const std::string& path) {
    Decoded out;
    AVFormatContext* ic = nullptr;
    if (avformat_open_input(&ic, path.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("cannot open " + path);
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> input(ic, [](AVFormatContext* c) {
        avformat_close_input(&c);
    });
    if (avformat_find_stream_info(ic, nullptr) < 0)
        throw std::runtime_error("cannot read " + path);
    const int index = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        throw std::runtime_error("no audio in " + path);
    AVStream* st = ic->streams[index];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> dec(avcodec_alloc_context3(codec),
                                                                 [](AVCodecContext* c) { avcodec_free_context(&c); });
    avcodec_parameters_to_context(dec.get(), st->codecpar);
    dec->pkt_timebase = st->time_base;
    dec->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;  // the skips are reported, not applied
    if (avcodec_open2(dec.get(), codec, nullptr) < 0)
        throw std::runtime_error("cannot decode " + path);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const auto drain = [&] {
        while (avcodec_receive_frame(dec.get(), frame) >= 0) {
            if (frame->format != AV_SAMPLE_FMT_FLTP)
                throw std::runtime_error("the decoder gave another format");
            out.rate = frame->sample_rate;
            out.samples.resize(frame->ch_layout.nb_channels);
            for (size_t c = 0; c < out.samples.size(); ++c) {
                const float* d = reinterpret_cast<const float*>(frame->extended_data[c]);
                out.samples[c].insert(out.samples[c].end(), d, d + frame->nb_samples);
            }
            if (const AVFrameSideData* sd = av_frame_get_side_data(frame, AV_FRAME_DATA_SKIP_SAMPLES);
                sd && sd->size >= 8) {
                uint32_t start = 0, end = 0;
                std::memcpy(&start, sd->data, 4);
                std::memcpy(&end, sd->data + 4, 4);
                out.skipStart += start;
                out.skipEnd += end;
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(ic, packet) >= 0) {
        if (packet->stream_index == index) {
            ++out.packets;
            avcodec_send_packet(dec.get(), packet);
            drain();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(dec.get(), nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    return out;
}

// ---- Running favc.
enum Container { kMp4, kMov, kAdts, kM4a, kMp3 };
const char* kExtension[] = {".mp4", ".mov", ".aac", ".m4a", ".mp3"};
const char* kContainerName[] = {"MP4", "MOV", "AAC", "M4A", "MP3"};
// The encoder's frame, and its priming (the samples before the first source sample: LAME's delay
// and the decoder's).
// MP3's frame is half as long below 32 kHz (MPEG-2); its priming (LAME's and the decoder's delay)
// is the same.
constexpr int kMp3Frame = 1152;
constexpr int kMp3Priming = 1105;
int FrameOf(Container c, int rate = 44100) {
    return c != kMp3 ? kFrame : rate < 32000 ? kMp3Frame / 2 : kMp3Frame;
}
int PrimingOf(Container c) {
    return c == kMp3 ? kMp3Priming : kPriming;
}

struct Job {
    Container container = kM4a;
    int rate = 44100;
    int channels = 2;
    std::string segment;  // " -ss 00:00:03 -t 7"
    int kbps = 128;
    int sourceSeconds = 0;  // the source's length, where the test's own does not do
};

struct Runs {
    std::string one, all;  // the outputs on one processor and on all
    std::string said;  // what the run on all processors said
};

// Where the chunks of a run on several instances begin, after the first, in encoder frames of a
// source of `frames` frames, from what the run says of them.
std::vector<size_t> SeamsOf(const std::string& output, size_t frames) {
    std::vector<size_t> seams;
    int instances = 0, first = 0, rest = 0;
    const size_t at = output.find("audio encoder instances: ");
    const size_t chunks = output.find("audio chunks: ");
    if (at == std::string::npos || chunks == std::string::npos ||
        std::sscanf(output.c_str() + at, "audio encoder instances: %d", &instances) != 1 ||
        std::sscanf(output.c_str() + chunks, "audio chunks: %d frames first, then %d", &first, &rest) != 2 ||
        first <= 0 || rest <= 0)
        return seams;
    size_t start = 0;
    for (int chunk = 0;; ++chunk) {
        start += size_t(chunk < instances ? first : rest);
        if (start >= frames)
            return seams;
        seams.push_back(start);
    }
}

// Converts source to both outputs; processors: how many the parallel run may use; instances: what
// KESTRAVA_AAC_INSTANCES says for it (0: nothing, the processors choose).
Runs ConvertBothWays(const std::string& source, const Job& job, const TempDir& dir, int processors,
                     int instances = 0) {
    Fragments f = FragmentsForType(int(job.container));
    f.sampleRate = " -ar " + std::to_string(job.rate);
    f.channels = " -ac " + std::to_string(job.channels);
    f.segment = job.segment;
    f.audioBitrate = " -ab " + std::to_string(job.kbps);
    Runs runs{dir / (std::string("one") + kExtension[job.container]),
              dir / (std::string("all") + kExtension[job.container]), ""};
    {
        ScopedProcessors one(1);
        const RunResult r = RunCommandLine(BuildCommandLine(kFavc, source, f, runs.one));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("audio encoder instances: 1\n"), std::string::npos) << r.output;
    }
    {
        ScopedProcessors all(processors);
        std::optional<ScopedVariable> variable;
        if (instances > 0)
            variable.emplace(kInstancesVariable, std::to_string(instances));
        const RunResult r = RunCommandLine(BuildCommandLine(kFavc, source, f, runs.all));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        const int expected = instances > 0 ? instances : std::min(processors, kestrava::encoder::kMaxAudioInstances);
        EXPECT_NE(r.output.find("audio encoder instances: " + std::to_string(expected) + "\n"), std::string::npos)
            << r.output;
        runs.said = r.output;
    }
    return runs;
}

// ---- Quality against the source, frame by frame of the source's timeline (the decoded samples
// shifted by the priming).
struct Errors {
    std::vector<double> perFrame;  // mean squared error of each frame (all channels)
    double snr = 0;                // segmental: the mean of the frames' SNR in dB, over the frames
                                   // with signal (each clamped to [-10, 80] dB)
};

Errors ErrorsAgainst(const Signal& source, const Decoded& decoded, Container container = kM4a, int rate = 44100) {
    Errors e;
    const size_t frame = size_t(FrameOf(container, rate)), priming = size_t(PrimingOf(container));
    const size_t length = source[0].size();
    const size_t frames = (length + frame - 1) / frame;
    e.perFrame.assign(frames, 0);
    std::vector<double> signal(frames, 0);
    const double share = 1.0 / (double(frame) * source.size());
    for (size_t c = 0; c < source.size(); ++c)
        for (size_t i = 0; i < length; ++i) {
            const size_t at = i + priming;
            const double d = at < decoded.samples[c].size() ? decoded.samples[c][at] : 0;
            const double err = d - source[c][i];
            signal[i / frame] += double(source[c][i]) * source[c][i] * share;
            e.perFrame[i / frame] += err * err * share;
        }
    double sum = 0;
    int counted = 0;
    for (size_t f = 0; f < frames; ++f)
        if (signal[f] > 1e-8) {
            sum += std::clamp(10 * std::log10(signal[f] / std::max(e.perFrame[f], 1e-30)), -10.0, 80.0);
            ++counted;
        }
    e.snr = counted ? sum / counted : 0;
    return e;
}

double Decibels(double power) {
    return 10 * std::log10(power + 1e-30);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Below this mean squared error (-100 dBFS) a window counts as exact: a seam's click is far above.
constexpr double kInaudible = 1e-10;

// Runs `line` and sends SIGTERM once its status time passes `seconds`.
struct StoppedRun {
    RunResult run;
    bool signalled = false;
    std::chrono::steady_clock::time_point sentAt;
};
StoppedRun RunAndStopPast(const std::string& line, double seconds) {
    StoppedRun stopped;
    stopped.run = RunCommandLine(line, [&](pid_t pid, const std::string& soFar) {
        const size_t at = soFar.rfind("time=");
        if (!stopped.signalled && at != std::string::npos && std::atof(soFar.c_str() + at + 5) > seconds) {
            ::kill(pid, SIGTERM);
            stopped.signalled = true;
            stopped.sentAt = std::chrono::steady_clock::now();
        }
    });
    return stopped;
}

// The MP4 line with a picture slow enough (640x480 at 30 fps) that the sound could run ahead of it.
std::string SlowPictureLine(const std::string& source, const std::string& out) {
    Fragments f = FragmentsForType(kMp4);
    f.videoSize = " -s 640x480";
    f.frameRate = " -r 30";
    return BuildCommandLine(kFavc, source, f, out);
}

class EncoderParallelAudio : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::setenv(kDebugVariable, "1", 1), 0);
        processors_ = ScopedProcessors::Available();
        if (processors_ < 2)
            GTEST_SKIP() << "one processor only: favc would encode on one instance";
    }
    void TearDown() override { ::unsetenv(kDebugVariable); }
    int processors_ = 1;
};

// The SNR is segmental: the native encoder now and then codes a single frame of a tonal signal
// badly, a frame that dominates a whole-signal SNR and lands on other frames for an encoder with
// another history (for the tone sweep below the one instance's whole-signal SNR is the lower
// one, by 1.7 dB). At a seam the error may reach twice the median frame's, or twice the error
// of the one instance at the same place where the signal itself is harder there (a burst's
// onset): a click from a seam lies far above either.
TEST_F(EncoderParallelAudio, QualityOfRealSignalsAtEverySeam) {
    using Maker = Signal (*)(int, int, size_t);
    const struct {
        const char* name;
        Maker make;
    } signals[] = {{"tone sweep", ToneSweep},
                   {"noise bursts", NoiseBursts},
                   {"click train", ClickTrain},
                   {"silence with one impulse", SilenceWithImpulse},
                   {"packaged music", PackagedMusic}};
    // MP3 at 22.05 kHz and 64 kb/s: MPEG-2 frames (576 samples, one granule, a reservoir of 255
    // bytes), which the length test's rates do not reach; cheaper to encode, too.
    const Job jobs[] = {{kM4a, 44100, 2, ""}, {kMp3, 22050, 2, "", 64}};
    for (const Job& job : jobs)
        for (const auto& s : signals) {
            const Container container = job.container;
            const int rate = job.rate;
            SCOPED_TRACE(std::string(kContainerName[container]) + ", " + s.name);
            // Two shortest chunks and some (12 or 13 s) on three instances: two seams (two instances
            // would share it as two chunks).
            const size_t frame = size_t(FrameOf(container, rate));
            const size_t length = 2 * kAudioChunkFrames * frame + 8 * frame + 345;
            TempDir dir;
            Signal source = s.make(rate, 2, length);
            WriteWav(dir / "source.wav", source, rate);
            const Runs runs = ConvertBothWays(dir / "source.wav", job, dir, processors_, 3);
            const Decoded one = DecodeAll(runs.one), all = DecodeAll(runs.all);
            ASSERT_EQ(one.length(), all.length());
            const Errors e1 = ErrorsAgainst(source, one, container, rate),
                         eN = ErrorsAgainst(source, all, container, rate);
            EXPECT_NEAR(eN.snr, e1.snr, 0.3);
            const double median = Median(eN.perFrame);
            const std::vector<size_t> seams = SeamsOf(runs.said, eN.perFrame.size());
            ASSERT_EQ(seams.size(), 2u) << runs.said;
            for (const size_t seam : seams) {
                const double window = (eN.perFrame[seam - 1] + eN.perFrame[seam]) / 2;
                const double oneThere = (e1.perFrame[seam - 1] + e1.perFrame[seam]) / 2;
                EXPECT_LE(window, 2 * std::max({median, oneThere, kInaudible}))
                    << "seam at frame " << seam << ": " << Decibels(window) << " dB, median frame "
                    << Decibels(median) << " dB, one instance there " << Decibels(oneThere) << " dB";
            }
        }
}

TEST_F(EncoderParallelAudio, LengthSamplesAndPrimingAsOneInstanceInEveryContainer) {
    const Job jobs[] = {
        {kMp4, 48000, 2, ""},
        {kMov, 22050, 1, ""},
        {kAdts, 44100, 1, ""},
        {kAdts, 48000, 2, ""},
        {kM4a, 22050, 2, ""},
        {kM4a, 44100, 2, " -ss 00:00:03 -t 7"},  // starts and ends inside a chunk
        {kMp3, 44100, 2, ""},
        {kMp3, 48000, 1, ""},
        {kMp3, 32000, 2, " -ss 00:00:03 -t 10"},
        // Long enough that an instance codes a second chunk after its first, at a rate whose
        // priming spans two packets.
        {kMp3, 22050, 2, "", 64, 55},
    };
    for (const Job& job : jobs) {
        SCOPED_TRACE(std::string(kContainerName[job.container]) + " " + std::to_string(job.rate) + " Hz, " +
                     std::to_string(job.channels) + " channel(s)" + job.segment);
        TempDir dir;
        // A chunk and some frames of a second, or the segment and 3 s around it.
        const size_t frame = size_t(FrameOf(job.container, job.rate)), priming = size_t(PrimingOf(job.container));
        const int segmentSeconds = job.segment.empty() ? 0 : std::atoi(job.segment.c_str() + 16);
        const size_t length = job.sourceSeconds      ? size_t(job.rate) * size_t(job.sourceSeconds) + 4321
                              : job.segment.empty() ? kAudioChunkFrames * frame + 47777
                                                    : size_t(job.rate) * size_t(segmentSeconds + 6);
        Signal source = ToneSweep(job.rate, job.channels, length);
        WriteWav(dir / "source.wav", source, job.rate);
        const Runs runs = ConvertBothWays(dir / "source.wav", job, dir, processors_);
        const MediaFacts m1 = Probe(runs.one), mN = Probe(runs.all);
        ASSERT_TRUE(m1.readable && mN.readable);
        EXPECT_EQ(mN.format, m1.format);
        EXPECT_EQ(mN.audio.sampleRate, job.rate);
        EXPECT_EQ(mN.audio.channels, job.channels);
        EXPECT_EQ(mN.audio.packets, m1.audio.packets);
        EXPECT_DOUBLE_EQ(mN.audio.duration, m1.audio.duration);
        if (job.container != kAdts) {  // ADTS has no index: its durations are guesses from the bit rate
            EXPECT_DOUBLE_EQ(mN.audio.streamDuration, m1.audio.streamDuration);
            EXPECT_DOUBLE_EQ(mN.duration, m1.duration);
        }
        const Decoded d1 = DecodeAll(runs.one), dN = DecodeAll(runs.all);
        EXPECT_EQ(dN.length(), d1.length());
        EXPECT_EQ(dN.skipStart, d1.skipStart);
        EXPECT_EQ(dN.skipEnd, d1.skipEnd);
        // Every source sample is there, after the priming, and no more than one frame besides.
        const size_t expected = job.segment.empty() ? length : size_t(job.rate) * size_t(segmentSeconds);
        EXPECT_GE(dN.length(), expected + priming);
        EXPECT_LT(dN.length(), expected + priming + frame);
        if (job.container != kAdts) {
            EXPECT_EQ(dN.skipStart, int64_t(priming));
        }
        // More than one chunk, so that more than one instance took part.
        EXPECT_GT(expected, size_t(kAudioChunkFrames) * frame);
        if (job.sourceSeconds) {  // and more chunks than instances
            EXPECT_GT(SeamsOf(runs.said, (length + frame - 1) / frame).size(), size_t(processors_)) << runs.said;
        }
    }
}

// How many instances: the processors favc may use, one fewer beside a picture (whose stages keep
// a processor busy), at most 8 and at least 1; the variable sets the count instead, where it holds
// a count from 1 to 8. MP3 only at constant bit rates whose seams can always be joined (at
// 44.1 kHz up to 160 kb/s, at 22.05 kHz up to 80); above them one instance whatever is asked.
TEST_F(EncoderParallelAudio, InstancesAreTheProcessorsLessOneBesideAPicture) {
    const int all = std::min(processors_, kestrava::encoder::kMaxAudioInstances);
    const int besidePicture = std::clamp(processors_ - 1, 1, kestrava::encoder::kMaxAudioInstances);
    const struct {
        const char* name;
        int type;           // 0: MP4 with its picture, 3: M4A, 4: MP3
        int processors;     // 0: all
        const char* variable;
        int expected;
        const char* bitRate = nullptr;  // replaces the line's, with the sample rate
        const char* sampleRate = nullptr;
    } cases[] = {
        {"MP3 on every processor", 4, 0, nullptr, all},
        {"MP3 at 160 kb/s", 4, 0, nullptr, all, " -ab 160", " -ar 44100"},
        {"MP3 at 192 kb/s: one instance", 4, 0, nullptr, 1, " -ab 192", " -ar 44100"},
        {"MP3 at 192 kb/s with the variable at 2: still one", 4, 0, "2", 1, " -ab 192", " -ar 44100"},
        {"MP3 at 22.05 kHz and 64 kb/s", 4, 0, nullptr, all, " -ab 64", " -ar 22050"},
        {"MP3 at 22.05 kHz and 128 kb/s: one instance", 4, 0, nullptr, 1, " -ab 128", " -ar 22050"},
        {"M4A on every processor", 3, 0, nullptr, all},
        {"M4A on one processor", 3, 1, nullptr, 1},
        {"MP4 on every processor", 0, 0, nullptr, besidePicture},
        {"MP4 with the variable at 3", 0, 0, "3", 3},
        {"M4A with the variable at 1", 3, 0, "1", 1},
        {"the variable at 0 is not a count", 3, 0, "0", all},
        {"the variable at 9 is beyond the most", 3, 0, "9", all},
        {"the variable at 2x is not a number", 3, 0, "2x", all},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Fragments f = FragmentsForType(c.type);
        f.segment = " -ss 00:00:00 -t 1";
        if (c.bitRate) {
            f.audioBitrate = c.bitRate;
            f.sampleRate = c.sampleRate;
        }
        ScopedProcessors limit(c.processors);
        std::optional<ScopedVariable> variable;
        if (c.variable)
            variable.emplace(kInstancesVariable, c.variable);
        const std::string out = dir / (std::string("out") + kExtension[c.type]);
        const RunResult r = RunCommandLine(BuildCommandLine(kFavc, Fixture("clip.avi"), f, out));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("audio encoder instances: " + std::to_string(c.expected) + "\n"), std::string::npos)
            << r.output;
    }
}

// The same source on as many processors gives the same stream every time: each instance codes the
// same chunks after the same chunks, whichever of them gets ahead of the others.
TEST_F(EncoderParallelAudio, TheSameSourceGivesTheSameAudioFromRunToRun) {
    TempDir dir;
    const int rate = 44100;
    for (const Container container : {kM4a, kMp3}) {
        SCOPED_TRACE(kContainerName[container]);
        // Music: its chunks cost unequal work, so that which instance gets ahead varies.
        Signal source = PackagedMusic(rate, 2, 4 * kAudioChunkFrames * size_t(FrameOf(container)) + 4321);
        WriteWav(dir / "source.wav", source, rate);
        Fragments f = FragmentsForType(container);
        std::vector<std::string> runs;
        for (int run = 0; run < 3; ++run) {
            runs.push_back(dir / ("run" + std::to_string(run) + kExtension[container]));
            const RunResult r = RunCommandLine(BuildCommandLine(kFavc, dir / "source.wav", f, runs.back()));
            ASSERT_EQ(r.exitCode, 0) << r.output;
        }
        const Decoded first = DecodeAll(runs[0]);
        for (int run = 1; run < 3; ++run) {
            const Decoded d = DecodeAll(runs[run]);
            ASSERT_EQ(d.length(), first.length());
            EXPECT_TRUE(d.samples == first.samples) << "run " << run << " differs from the first";
        }
    }
}

// An instance that fails (the encoder refuses samples that are not numbers, here in the third
// chunk) fails the run as one instance does: the same message, and no output file left behind.
TEST_F(EncoderParallelAudio, AFailingInstanceFailsTheRunAsOneInstanceDoes) {
    TempDir dir;
    const int rate = 44100;
    Signal source = ToneSweep(rate, 2, 768 * kFrame);
    source[0][size_t(640) * kFrame] = std::nanf("");  // in the last chunk, whatever the instances
    WriteFloatWav(dir / "source.wav", source, rate);
    Fragments f = FragmentsForType(kM4a);
    std::string messages[2];
    for (int run = 0; run < 2; ++run) {
        ScopedProcessors processors(run == 0 ? 1 : processors_);
        const std::string out = dir / (run == 0 ? "one.m4a" : "all.m4a");
        const RunResult r = RunCommandLine(BuildCommandLine(kFavc, dir / "source.wav", f, out));
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_FALSE(FileExists(out));
        const size_t at = r.output.find("favc: error: ");
        ASSERT_NE(at, std::string::npos) << r.output;
        messages[run] = r.output.substr(at, r.output.find('\n', at) - at);
    }
    EXPECT_EQ(messages[1], messages[0]);
    EXPECT_NE(messages[0].find("the audio encoder failed"), std::string::npos) << messages[0];
}

// SIGTERM in the middle of an audio-only job on several instances: favc ends within the grace
// period with a playable file whose audio runs on without a gap, and its status time only rose.
TEST_F(EncoderParallelAudio, StopMidRunLeavesContinuousAudio) {
    for (const Container container : {kM4a, kMp3}) {
        SCOPED_TRACE(kContainerName[container]);
        TempDir dir;
        Fragments f = FragmentsForType(container);
        const std::string out = dir / (std::string("out") + kExtension[container]);
        // Once a few chunks are written.
        const StoppedRun stopped = RunAndStopPast(BuildCommandLine(kFavc, Fixture("long.mp3"), f, out), 20);
        const RunResult& r = stopped.run;
        ASSERT_TRUE(stopped.signalled) << r.output;
        EXPECT_LT(std::chrono::steady_clock::now() - stopped.sentAt, std::chrono::seconds(2));
        EXPECT_EQ(r.exitCode, 255) << r.output;
        EXPECT_NE(r.output.find("audio encoder instances: " +
                                std::to_string(std::min(processors_, kestrava::encoder::kMaxAudioInstances))),
                  std::string::npos);
        double last = -1;
        for (const std::string& piece : OutputPieces(r.output)) {
            const size_t at = piece.find("time=");
            if (at == std::string::npos)
                continue;
            const double seconds = std::atof(piece.c_str() + at + 5);
            EXPECT_GE(seconds, last) << piece;
            last = seconds;
        }
        const MediaFacts m = Probe(out);
        ASSERT_TRUE(m.readable) << r.output;
        EXPECT_GT(m.audio.duration, 20.0);
        EXPECT_LT(m.audio.duration, 290.0);
        // Every packet's samples decode, and the packets follow on: their samples add up to the
        // stream's length from the first packet's start to the last one's end.
        const Decoded d = DecodeAll(out);
        EXPECT_EQ(int64_t(d.length()), d.packets * FrameOf(container));
        EXPECT_NEAR(double(d.length()) / d.rate, m.audio.duration, 0.001);
    }
}

// SIGTERM in the middle of a video job, on one instance and on several (chosen through the
// variable: beside a picture favc takes one instance fewer than its processors): the stopped
// file's audio ends where its video ends, not further on (chunks encoded ahead of the picture are
// not written), and it is continuous up to there.
TEST_F(EncoderParallelAudio, StoppedVideoJobsAudioEndsWithItsPicture) {
    for (const int instances : {1, 2}) {
        SCOPED_TRACE(std::to_string(instances) + " instance(s)");
        TempDir dir;
        const std::string out = dir / "out.mp4";
        ScopedVariable count(kInstancesVariable, std::to_string(instances));
        const StoppedRun stopped = RunAndStopPast(SlowPictureLine(Fixture("long120.avi"), out), 3);
        const RunResult& r = stopped.run;
        ASSERT_TRUE(stopped.signalled) << r.output;
        EXPECT_EQ(r.exitCode, 255) << r.output;
        EXPECT_NE(r.output.find("audio encoder instances: " + std::to_string(instances) + "\n"), std::string::npos)
            << r.output;
        const MediaFacts m = Probe(out);
        ASSERT_TRUE(m.readable) << r.output;
        EXPECT_LT(m.video.duration, 110.0);  // of 120 s
        EXPECT_GT(m.audio.duration, 1.0);
        // The last audio frame may reach up to one frame (23 ms) and the encoder's padding past
        // the last picture's end.
        EXPECT_LE(m.audio.duration, m.video.duration + 0.1) << "video " << m.video.duration;
        // Nor does the picture run on without its sound: the picture stops within a frame of it.
        EXPECT_GE(m.audio.duration, m.video.duration - 0.1) << "video " << m.video.duration;
        const Decoded d = DecodeAll(out);
        EXPECT_EQ(int64_t(d.length()), d.packets * kFrame);
    }
}

// A source whose sound ends long before its picture, stopped well after that: the picture is
// kept to where the stop came; only sound held back by the encoding cuts a stopped picture.
TEST_F(EncoderParallelAudio, AStoppedVideoJobKeepsItsPicturePastASourcesShortSound) {
    TempDir dir;
    const std::string out = dir / "out.mp4";
    const StoppedRun stopped = RunAndStopPast(SlowPictureLine(Fixture("shortsound120.avi"), out), 8);
    const RunResult& r = stopped.run;
    ASSERT_TRUE(stopped.signalled) << r.output;
    EXPECT_EQ(r.exitCode, 255) << r.output;
    const MediaFacts m = Probe(out);
    ASSERT_TRUE(m.readable) << r.output;
    EXPECT_LT(m.audio.duration, 2.2);
    EXPECT_GT(m.video.duration, 8.0) << "audio " << m.audio.duration;
    EXPECT_LT(m.video.duration, 110.0);  // of 120 s
}

}  // namespace

// How a run's frames are cut into chunks: every instance the same chunks, a short first one, then
// as long as allowed, and no more rounds than the length needs.
TEST(EncoderAudioChunks, EveryInstanceGetsTheSameChunksShortFirstThenLong) {
    using kestrava::encoder::AudioChunks;
    using kestrava::encoder::kAudioLongestChunkFrames;
    const int64_t stereo = 1024 * 2 * 4, eightChannels = 1024 * 8 * 4;
    const struct {
        const char* name;
        std::optional<int64_t> frames;
        int instances;
        int64_t bytesPerFrame;
        int first, rest;  // 0: not given, only the rules below are checked
    } cases[] = {
        {"length not known", std::nullopt, 2, stereo, kAudioChunkFrames, kAudioChunkFrames},
        {"shorter than an instance's shortest chunk", 300, 2, stereo, kAudioChunkFrames, kAudioChunkFrames},
        {"one round: a chunk per instance", 1500, 2, stereo, 750, 750},
        {"60 s at 44.1 kHz on two instances", 2584, 2, stereo, 268, 1024},
        {"a first chunk that would be shorter than the shortest", 2248, 2, stereo, kAudioChunkFrames, 868},
        {"two hours on two instances", 310078, 2, stereo, 0, 0},
        {"two hours on seven instances", 310078, 7, stereo, 0, 0},
        {"eight channels on eight instances: memory keeps the chunks short", 310078, 8, eightChannels, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = AudioChunks(c.frames, c.instances, c.bytesPerFrame);
        EXPECT_EQ(s.instances, c.instances);
        if (c.first) {
            EXPECT_EQ(s.firstChunkFrames, c.first);
            EXPECT_EQ(s.chunkFrames, c.rest);
        }
        EXPECT_GE(s.firstChunkFrames, kAudioChunkFrames);
        EXPECT_LE(s.firstChunkFrames, s.chunkFrames);
        EXPECT_LE(s.chunkFrames, std::max<int64_t>(kAudioChunkFrames, std::min<int64_t>(
                                     kAudioLongestChunkFrames,
                                     kestrava::encoder::kAudioChunkMemory / ((2 * c.instances + 2) * c.bytesPerFrame))));
        if (!c.frames || *c.frames <= int64_t(c.instances) * kAudioChunkFrames)
            continue;
        // Whole rounds of one chunk per instance cover the frames, with less than a round to spare.
        const int64_t firstRound = int64_t(c.instances) * s.firstChunkFrames;
        const int64_t round = int64_t(c.instances) * s.chunkFrames;
        const int64_t rounds = 1 + std::max<int64_t>(0, (*c.frames - firstRound + round - 1) / round);
        const int64_t covered = firstRound + (rounds - 1) * round;
        EXPECT_GE(covered, *c.frames);
        EXPECT_LT(covered - *c.frames, rounds > 1 ? round : firstRound);
    }
}
