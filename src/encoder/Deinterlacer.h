#pragma once

// Interlaced pictures made whole before they are selected and scaled: libavfilter's bwdif, one
// frame out for each frame in, in the source's own frame order (so that it sees each frame's true
// neighbours). Until a frame is flagged interlaced (or the stream says its fields are ordered),
// frames pass untouched and nothing is built.

#include "encoder/FilterGraph.h"
#include "encoder/TimedFrame.h"

#include <deque>
#include <functional>
#include <tuple>
#include <utility>

namespace kestrava::encoder {

class Deinterlacer {
public:
    using Out = std::function<void(TimedFrame&&)>;

    // streamInterlaced: the stream's field order says interlaced; then every frame is
    // deinterlaced, else only the frames the decoder flags (from the first one on).
    explicit Deinterlacer(bool streamInterlaced) : everyFrame_(streamInterlaced), active_(streamInterlaced) {}

    // One decoded frame (times in microseconds from the window's start).
    void Push(TimedFrame&& frame, const Out& out);
    // The frame still held by the filter.
    void Flush(const Out& out);

private:
    void Configure(const AVFrame* frame, const Out& out);
    void Emit(AVFrame* whole, const Out& out);

    bool everyFrame_;
    bool active_;
    FilterGraph graph_{"video"};
    std::deque<std::pair<int64_t, int64_t>> held_;  // time and duration of the frames in the graph
    int width_ = 0, height_ = 0, format_ = -1;
    AVRational sar_{0, 1};
};

}  // namespace kestrava::encoder
