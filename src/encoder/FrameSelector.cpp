#include "encoder/FrameSelector.h"

#include <algorithm>

namespace kestrava::encoder {

void FrameSelector::Offer(TimedFrame&& frame, const Emit& emit) {
    if (current_.frame)
        while (!Done() && SlotTime(next_) < frame.time)
            EmitCurrent(emit);
    current_ = std::move(frame);
}

void FrameSelector::Finish(const Emit& emit) {
    if (!current_.frame)
        return;
    const int64_t end = current_.time + std::max<int64_t>(current_.duration, 1);
    while (!Done() && SlotTime(next_) < end)
        EmitCurrent(emit);
}

void FrameSelector::EmitCurrent(const Emit& emit) {
    emit(current_.frame.get(), next_);
    ++next_;
}

int64_t FrameSelector::SlotTime(int64_t n) const {
    const int64_t t = av_rescale(n, int64_t(rate_.den) * kMicros, rate_.num);
    if (!grid_)
        return t;
    // convertfps: the source is first a constant-rate clip on its own grid.
    const int64_t g = av_rescale_rnd(t + 1, grid_->num, int64_t(grid_->den) * kMicros, AV_ROUND_DOWN);
    return av_rescale(g, int64_t(grid_->den) * kMicros, grid_->num);
}

}  // namespace kestrava::encoder
