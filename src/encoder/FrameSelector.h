#pragma once

// Constant-rate output from frames of any timing: output frame n, at time n / rate, shows the
// latest source frame shown at that time (frames are repeated or dropped as needed).

#include "encoder/EncoderOptions.h"
#include "encoder/TimedFrame.h"

#include <functional>
#include <optional>

namespace kestrava::encoder {

class FrameSelector {
public:
    using Emit = std::function<void(AVFrame*, int64_t)>;  // the picture and its output frame number

    // grid: the script's rate with convertfps (the source is first made constant-rate on it).
    FrameSelector(Rational rate, int64_t maxFrames, std::optional<Rational> grid)
        : rate_(rate), maxFrames_(maxFrames), grid_(grid) {}

    bool Done() const { return next_ >= maxFrames_; }
    int64_t Emitted() const { return next_; }

    // A source frame (times in microseconds from the window's start): emits every output frame
    // shown before it.
    void Offer(TimedFrame&& frame, const Emit& emit);
    // The end of the source: emits the output frames the last frame still covers.
    void Finish(const Emit& emit);

private:
    void EmitCurrent(const Emit& emit);
    int64_t SlotTime(int64_t n) const;  // the source time shown by output frame n

    Rational rate_;
    int64_t maxFrames_;
    std::optional<Rational> grid_;
    TimedFrame current_;
    int64_t next_ = 0;
};

}  // namespace kestrava::encoder
