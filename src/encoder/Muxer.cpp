#include "encoder/Muxer.h"

#include "encoder/EncodeLoop.h"

#include <algorithm>

namespace kestrava::encoder {
namespace {

// The video encoder's quantiser of this packet, or -1 when it does not say.
double PacketQuality(const AVPacket* packet) {
    size_t size = 0;
    const uint8_t* stats = av_packet_get_side_data(packet, AV_PKT_DATA_QUALITY_STATS, &size);
    if (!stats || size < 4)
        return -1;
    const uint32_t lambda =
        uint32_t(stats[0]) | uint32_t(stats[1]) << 8 | uint32_t(stats[2]) << 16 | uint32_t(stats[3]) << 24;
    const double q = double(lambda) / FF_QP2LAMBDA;
    return q <= 255 ? q : -1;  // a flushed encoder's last packets may carry no real quantiser
}

}  // namespace

void Muxer::Write(AVPacket* packet, AVStream* stream, AVRational encoderBase, bool video) {
    if (video && packet->duration <= 0)
        packet->duration = 1;  // constant rate: one frame of the encoder's 1/rate time base
    av_packet_rescale_ts(packet, encoderBase, stream->time_base);
    packet->stream_index = stream->index;
    const int64_t endTs = (packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts) + packet->duration;
    const double end = endTs * av_q2d(stream->time_base);
    const double quality = video ? PacketQuality(packet) : -1;
    std::lock_guard lock(mutex_);
    if (video) {
        videoEnd_ = std::max(videoEnd_, end);
        ++progress_.frames;
        if (quality >= 0)
            progress_.quality = quality;
    }
    if (video || !timeByPictures_)
        progress_.seconds = std::max(progress_.seconds, end);
    if (!video && holdSound_) {
        HeldSound sound{nullptr, end, packet->duration * av_q2d(stream->time_base)};
        if (cutAtPicture_ && PastPicture(sound)) {
            av_packet_unref(packet);
            return;
        }
        if (!pictureEnded_ && PastPicture(sound)) {
            sound.packet = MakePacket();
            av_packet_move_ref(sound.packet.get(), packet);
            heldSound_.push_back(std::move(sound));
            return;
        }
    }
    WriteLocked(packet);
    if (video)
        ReleaseHeldSound();
}

void Muxer::WriteLocked(AVPacket* packet) {
    Check(av_interleaved_write_frame(oc_, packet), "cannot write the output file");
    if (oc_->pb)
        progress_.bytes = std::max<int64_t>(progress_.bytes, avio_tell(oc_->pb));
}

void Muxer::ReleaseHeldSound() {
    for (auto it = heldSound_.begin(); it != heldSound_.end();) {
        if (!pictureEnded_ && PastPicture(*it)) {
            ++it;
            continue;
        }
        if (!cutAtPicture_ || !PastPicture(*it))
            WriteLocked(it->packet.get());
        it = heldSound_.erase(it);
    }
}

void Muxer::PictureEnded(bool stopped) {
    std::lock_guard lock(mutex_);
    if (pictureEnded_)
        return;
    pictureEnded_ = true;
    cutAtPicture_ = stopped;
    ReleaseHeldSound();
}

void Muxer::WriteAside(AVPacket* packet, AVStream* stream, AVRational packetBase) {
    av_packet_rescale_ts(packet, packetBase, stream->time_base);
    packet->stream_index = stream->index;
    std::lock_guard lock(mutex_);
    Check(av_interleaved_write_frame(oc_, packet), "cannot write the output file");
}

Progress Muxer::Snapshot() {
    std::lock_guard lock(mutex_);
    return progress_;
}

void Muxer::SetFinalBytes(int64_t bytes) {
    std::lock_guard lock(mutex_);
    progress_.bytes = bytes;
}

void EncodeFrame(AVCodecContext* encoder, const AVFrame* frame, AVPacket* packet, Muxer& muxer, AVStream* stream,
                 bool video, const PacketHook& hook) {
    SendFrame(encoder, frame, packet, video ? "the video encoder failed" : "the audio encoder failed",
              [&](AVPacket* given) {
                  if (hook)
                      hook(given);
                  muxer.Write(given, stream, encoder->time_base, video);
                  av_packet_unref(given);
              });
}

}  // namespace kestrava::encoder
