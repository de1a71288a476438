#pragma once

// How a decoded picture is turned for display: a display matrix (of the stream, or of a frame)
// rotates by a multiple of 90 degrees and may mirror. The matrix maps a picture point (x, y),
// y downwards, to (a x + c y, b x + d y) with a, b, c, d its entries 0, 1, 3, 4.

#include "av/FfmpegCompat.h"

#include <string>

namespace kestrava::encoder {

struct Orientation {
    std::string filters;     // libavfilter's chain that turns the picture ("" when upright)
    bool swapsAxes = false;  // a quarter turn: the displayed width is the stored height
    bool operator==(const Orientation&) const = default;
};

// The nearest of the eight right-angle orientations; upright for nullptr or a matrix that is no
// rotation or mirror (a zero row, a shear, unequal scales), as players show it.
Orientation OrientationOf(const int32_t* displayMatrix);

// The frame's own display matrix, or nullptr.
const int32_t* FrameDisplayMatrix(const AVFrame* frame);

}  // namespace kestrava::encoder
