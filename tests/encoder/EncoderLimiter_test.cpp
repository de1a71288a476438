// The limiter on its own: quiet sound passes sample for sample, loud sound is held under the
// ceiling, and every sample comes out once, in order.

#include "encoder/TruePeakLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kestrava::encoder;

namespace {

// Runs `signal` (one channel, 44.1 kHz) through a limiter in frames of 1000 samples.
std::vector<float> Limited(const std::vector<float>& signal, double ceiling) {
    TruePeakLimiter limiter(44100, 1, ceiling);
    std::vector<float> out;
    const TruePeakLimiter::Sink take = [&](AVFrame* f) {
        const auto* s = reinterpret_cast<const float*>(f->extended_data[0]);
        out.insert(out.end(), s, s + f->nb_samples);
    };
    for (size_t at = 0; at < signal.size(); at += 1000) {
        auto f = MakeFrame();
        f->format = AV_SAMPLE_FMT_FLTP;
        f->sample_rate = 44100;
        f->nb_samples = static_cast<int>(std::min<size_t>(1000, signal.size() - at));
        av_channel_layout_default(&f->ch_layout, 1);
        Check(av_frame_get_buffer(f.get(), 0), "a frame");
        std::copy(signal.begin() + at, signal.begin() + at + f->nb_samples, reinterpret_cast<float*>(f->data[0]));
        f->pts = static_cast<int64_t>(at);
        limiter.Push(f.get(), take);
    }
    limiter.Flush(take);
    return out;
}

std::vector<float> Tone(double hz, double level, int samples) {
    std::vector<float> s(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        s[i] = static_cast<float>(level * std::sin(2 * M_PI * hz * i / 44100 + 0.3));
    return s;
}

TEST(EncoderLimiter, QuietPassesLoudIsHeldEverySampleOnce) {
    const double ceiling = std::pow(10.0, -3.0 / 20);
    // Quiet: a tone at a quarter of the ceiling, and one under it with a pause.
    const std::vector<float> quiet = Tone(440, 0.25 * ceiling, 44100 + 517);
    EXPECT_EQ(Limited(quiet, ceiling), quiet);

    // Loud: a tone near a quarter of the rate (its peaks fall between the samples), at twice the
    // ceiling, after a second of a quiet one.
    std::vector<float> loud = Tone(440, 0.2, 44100);
    const std::vector<float> burst = Tone(11025 * 0.93, 2 * ceiling, 22050 + 333);
    loud.insert(loud.end(), burst.begin(), burst.end());
    const std::vector<float> out = Limited(loud, ceiling);
    ASSERT_EQ(out.size(), loud.size());
    // The quiet second before the burst is untouched but for the look-ahead's 5 ms before it.
    for (size_t i = 0; i < 44100 - 300; ++i)
        ASSERT_EQ(out[i], loud[i]) << i;
    float peak = 0;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, ceiling * 1.0001);
    EXPECT_GT(peak, ceiling * 0.7);  // held, not silenced
}

}  // namespace
