// The audio filter keeps the length of the sound it resamples: ten minutes of PCM whose channels
// have no names (WAV and AVI without a channel mask), cut into the WAV demuxer's 1024-sample
// frames, come out of it within one encoder frame of ten minutes at the new rate.

#include "encoder/AudioFilter.h"

#include "av/AvHandles.h"
#include "encoder/AvSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestrava::encoder;

namespace {

kestrava::av::CodecContextPtr OpenEncoder(const char* name, int sampleRate, int channels) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        throw std::runtime_error(std::string("no encoder ") + name);
    kestrava::av::CodecContextPtr e(avcodec_alloc_context3(codec));
    e->sample_rate = sampleRate;
    av_channel_layout_default(&e->ch_layout, channels);
    e->sample_fmt = codec->id == AV_CODEC_ID_MP3 ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_FLTP;
    e->bit_rate = 64000;
    e->time_base = AVRational{1, sampleRate};
    Check(avcodec_open2(e.get(), codec, nullptr), std::string("cannot open ") + name);
    return e;
}

// Frames of silence in 16-bit PCM whose layout gives only the channel count.
kestrava::av::FramePtr PcmFrame(int sampleRate, int channels, int samples) {
    kestrava::av::FramePtr f = MakeFrame();
    f->format = AV_SAMPLE_FMT_S16;
    f->sample_rate = sampleRate;
    f->nb_samples = samples;
    f->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
    f->ch_layout.nb_channels = channels;
    Check(av_frame_get_buffer(f.get(), 0), "allocating a frame");
    av_samples_set_silence(f->extended_data, 0, samples, channels, AV_SAMPLE_FMT_S16);
    return f;
}

TEST(EncoderAudioLength, ResampledPcmKeepsItsLength) {
    struct Case {
        int sourceRate, channels;
        const char* encoder;
        int outputRate;
    };
    const Case cases[] = {
        {32000, 1, "libmp3lame", 22050},
        {48000, 2, "aac", 44100},
    };
    constexpr int kSeconds = 600;
    constexpr int kFrame = 1024;
    for (const Case& c : cases) {
        const auto encoder = OpenEncoder(c.encoder, c.outputRate, c.channels);
        AudioFilter filter(encoder.get(), 1.0, INT64_MAX / 4);
        int64_t samplesOut = 0;
        const FilterGraph::Sink count = [&](AVFrame* out) { samplesOut += out->nb_samples; };
        const int64_t total = int64_t{kSeconds} * c.sourceRate;
        for (int64_t at = 0; at < total; at += kFrame) {
            auto f = PcmFrame(c.sourceRate, c.channels, static_cast<int>(std::min<int64_t>(kFrame, total - at)));
            f->pts = at;
            filter.Push(f.get(), count);
        }
        filter.Flush(count);
        const int64_t expected = int64_t{kSeconds} * c.outputRate;
        EXPECT_LE(std::llabs(samplesOut - expected), encoder->frame_size)
            << c.sourceRate << " Hz to " << c.outputRate << " Hz: " << samplesOut << " samples for " << expected;
    }
}

}  // namespace
