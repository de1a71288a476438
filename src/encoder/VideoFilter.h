#pragma once

// The video filter: the picture scaled into the output frame (letterbox or pillarbox), its
// aspect and the encoder's pixel format. The graph is rebuilt when the source's frames change.

#include "encoder/EncoderOptions.h"
#include "encoder/FilterGraph.h"
#include "encoder/OutputPlan.h"

namespace kestrava::encoder {

// The filters after the source: scale to the box, pad to the frame when the box is smaller,
// the output's sample aspect ratio and pixel format.
std::string VideoFilterDescription(const PictureBox& box, FrameSize frame, AVPixelFormat format);

class VideoFilter {
public:
    VideoFilter(FrameSize frame, Rational aspect, AVPixelFormat format, Rational rate)
        : frame_(frame), aspect_(aspect), format_(format), rate_(rate) {}

    // Filters one frame (pts already set in 1/rate units); every output goes to sink.
    void Push(AVFrame* input, const FilterGraph::Sink& sink);
    void Flush(const FilterGraph::Sink& sink) { graph_.Flush(sink); }

private:
    void Configure(const AVFrame* input);

    FrameSize frame_;
    Rational aspect_;
    AVPixelFormat format_;
    Rational rate_;
    FilterGraph graph_{"video"};
    int width_ = 0, height_ = 0, inputFormat_ = -1;
    AVRational sar_{0, 1};
};

}  // namespace kestrava::encoder
