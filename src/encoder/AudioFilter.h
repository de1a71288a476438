#pragma once

// The audio filter: the converted window's samples only, channel mix (surround downmixed at the
// standard levels), resampling, volume with a limiter, the encoder's sample format and (for
// encoders that take fixed frames) its frame size.
// A change of the decoded format (sample rate, sample format, channel layout) flushes the old
// graph and builds a new one; the frames after it follow on from those before.

#include "encoder/AudioFrameCutter.h"
#include "encoder/FilterGraph.h"
#include "encoder/TruePeakLimiter.h"

#include <cstdint>
#include <memory>

namespace kestrava::encoder {

// The limiter after a gain above 1 or a downmix of surround: sound under its ceiling passes
// unchanged, louder sound is held under it, between samples too, with room for the encoder's own
// overshoot (the decoded output stays at or under -0.5 dBFS true peak at the presets' bitrates).
// The ceiling, linear, for an encoder at kbps over its channels.
double LimiterCeiling(AVCodecID codec, int kbps, int channels);
// The same in the filter graph, for an encoder that takes no planar float.
std::string LimiterDescription(int sampleRate, double ceiling);

class AudioFilter {
public:
    // lengthMicros: the window's length (kNoLimit for the whole source); gain: 1 for unchanged.
    AudioFilter(AVCodecContext* encoder, double gain, int64_t lengthMicros)
        : encoder_(encoder), gain_(gain), lengthMicros_(lengthMicros), cutter_(encoder) {}
    ~AudioFilter() { av_channel_layout_uninit(&layout_); }
    AudioFilter(const AudioFilter&) = delete;
    AudioFilter& operator=(const AudioFilter&) = delete;

    // Filters one frame (pts in samples at its own rate); outputs reach sink with pts in the
    // encoder's time base.
    void Push(AVFrame* input, const FilterGraph::Sink& sink);
    void Flush(const FilterGraph::Sink& sink);

private:
    // The graph's frames, timed in the encoder's time base, go through the limiter (if any) and
    // the cutter to sink.
    FilterGraph::Sink ThroughCutter(const FilterGraph::Sink& sink);
    bool Limited() const;
    void Configure(const AVFrame* input);
    std::string Description() const;

    AVCodecContext* encoder_;
    double gain_;
    int64_t lengthMicros_;
    FilterGraph graph_{"audio"};
    AudioFrameCutter cutter_;
    std::unique_ptr<TruePeakLimiter> limiter_;
    int rate_ = 0, format_ = -1;
    AVChannelLayout layout_{};
};

}  // namespace kestrava::encoder
