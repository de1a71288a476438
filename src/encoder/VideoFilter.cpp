#include "encoder/VideoFilter.h"

#include <cstdio>

namespace kestrava::encoder {

std::string VideoFilterDescription(const PictureBox& box, FrameSize frame, AVPixelFormat format) {
    const char* formatName = av_get_pix_fmt_name(format);
    char description[512];
    if (box.width == frame.width && box.height == frame.height)
        std::snprintf(description, sizeof description, "scale=%d:%d:flags=bicubic,setsar=%d/%d,format=%s", box.width,
                      box.height, box.sar.num, box.sar.den, formatName);
    else
        std::snprintf(description, sizeof description,
                      "scale=%d:%d:flags=bicubic,setsar=1,pad=%d:%d:%d:%d:black,setsar=%d/%d,format=%s", box.width,
                      box.height, frame.width, frame.height, box.x, box.y, box.sar.num, box.sar.den, formatName);
    return description;
}

void VideoFilter::Push(AVFrame* input, const FilterGraph::Sink& sink) {
    if (!graph_.Built() || input->width != width_ || input->height != height_ || input->format != inputFormat_ ||
        av_cmp_q(input->sample_aspect_ratio, sar_) != 0)
        Configure(input);
    graph_.Push(input, sink);
}

void VideoFilter::Configure(const AVFrame* input) {
    width_ = input->width;
    height_ = input->height;
    inputFormat_ = input->format;
    sar_ = input->sample_aspect_ratio;
    const PictureBox box = FitPicture(width_, height_, {sar_.num, sar_.den}, frame_, aspect_);
    char args[256];
    std::snprintf(args, sizeof args,
                  "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d:frame_rate=%d/%d", width_,
                  height_, inputFormat_, rate_.den, rate_.num, sar_.num > 0 ? sar_.num : 1,
                  sar_.den > 0 ? sar_.den : 1, rate_.num, rate_.den);
    graph_.Build(args, VideoFilterDescription(box, frame_, format_));
}

}  // namespace kestrava::encoder
