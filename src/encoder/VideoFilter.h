#pragma once

// The video filter: the picture turned as it is displayed, scaled into the output frame
// (letterbox or pillarbox), its aspect and the encoder's pixel format. The graph is rebuilt when
// the source's frames change.

#include "encoder/EncoderOptions.h"
#include "encoder/FilterGraph.h"
#include "encoder/Orientation.h"
#include "encoder/OutputPlan.h"

namespace kestrava::encoder {

// The filters after the source: scale to the box (turned as displayed after scaling, when it is
// cheapest), pad to the frame when the box is smaller, the output's sample aspect ratio and
// pixel format.
// fullRange: the picture's full range is kept as it is (else it becomes the limited range).
std::string VideoFilterDescription(const PictureBox& box, FrameSize frame, AVPixelFormat format,
                                   const Orientation& orientation, bool fullRange = false);

class VideoFilter {
public:
    // streamOrientation: the stream's display matrix, for frames that carry none of their own.
    // timeBase: of the pushed frames' pts ({0, 1}: 1/rate).
    VideoFilter(FrameSize frame, Rational aspect, AVPixelFormat format, Rational rate, Orientation streamOrientation,
                Rational timeBase = {0, 1}, bool fullRange = false)
        : frame_(frame), aspect_(aspect), format_(format), rate_(rate),
          timeBase_(timeBase.num > 0 ? timeBase : Rational{rate.den, rate.num}), fullRange_(fullRange),
          streamOrientation_(std::move(streamOrientation)) {}

    // Filters one frame (pts already set in 1/rate units; its display matrix is taken off, the
    // output is upright); every output goes to sink.
    void Push(AVFrame* input, const FilterGraph::Sink& sink);
    void Flush(const FilterGraph::Sink& sink) { graph_.Flush(sink); }

private:
    void Configure(const AVFrame* input, const Orientation& orientation);

    FrameSize frame_;
    Rational aspect_;
    AVPixelFormat format_;
    Rational rate_;
    Rational timeBase_;
    bool fullRange_;
    Orientation streamOrientation_;
    Orientation orientation_;
    FilterGraph graph_{"video"};
    int width_ = 0, height_ = 0, inputFormat_ = -1;
    AVRational sar_{0, 1};
};

}  // namespace kestrava::encoder
