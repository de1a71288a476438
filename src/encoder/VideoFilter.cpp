/*
 * Builds the text of the video filter chain and keeps one filter graph in step with the frames
 * pushed into it. Push takes each frame's display matrix, or the stream's when the frame has none,
 * and strips the matrix from the frame. It calls Configure whenever the size, pixel format, sample
 * aspect ratio or orientation differ from the last frame's, so the graph is rebuilt before that
 * frame enters it. Configure records those values, fits the picture box into the output frame and
 * builds the graph from buffer arguments plus VideoFilterDescription's chain.
 */
#include "encoder/VideoFilter.h"

#include <cstdio>

namespace kestrava::encoder {

std::string VideoFilterDescription(const PictureBox& box, FrameSize frame, AVPixelFormat format,
                                   const Orientation& orientation, bool fullRange) {
    // With swapsAxes the scale targets the box's sides swapped, because the quarter turn in
    // orientation.filters that follows swaps them back; a 608x1080 box is scaled to 1080x608
    // first.
    char scale[96];
    std::snprintf(scale, sizeof scale, "scale=%d:%d:flags=bicubic%s,", orientation.swapsAxes ? box.height : box.width,
                  orientation.swapsAxes ? box.width : box.height, fullRange ? ":in_range=full:out_range=full" : "");
    std::string description = scale;
    if (!orientation.filters.empty())
        description += orientation.filters + ",";
    const char* formatName = av_get_pix_fmt_name(format);
    char rest[256];
    // When the box fills the frame no pad is added; otherwise the box is placed at x,y on a black
    // frame, with the sample aspect set to 1 before the pad and to the output's after it.
    if (box.width == frame.width && box.height == frame.height)
        std::snprintf(rest, sizeof rest, "setsar=%d/%d,format=%s", box.sar.num, box.sar.den, formatName);
    else
        std::snprintf(rest, sizeof rest, "setsar=1,pad=%d:%d:%d:%d:black,setsar=%d/%d,format=%s", frame.width,
                      frame.height, box.x, box.y, box.sar.num, box.sar.den, formatName);
    return description + rest;
}

void VideoFilter::Push(AVFrame* input, const FilterGraph::Sink& sink) {
    const int32_t* matrix = FrameDisplayMatrix(input);
    const Orientation orientation = matrix ? OrientationOf(matrix) : streamOrientation_;
    if (matrix)
        av_frame_remove_side_data(input, AV_FRAME_DATA_DISPLAYMATRIX);  // the output is upright
    // An unbuilt graph, or any change in these frame properties, rebuilds the graph before this
    // frame is pushed.
    if (!graph_.Built() || input->width != width_ || input->height != height_ || input->format != inputFormat_ ||
        av_cmp_q(input->sample_aspect_ratio, sar_) != 0 || !(orientation == orientation_))
        Configure(input, orientation);
    graph_.Push(input, sink);
}

void VideoFilter::Configure(const AVFrame* input, const Orientation& orientation) {
    width_ = input->width;
    height_ = input->height;
    inputFormat_ = input->format;
    sar_ = input->sample_aspect_ratio;
    orientation_ = orientation;
    // The box of the picture as displayed: a quarter turn swaps its sides and its pixels' shape.
    const PictureBox box = orientation.swapsAxes
                               ? FitPicture(height_, width_, {sar_.den, sar_.num}, frame_, aspect_)
                               : FitPicture(width_, height_, {sar_.num, sar_.den}, frame_, aspect_);
    char args[256];
    // A sample aspect side of 0 or below, such as the unknown 0/1, is given to the buffer as 1.
    std::snprintf(args, sizeof args,
                  "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d:frame_rate=%d/%d", width_,
                  height_, inputFormat_, timeBase_.num, timeBase_.den, sar_.num > 0 ? sar_.num : 1,
                  sar_.den > 0 ? sar_.den : 1, rate_.num, rate_.den);
    graph_.Build(args, VideoFilterDescription(box, frame_, format_, orientation, fullRange_));
}

}  // namespace kestrava::encoder
