#include "encoder/TruePeakLimiter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kestrava::encoder {
namespace {

// Samples either side that the side chain's interpolation reads.
constexpr int kBefore = 3, kAfter = 4;
constexpr int kTaps = kBefore + kAfter + 1;
// A stretch whose samples stay under this share of the ceiling cannot reach it between them
// (a band-limited signal's peaks between samples lie at most a few dB above its samples).
constexpr float kNear = 0.5f;
constexpr double kLookaheadSeconds = 0.005;
constexpr double kReleaseSeconds = 0.05;

// Windowed-sinc interpolators for the points a quarter, a half and three quarters of the way to
// the next sample, each over kTaps samples from kBefore before it.
using Phase = std::array<float, kTaps>;
const std::array<Phase, TruePeakLimiter::kOversampling - 1>& Interpolators() {
    static const auto phases = [] {
        std::array<Phase, TruePeakLimiter::kOversampling - 1> p{};
        for (int k = 1; k < TruePeakLimiter::kOversampling; ++k) {
            const double frac = static_cast<double>(k) / TruePeakLimiter::kOversampling;
            double sum = 0;
            for (int i = 0; i < kTaps; ++i) {
                const double x = (i - kBefore) - frac;
                const double sinc = std::sin(M_PI * x) / (M_PI * x);
                const double window = 0.5 + 0.5 * std::cos(M_PI * x / (kTaps / 2.0 + 0.5));
                p[k - 1][i] = static_cast<float>(sinc * window);
                sum += sinc * window;
            }
            for (float& tap : p[k - 1])
                tap = static_cast<float>(tap / sum);
        }
        return p;
    }();
    return phases;
}

}  // namespace

TruePeakLimiter::TruePeakLimiter(int sampleRate, int channels, double ceiling)
    : rate_(sampleRate), channels_(channels), ceiling_(static_cast<float>(ceiling)) {
    lookaheadBlocks_ = std::max(1, static_cast<int>(std::ceil(kLookaheadSeconds * sampleRate / kBlock)));
    releaseStep_ = static_cast<float>(1 - std::exp(-kBlock / (kReleaseSeconds * sampleRate)));
    buffer_.assign(static_cast<size_t>(channels), std::vector<float>(kBefore, 0.0f));
}

float TruePeakLimiter::BlockPeak(size_t start, size_t length) const {
    float peak = 0;
    for (const auto& samples : buffer_)
        for (size_t i = start; i < start + length; ++i)
            peak = std::max(peak, std::fabs(samples[i]));
    if (peak < kNear * ceiling_)
        return peak;  // far from the ceiling: no need to look between the samples
    // Each phase over the whole block, tap by tap: loops of a fixed length, in vector code.
    for (const auto& samples : buffer_) {
        float x[kBlock + kTaps - 1] = {};
        std::copy(samples.begin() + static_cast<std::ptrdiff_t>(start - kBefore),
                  samples.begin() + static_cast<std::ptrdiff_t>(start + length + kAfter), x);
        float most[kBlock] = {};
        for (const Phase& phase : Interpolators()) {
            float points[kBlock] = {};
            for (int t = 0; t < kTaps; ++t)
                for (int i = 0; i < kBlock; ++i)
                    points[i] += phase[t] * x[i + t];
            for (int i = 0; i < kBlock; ++i)
                most[i] = std::max(most[i], points[i] < 0 ? -points[i] : points[i]);
        }
        for (size_t i = 0; i < length; ++i)
            peak = std::max(peak, most[i]);
    }
    return peak;
}

void TruePeakLimiter::Push(const AVFrame* frame, const Sink& sink) {
    if (nextPts_ == AV_NOPTS_VALUE)
        nextPts_ = frame->pts != AV_NOPTS_VALUE ? frame->pts : 0;
    if (!haveLayout_) {
        Check(av_channel_layout_copy(&layout_, &frame->ch_layout), "the audio filter failed");
        haveLayout_ = true;
    }
    for (int c = 0; c < channels_; ++c) {
        const auto* in = reinterpret_cast<const float*>(frame->extended_data[c]);
        buffer_[c].insert(buffer_[c].end(), in, in + frame->nb_samples);
    }
    Process(false, sink);
}

void TruePeakLimiter::Flush(const Sink& sink) {
    if (nextPts_ == AV_NOPTS_VALUE)
        return;
    Process(true, sink);
}

// Measures every block that has the samples after it the interpolation reads, then gives every
// block that has its look-ahead measured (all of them when flushing).
void TruePeakLimiter::Process(bool flushing, const Sink& sink) {
    const size_t held = buffer_[0].size() - kBefore;  // samples not given yet
    if (flushing)
        for (auto& samples : buffer_)
            samples.resize(samples.size() + kAfter, 0.0f);
    for (;;) {
        const size_t start = static_cast<size_t>(measured_) * kBlock;
        if (start >= held)
            break;
        const size_t length = std::min<size_t>(kBlock, held - start);
        if (!flushing && (length < kBlock || start + length + kAfter > held))
            break;
        const float peak = BlockPeak(kBefore + start, length);
        targets_.push_back(peak > ceiling_ ? ceiling_ / peak : 1.0f);
        ++measured_;
    }
    const size_t out = std::min(flushing ? targets_.size()
                                         : targets_.size() > static_cast<size_t>(lookaheadBlocks_)
                                               ? targets_.size() - lookaheadBlocks_
                                               : 0,
                                targets_.size());
    if (out > 0) {
        const size_t samples = std::min(held, out * kBlock);
        av::FramePtr f = MakeFrame();
        f->format = AV_SAMPLE_FMT_FLTP;
        f->sample_rate = rate_;
        f->nb_samples = static_cast<int>(samples);
        Check(av_channel_layout_copy(&f->ch_layout, &layout_), "the audio filter failed");
        Check(av_frame_get_buffer(f.get(), 0), "the audio filter failed");
        for (size_t b = 0; b < out; ++b) {
            // The gain this block must reach by its end: its own target, and the blocks ahead
            // ramped in so that the gain is down at each one's start.
            float target = targets_[b];
            for (int j = 1; j <= lookaheadBlocks_ && b + j < targets_.size(); ++j)
                target = std::min(target, 1 - (1 - targets_[b + j]) * static_cast<float>(lookaheadBlocks_ - j + 1) /
                                                  static_cast<float>(lookaheadBlocks_));
            const float end = std::min(target, gain_ + (1 - gain_) * releaseStep_);
            const size_t first = b * kBlock, last = std::min(samples, first + kBlock);
            for (int c = 0; c < channels_; ++c) {
                const float* in = buffer_[c].data() + kBefore;
                auto* dst = reinterpret_cast<float*>(f->extended_data[c]);
                if (gain_ == 1.0f && end == 1.0f) {
                    std::copy(in + first, in + last, dst + first);
                    continue;
                }
                const float step = (end - gain_) / static_cast<float>(last - first);
                for (size_t i = first; i < last; ++i)
                    dst[i] = in[i] * (gain_ + step * static_cast<float>(i - first + 1));
            }
            gain_ = end;
        }
        targets_.erase(targets_.begin(), targets_.begin() + static_cast<std::ptrdiff_t>(out));
        measured_ -= out;
        for (auto& s : buffer_)
            s.erase(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(samples));
        f->pts = nextPts_;
        nextPts_ += f->nb_samples;
        sink(f.get());
    }
    if (flushing)
        for (auto& s : buffer_)
            s.resize(kBefore);
}

}  // namespace kestrava::encoder
