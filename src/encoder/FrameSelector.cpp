#include "encoder/FrameSelector.h"

#include <algorithm>

namespace kestrava::encoder {

void FrameSelector::Offer(TimedFrame&& frame, const Emit& emit) {
    if (current_.frame)
        while (!Done() && SlotTime(next_) < frame.time)
            EmitCurrent(emit);
    current_ = std::move(frame);
}

// Container times are rounded (to a millisecond, or a frame time base such as 66667/1000000 s
// for 15 fps): a last frame that ends a hair past an output frame's time does not show in it.
constexpr int64_t kTimeRounding = kMicros / 1000;

void FrameSelector::Finish(const Emit& emit) {
    if (!current_.frame)
        return;
    const int64_t duration = std::max<int64_t>(current_.duration, 1);
    const int64_t end = current_.time + std::max(duration - kTimeRounding, (duration + 1) / 2);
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
