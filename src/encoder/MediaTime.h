#pragma once

// The pipeline's clock: the window's limits and the video frames' times are in microseconds.

#include "av/FfmpegCompat.h"

#include <cstdint>

namespace kestrava::encoder {

constexpr int64_t kMicros = 1000000;
constexpr AVRational kMicrosBase{1, 1000000};
// A length without limit (no -t).
constexpr int64_t kNoLimit = INT64_MAX / 4;

}  // namespace kestrava::encoder
