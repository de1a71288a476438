#include "encoder/Orientation.h"

#include <cmath>
#include <cstdlib>

namespace kestrava::encoder {
namespace {

// How far the normalised determinant may be from 1 for rounding in the 16.16 entries.
constexpr double kRotationTolerance = 1e-3;

// A rotation or a mirror, possibly scaled alike on both axes: its determinant, divided by the
// mean squared length of its rows, is +1 or -1. That holds only when the rows are perpendicular
// and of one length; anything else (a zero row, a shear, unequal scales) describes no real
// turn, and players show such a picture as it is stored.
bool IsRotationOrMirror(int64_t a, int64_t b, int64_t c, int64_t d) {
    const double x = a / 65536.0, y = b / 65536.0, z = c / 65536.0, w = d / 65536.0;
    const double meanSquare = (x * x + y * y + z * z + w * w) / 2;
    if (!(meanSquare > 0))
        return false;
    return std::fabs(std::fabs(x * w - y * z) / meanSquare - 1) <= kRotationTolerance;
}

}  // namespace

Orientation OrientationOf(const int32_t* m) {
    if (!m)
        return {};
    const int64_t a = m[0], b = m[1], c = m[3], d = m[4];
    if (!IsRotationOrMirror(a, b, c, d))
        return {};
    if (std::llabs(a) + std::llabs(d) >= std::llabs(b) + std::llabs(c)) {
        // x' = a x, y' = d y: mirrored on either axis or not at all.
        if (a == 0 || d == 0)
            return {};
        if (a < 0 && d < 0)
            return {"hflip,vflip", false};
        if (a < 0)
            return {"hflip", false};
        if (d < 0)
            return {"vflip", false};
        return {};
    }
    // x' = c y, y' = b x: a quarter turn, mirrored or not.
    if (b > 0 && c < 0)
        return {"transpose=dir=clock", true};
    if (b < 0 && c > 0)
        return {"transpose=dir=cclock", true};
    if (b > 0 && c > 0)
        return {"transpose=dir=cclock_flip", true};
    return {"transpose=dir=clock_flip", true};
}

const int32_t* FrameDisplayMatrix(const AVFrame* frame) {
    const AVFrameSideData* sd = av_frame_get_side_data(frame, AV_FRAME_DATA_DISPLAYMATRIX);
    return sd && sd->size >= 9 * sizeof(int32_t) ? reinterpret_cast<const int32_t*>(sd->data) : nullptr;
}

}  // namespace kestrava::encoder
