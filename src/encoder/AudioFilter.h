#pragma once

// The audio filter: the converted window's samples only, channel mix (surround downmixed at the
// standard levels), resampling, volume with a limiter, the encoder's sample format and (for
// encoders that take fixed frames) its frame size.
// A change of the decoded format (sample rate, sample format, channel layout) flushes the old
// graph and builds a new one; the frames after it follow on from those before.

#include "encoder/AudioFrameCutter.h"
#include "encoder/FilterGraph.h"

#include <cstdint>

namespace kestrava::encoder {

// The limiter after a gain above 1 or a downmix of surround: sound under its ceiling passes
// unchanged, louder sound is held under it, between samples too, with room for the encoder's own
// overshoot (the decoded output stays at or under -0.5 dBFS true peak at 128 kbps and above).
std::string LimiterDescription(int sampleRate, AVCodecID codec);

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
    // The graph's frames, timed in the encoder's time base, go through the cutter to sink.
    FilterGraph::Sink ThroughCutter(const FilterGraph::Sink& sink);
    void Configure(const AVFrame* input);
    std::string Description() const;

    AVCodecContext* encoder_;
    double gain_;
    int64_t lengthMicros_;
    FilterGraph graph_{"audio"};
    AudioFrameCutter cutter_;
    int rate_ = 0, format_ = -1;
    AVChannelLayout layout_{};
};

}  // namespace kestrava::encoder
