// What a fresh AAC encoder costs, and how well it codes, in its first frames: the frames
// [kFrom, kFrom + kFrames) of a sound, each coded by a new encoder that first takes
//   - the 12 frames before them (what a second instance does on its first chunk today),
//   - 20 frames of digital silence, then those 12 frames,
//   - the 300 frames before them (an encoder settled on the sound, as one instance is there),
// and, for each, its processor time for the measured frames and their SNR against the sound
// (decoded again by the AAC decoder), per stretch of frames. Run by hand, never by ctest:
//
//   build/bench/aac_start_bench [kb/s] [channels]
//
// The sounds are made once with the ffmpeg CLI into build/bench/aac-start-data: the encoder
// bench's clip's tone (a sine), pink noise and a chord with vibrato and a little noise, 40 s
// each at 44.1 kHz.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace {

constexpr int kRate = 44100;
constexpr int kFrame = 1024;
constexpr int kFrom = 400;     // the first measured frame (9.3 s in)
constexpr int kFrames = 1000;  // measured frames (23 s)
constexpr int kLeadIn = 12;    // the lead-in a continuing chunk gets

bool Exists(const std::string& path) {
    struct stat s {};
    return ::stat(path.c_str(), &s) == 0;
}

double ThreadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Interleaved float samples of `channels` channels.
std::vector<float> ReadSound(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<float> samples(size_t(in.tellg()) / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
    return samples;
}

struct Result {
    bool ok = false;
    double seconds = 0;        // processor time of the measured frames
    std::vector<double> snr;   // dB, per stretch
};

// silence: frames of zeros first; before: frames of the sound before kFrom after them.
Result Code(const std::vector<float>& sound, int channels, int kbps, int silence, int before,
            const std::vector<int>& stretches) {
    Result result;
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    const AVCodec* decoderCodec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    AVCodecContext* decoder = avcodec_alloc_context3(decoderCodec);
    AVFrame* frame = av_frame_alloc();
    AVFrame* decoded = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    const int pre = silence + before;
    const int total = pre + kFrames;
    std::vector<float> out(size_t(total + 2) * kFrame * size_t(channels), 0.0f);
    int64_t got = 0;
    bool ok = encoder && decoder && frame && decoded && packet;
    if (ok) {
        encoder->sample_rate = kRate;
        encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&encoder->ch_layout, channels);
        encoder->bit_rate = int64_t(kbps) * 1000;
        encoder->time_base = AVRational{1, kRate};
        ok = avcodec_open2(encoder, codec, nullptr) >= 0;
    }
    if (ok) {
        decoder->sample_rate = kRate;
        av_channel_layout_default(&decoder->ch_layout, channels);
        decoder->extradata = static_cast<uint8_t*>(av_mallocz(size_t(encoder->extradata_size) +
                                                              AV_INPUT_BUFFER_PADDING_SIZE));
        ok = decoder->extradata != nullptr;
        if (ok) {
            std::memcpy(decoder->extradata, encoder->extradata, size_t(encoder->extradata_size));
            decoder->extradata_size = encoder->extradata_size;
            ok = avcodec_open2(decoder, decoderCodec, nullptr) >= 0;
        }
    }
    const auto drain = [&]() {
        while (ok && avcodec_receive_packet(encoder, packet) == 0) {
            ok = avcodec_send_packet(decoder, packet) >= 0;
            av_packet_unref(packet);
            while (ok && avcodec_receive_frame(decoder, decoded) == 0) {
                for (int i = 0; i < decoded->nb_samples && got + i < int64_t(out.size()) / channels; ++i)
                    for (int c = 0; c < channels; ++c)
                        out[size_t(got + i) * size_t(channels) + size_t(c)] =
                            reinterpret_cast<const float*>(decoded->extended_data[c])[i];
                got += decoded->nb_samples;
                av_frame_unref(decoded);
            }
        }
    };
    for (int i = 0; ok && i <= total; ++i) {
        const double begin = ThreadSeconds();
        if (i < total) {
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->sample_rate = kRate;
            frame->nb_samples = kFrame;
            av_channel_layout_default(&frame->ch_layout, channels);
            ok = av_frame_get_buffer(frame, 0) >= 0;
            if (!ok)
                break;
            const int64_t source = i < silence ? -1 : int64_t(kFrom - before + i - silence) * kFrame;
            for (int c = 0; c < channels; ++c) {
                auto* plane = reinterpret_cast<float*>(frame->extended_data[c]);
                for (int k = 0; k < kFrame; ++k)
                    plane[k] = source < 0 ? 0.0f : sound[size_t(source + k) * size_t(channels) + size_t(c)];
            }
            frame->pts = int64_t(i) * kFrame;
            ok = avcodec_send_frame(encoder, frame) >= 0;
            av_frame_unref(frame);
        } else {
            ok = avcodec_send_frame(encoder, nullptr) >= 0;
        }
        if (i >= pre)
            result.seconds += ThreadSeconds() - begin;
        drain();
    }
    // The decoder gives the encoder's 1024 samples of priming first.
    const int64_t skip = int64_t(pre + 1) * kFrame;
    for (size_t s = 0; ok && s + 1 < stretches.size(); ++s) {
        double noise = 0, signal = 0;
        for (int64_t k = int64_t(stretches[s]) * kFrame; k < int64_t(stretches[s + 1]) * kFrame; ++k)
            for (int c = 0; c < channels; ++c) {
                const double want = sound[size_t(int64_t(kFrom) * kFrame + k) * size_t(channels) + size_t(c)];
                const double have = out[size_t(skip + k) * size_t(channels) + size_t(c)];
                noise += (have - want) * (have - want);
                signal += want * want;
            }
        result.snr.push_back(10 * std::log10(signal / std::max(noise, 1e-20)));
    }
    result.ok = ok && got >= skip + int64_t(kFrames) * kFrame;
    av_packet_free(&packet);
    av_frame_free(&decoded);
    av_frame_free(&frame);
    avcodec_free_context(&decoder);
    avcodec_free_context(&encoder);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    av_log_set_level(AV_LOG_ERROR);  // not the encoder's closing statistics
    const int kbps = argc > 1 ? std::max(8, std::atoi(argv[1])) : 128;
    const int channels = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 2) : 2;
    const std::string data = std::string(KESTRAVA_BENCH_DIR) + "/aac-start-data";
    ::mkdir(KESTRAVA_BENCH_DIR, 0755);
    ::mkdir(data.c_str(), 0755);
    struct Sound {
        const char* name;
        const char* source;  // an ffmpeg lavfi source
    };
    const Sound sounds[] = {
        {"tone", "sine=frequency=440:sample_rate=48000:duration=40,volume=2"},
        {"pink noise", "anoisesrc=c=pink:a=0.3:d=40"},
        {"chord", "aevalsrc='0.2*sin(2*PI*220*t)*(1+sin(2*PI*0.5*t))+0.15*sin(2*PI*330*t+sin(2*PI*3*t))+"
                  "0.1*sin(2*PI*440*t)*gt(mod(t\\,0.5)\\,0.25)+0.05*(random(0)-0.5)':s=44100:d=40"},
    };
    const std::vector<int> stretches = {0, 100, 300, kFrames};
    std::printf("AAC at %d kb/s, %d channel(s): frames %d to %d (%.1f s to %.1f s), each coded by a fresh encoder\n",
                kbps, channels, kFrom, kFrom + kFrames, kFrom * double(kFrame) / kRate,
                (kFrom + kFrames) * double(kFrame) / kRate);
    std::printf("%-11s %-32s %8s %9s %9s %9s\n", "sound", "the encoder first takes", "cpu ms", "SNR 0-100",
                "100-300", "300-1000");
    for (const Sound& s : sounds) {
        const std::string path = data + "/" + std::string(s.name) + "-" + std::to_string(channels) + ".f32";
        if (!Exists(path)) {
            const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i \"" +
                                        std::string(s.source) + "\" -ac " + std::to_string(channels) +
                                        " -ar 44100 -f f32le -c:a pcm_f32le '" + path + "'";
            if (std::system(command.c_str()) != 0) {
                std::fprintf(stderr, "ffmpeg could not make %s\n", path.c_str());
                return 1;
            }
        }
        const std::vector<float> sound = ReadSound(path);
        if (sound.size() < size_t(kFrom + kFrames + 1) * kFrame * size_t(channels)) {
            std::fprintf(stderr, "%s is too short\n", path.c_str());
            return 1;
        }
        struct Start {
            const char* name;
            int silence, before;
        };
        const Start starts[] = {{"12 frames of the sound", 0, kLeadIn},
                                {"20 silent frames, then 12 of it", 20, kLeadIn},
                                {"300 frames of the sound", 0, 300}};
        for (const Start& start : starts) {
            const Result r = Code(sound, channels, kbps, start.silence, start.before, stretches);
            if (!r.ok) {
                std::fprintf(stderr, "%s: the encoder or decoder failed\n", s.name);
                return 1;
            }
            std::printf("%-11s %-32s %8.0f %9.2f %9.2f %9.2f\n", s.name, start.name, r.seconds * 1000, r.snr[0],
                        r.snr[1], r.snr[2]);
        }
    }
    return 0;
}
