#pragma once

// The limiter after a gain above 1 or a downmix of surround, on the filtered sound in planar
// float: its peaks, between the samples too, are found on a side chain at four times the rate,
// and only the stretches that come near the ceiling are touched. Sound that stays well under it
// passes sample for sample unchanged. A look-ahead lowers the gain smoothly before a peak and a
// release lets it back afterwards; the samples keep their times (the look-ahead is held back and
// given with the flush).

#include "encoder/AvSupport.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace kestrava::encoder {

class TruePeakLimiter {
public:
    using Sink = std::function<void(AVFrame*)>;

    // ceiling: the highest level, linear (1 is full scale).
    TruePeakLimiter(int sampleRate, int channels, double ceiling);
    ~TruePeakLimiter() { av_channel_layout_uninit(&layout_); }
    TruePeakLimiter(const TruePeakLimiter&) = delete;
    TruePeakLimiter& operator=(const TruePeakLimiter&) = delete;

    // One frame in planar float with pts in samples at sampleRate (only the first one's is used:
    // the output counts on from it).
    void Push(const AVFrame* frame, const Sink& sink);
    // What the look-ahead still holds.
    void Flush(const Sink& sink);

    static constexpr int kOversampling = 4;  // the side chain's rate, in times the signal's

private:
    static constexpr int kBlock = 32;  // samples that share one gain target
    void Process(bool flushing, const Sink& sink);
    // The highest level of buffer_[start, start + length), between the samples too where the
    // samples come near the ceiling.
    float BlockPeak(size_t start, size_t length) const;

    int rate_, channels_;
    float ceiling_;
    int lookaheadBlocks_;
    float releaseStep_;   // share of the way back to 1 per block
    std::vector<std::vector<float>> buffer_;  // per channel: the samples not given yet
    std::deque<float> targets_;  // the gain each measured block needs, oldest first
    size_t measured_ = 0;        // blocks of buffer_ whose targets are known
    float gain_ = 1;             // the gain at the end of the last block given
    int64_t nextPts_ = AV_NOPTS_VALUE;
    AVChannelLayout layout_{};
    bool haveLayout_ = false;
};

}  // namespace kestrava::encoder
