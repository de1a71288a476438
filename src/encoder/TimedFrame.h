#pragma once

// A frame on its way between two pipeline threads.

#include "encoder/AvSupport.h"
#include "encoder/MediaTime.h"

#include <cstdint>

namespace kestrava::encoder {

// A decoded frame with its time relative to the start of the converted window: microseconds for
// video, samples at the frame's own rate for audio. Filtered frames carry their time in pts.
struct TimedFrame {
    av::FramePtr frame;
    int64_t time = 0;
    int64_t duration = 0;
};

}  // namespace kestrava::encoder
