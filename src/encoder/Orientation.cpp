#include "encoder/Orientation.h"

#include <cstdlib>

namespace kestrava::encoder {

Orientation OrientationOf(const int32_t* m) {
    if (!m)
        return {};
    const int64_t a = m[0], b = m[1], c = m[3], d = m[4];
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
