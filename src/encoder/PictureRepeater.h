#pragma once

// Output frames that repeat one source picture (a slow source at a faster output rate): the
// picture goes through the video filter, whose scaling is the costly part, once, and each repeat
// sends that filtered frame again.

#include "encoder/AvSupport.h"
#include "encoder/FilterGraph.h"
#include "encoder/VideoFilter.h"

namespace kestrava::encoder {

class PictureRepeater {
public:
    explicit PictureRepeater(VideoFilter& filter) : filter_(filter) {}

    // Filters the picture (pts already its output frame number) into sink; when it is the picture
    // filtered last (the same decoded buffer) and that gave exactly one frame, sends that frame
    // again with the picture's pts instead.
    void Push(AVFrame* picture, const FilterGraph::Sink& sink);

private:
    VideoFilter& filter_;
    av::FramePtr source_ = MakeFrame();    // a reference to the picture filtered last
    av::FramePtr filtered_ = MakeFrame();  // its one filtered frame; empty when it gave none or several
};

}  // namespace kestrava::encoder
