#include "encoder/Deinterlacer.h"
#include "encoder/FrameSelector.h"
#include "encoder/PictureRepeater.h"
#include "encoder/Stages.h"
#include "encoder/VideoFilter.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <map>

namespace kestrava::encoder {

SourcePicture SourcePictureOf(const AVStream* video) {
    SourcePicture picture;
    picture.orientation = OrientationOf(compat::StreamDisplayMatrix(video));
    const AVFieldOrder order = video->codecpar->field_order;
    picture.interlaced = order == AV_FIELD_TT || order == AV_FIELD_BB || order == AV_FIELD_TB || order == AV_FIELD_BT;
    return picture;
}

namespace {

// After a stop the video encoder gives what it holds for this long at most, then the pictures it
// still holds are dropped: the run must end, trailer written, within the 2 s before the stop turns
// into a kill, and an HEVC or AV1 encoder holding dozens of pictures back at a few pictures a
// second would take longer. What it gave plays: packets come in decoding order.
constexpr std::chrono::milliseconds kStopFlushBudget{700};

void FlushAfterStop(const EncodedStream& video, AVPacket* packet, Muxer& muxer, const PacketHook& hook) {
    const auto deadline = std::chrono::steady_clock::now() + kStopFlushBudget;
    AVCodecContext* e = video.encoder.get();
    if (avcodec_send_frame(e, nullptr) < 0)
        return;
    while (std::chrono::steady_clock::now() < deadline) {
        const int r = avcodec_receive_packet(e, packet);
        if (r < 0)
            return;  // flushed, or failing: what was written stays
        if (hook)
            hook(packet);
        muxer.Write(packet, video.stream, e->time_base, true);
        av_packet_unref(packet);
    }
}

// Each picture keeps its own time: the picture shown at the window's start begins the output,
// every later one follows at its time (one that does not come after the one before is dropped),
// and the last lasts what it lasted in the source, up to the window's end. Times and durations
// go to the encoder in its time base (the frame's pts and TimedFrame::duration).
void FilterKeepingTimes(const VideoSettings& settings, AVPixelFormat format, const SourcePicture& source,
                        int64_t lengthMicros, StageQueues& queues, StageFlags& flags, const Failure& failure) {
    const AVRational base{settings.timeBase.num, settings.timeBase.den};
    VideoFilter filter(settings.frame, settings.aspect, format, settings.rate, source.orientation,
                       settings.timeBase, settings.colour.range == AVCOL_RANGE_JPEG);
    const auto toEncoder = [&](AVFrame* filtered) {
        TimedFrame item;
        item.frame = MakeFrame();
        av_frame_move_ref(item.frame.get(), filtered);
        queues.videoFiltered.Push(std::move(item));
    };
    const int64_t end = lengthMicros < kNoLimit ? av_rescale_q(lengthMicros, kMicrosBase, base) : INT64_MAX;
    TimedFrame held;           // the latest picture, sent when the next one shows where it ends
    int64_t heldPts = 0;
    bool heldBefore = false;   // it ends before the window: it begins the output only if nothing else does
    int64_t lastPts = -1;
    bool done = false;
    const auto send = [&](int64_t until) {
        held.frame->pts = heldPts;
        held.frame->pict_type = AV_PICTURE_TYPE_NONE;
        compat::SetFrameDuration(held.frame.get(), std::max<int64_t>(1, std::min(until, end) - heldPts));
        lastPts = heldPts;
        filter.Push(held.frame.get(), toEncoder);
        held = TimedFrame{};
    };
    const auto offer = [&](TimedFrame&& item) {
        if (done)
            return;
        const int64_t stop = item.time + std::max<int64_t>(item.duration, 1);
        if (stop <= 0) {
            held = std::move(item);
            heldPts = 0;
            heldBefore = true;
            return;
        }
        if (item.time >= lengthMicros) {
            done = true;
            flags.videoDone = true;
            return;
        }
        const int64_t pts = std::max<int64_t>(0, av_rescale_q(item.time, kMicrosBase, base));
        if (pts <= lastPts)
            return;  // no later than the picture before: dropped
        if (held.frame) {
            if (pts > heldPts)
                send(pts);
            else if (!heldBefore)
                return;
            else
                held = TimedFrame{};  // this one begins at the window's start itself
        }
        held = std::move(item);
        heldPts = pts;
        heldBefore = false;
        held.duration = av_rescale_q(stop, kMicrosBase, base) - pts;
    };
    Deinterlacer deinterlacer(source.interlaced);
    TimedFrame item;
    while (queues.videoDecoded.Pop(item)) {
        if (done)
            continue;  // past the end: let the decoder run out
        deinterlacer.Push(std::move(item), offer);
    }
    if (Ending(failure))
        return;
    deinterlacer.Flush(offer);
    if (held.frame && !heldBefore)
        send(heldPts + std::max<int64_t>(held.duration, 1));
    filter.Flush(toEncoder);
    flags.videoDone = true;
    queues.videoFiltered.Close();
}

}  // namespace

void SelectAndFilterVideo(const VideoSettings& settings, AVPixelFormat format, const SourcePicture& source,
                          int64_t lengthMicros, std::optional<Rational> grid, StageQueues& queues,
                          StageFlags& flags, const Failure& failure) {
    if (settings.keepTimes) {
        FilterKeepingTimes(settings, format, source, lengthMicros, queues, flags, failure);
        return;
    }
    const Rational rate = settings.rate;
    const int64_t maxFrames = lengthMicros < kNoLimit
                                  ? av_rescale_rnd(lengthMicros, rate.num, int64_t(rate.den) * kMicros, AV_ROUND_UP)
                                  : INT64_MAX;
    FrameSelector selector(rate, maxFrames, grid);
    VideoFilter filter(settings.frame, settings.aspect, format, rate, source.orientation, {0, 1},
                       settings.colour.range == AVCOL_RANGE_JPEG);
    PictureRepeater repeater(filter);  // a repeated picture is scaled once
    av::FramePtr slot = MakeFrame();
    const auto toEncoder = [&](AVFrame* filtered) {
        TimedFrame item;
        item.frame = MakeFrame();
        av_frame_move_ref(item.frame.get(), filtered);
        queues.videoFiltered.Push(std::move(item));
    };
    const auto emit = [&](AVFrame* picture, int64_t n) {
        Check(av_frame_ref(slot.get(), picture), "the video filter failed");
        slot->pts = n;
        slot->pict_type = AV_PICTURE_TYPE_NONE;
        repeater.Push(slot.get(), toEncoder);
        av_frame_unref(slot.get());
    };
    Deinterlacer deinterlacer(source.interlaced);
    const auto offer = [&](TimedFrame&& whole) {
        if (selector.Done())
            return;
        selector.Offer(std::move(whole), emit);
        if (selector.Done())
            flags.videoDone = true;
    };
    TimedFrame item;
    while (queues.videoDecoded.Pop(item)) {
        if (selector.Done())
            continue;  // past the end: let the decoder run out
        deinterlacer.Push(std::move(item), offer);
    }
    if (Ending(failure))
        return;
    deinterlacer.Flush(offer);
    selector.Finish(emit);
    filter.Flush(toEncoder);
    flags.videoDone = true;
    queues.videoFiltered.Close();
}

void EncodeVideo(const EncodedStream& video, bool keepTimes, StageQueues& queues, Muxer& muxer,
                 const Failure& failure) {
    av::PacketPtr packet = MakePacket();
    TimedFrame item;
    int64_t n = 0;
    // Pictures keeping their times: each packet lasts what its picture lasts (the encoders give
    // packets no duration of their own).
    std::map<int64_t, int64_t> durations;
    const PacketHook lasting = [&](AVPacket* p) {
        const auto found = durations.find(p->pts);
        if (found == durations.end())
            return;
        p->duration = found->second;
        durations.erase(found);
    };
    const PacketHook hook = keepTimes ? lasting : PacketHook{};
    while (queues.videoFiltered.Pop(item)) {
        if (keepTimes)
            durations[item.frame->pts] = std::max<int64_t>(compat::FrameDuration(item.frame.get()), 1);
        else
            item.frame->pts = n++;
        item.frame->pict_type = AV_PICTURE_TYPE_NONE;
        EncodeFrame(video.encoder.get(), item.frame.get(), packet.get(), muxer, video.stream, true, hook);
    }
    if (failure.Failed())
        return;
    if (StopRequested()) {
        FlushAfterStop(video, packet.get(), muxer, hook);
        muxer.PictureEnded(true);
        return;
    }
    EncodeFrame(video.encoder.get(), nullptr, packet.get(), muxer, video.stream, true, hook);
    muxer.PictureEnded(false);
}

}  // namespace kestrava::encoder
