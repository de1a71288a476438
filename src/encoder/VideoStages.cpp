#include "encoder/Deinterlacer.h"
#include "encoder/FrameSelector.h"
#include "encoder/PictureRepeater.h"
#include "encoder/Stages.h"
#include "encoder/VideoFilter.h"

#include <climits>

namespace kestrava::encoder {

SourcePicture SourcePictureOf(const AVStream* video) {
    SourcePicture picture;
    picture.orientation = OrientationOf(compat::StreamDisplayMatrix(video));
    const AVFieldOrder order = video->codecpar->field_order;
    picture.interlaced = order == AV_FIELD_TT || order == AV_FIELD_BB || order == AV_FIELD_TB || order == AV_FIELD_BT;
    return picture;
}

void SelectAndFilterVideo(const VideoSettings& settings, AVPixelFormat format, const SourcePicture& source,
                          int64_t lengthMicros, std::optional<Rational> grid, StageQueues& queues,
                          StageFlags& flags, const Failure& failure) {
    const Rational rate = settings.rate;
    const int64_t maxFrames = lengthMicros < kNoLimit
                                  ? av_rescale_rnd(lengthMicros, rate.num, int64_t(rate.den) * kMicros, AV_ROUND_UP)
                                  : INT64_MAX;
    FrameSelector selector(rate, maxFrames, grid);
    VideoFilter filter(settings.frame, settings.aspect, format, rate, source.orientation);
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

void EncodeVideo(const EncodedStream& video, StageQueues& queues, Muxer& muxer, const Failure& failure) {
    av::PacketPtr packet = MakePacket();
    TimedFrame item;
    int64_t n = 0;
    while (queues.videoFiltered.Pop(item)) {
        item.frame->pts = n++;
        item.frame->pict_type = AV_PICTURE_TYPE_NONE;
        EncodeFrame(video.encoder.get(), item.frame.get(), packet.get(), muxer, video.stream, true);
    }
    if (failure.Failed())
        return;
    EncodeFrame(video.encoder.get(), nullptr, packet.get(), muxer, video.stream, true);
}

}  // namespace kestrava::encoder
