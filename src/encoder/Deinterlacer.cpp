/*
 * Runs frames through a bwdif graph once deinterlacing is active and rebuilds the graph whenever
 * the size, pixel format or aspect ratio changes. Each frame's time and duration are queued as it
 * enters and popped in order as frames come out, so one-in, one-out output keeps the input's
 * timing. Flush must follow the last Push to get the graph's held frame.
 */
#include "encoder/Deinterlacer.h"

#include <cstdio>

namespace kestrava::encoder {

void Deinterlacer::Push(TimedFrame&& item, const Out& out) {
    AVFrame* frame = item.frame.get();
    // Once a flagged frame is seen, active_ stays true for every later frame.
    if (!active_ && compat::IsInterlaced(frame))
        active_ = true;
    if (!active_) {
        out(std::move(item));
        return;
    }
    // The graph is built on the first active frame and rebuilt on any change of picture format.
    if (!graph_.Built() || frame->width != width_ || frame->height != height_ || frame->format != format_ ||
        av_cmp_q(frame->sample_aspect_ratio, sar_) != 0)
        Configure(frame, out);
    // The pts is in microseconds, matching the graph's time_base of 1/kMicros set in Configure.
    frame->pts = item.time;
    held_.emplace_back(item.time, item.duration);
    graph_.Push(frame, [&](AVFrame* whole) { Emit(whole, out); });
}

void Deinterlacer::Flush(const Out& out) {
    graph_.Flush([&](AVFrame* whole) { Emit(whole, out); });
}

// A new graph for a new picture format; the old one gives up its last frame first.
void Deinterlacer::Configure(const AVFrame* frame, const Out& out) {
    // The old graph is flushed before held_ is cleared, so its last frames still take their queued
    // times.
    Flush(out);
    held_.clear();
    width_ = frame->width;
    height_ = frame->height;
    format_ = frame->format;
    sar_ = frame->sample_aspect_ratio;
    char args[256];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=%d/%d", width_, height_,
                  format_, static_cast<int>(kMicros), sar_.num > 0 ? sar_.num : 1, sar_.den > 0 ? sar_.den : 1);
    // A stream whose field order says interlaced deinterlaces every frame; otherwise only flagged
    // frames are treated.
    graph_.Build(args, everyFrame_ ? "bwdif=mode=send_frame:parity=auto:deint=all"
                                   : "bwdif=mode=send_frame:parity=auto:deint=interlaced");
}

void Deinterlacer::Emit(AVFrame* whole, const Out& out) {
    TimedFrame item;
    if (!held_.empty()) {
        std::tie(item.time, item.duration) = held_.front();
        held_.pop_front();
    } else {
        // With no queued entry, the graph's microsecond pts is used and the duration stays unset.
        item.time = whole->pts;
    }
    item.frame = MakeFrame();
    av_frame_move_ref(item.frame.get(), whole);
    out(std::move(item));
}

}  // namespace kestrava::encoder
