/*
 * Writes encoded packets to the output under one mutex and keeps the progress figures. When one
 * stream runs ahead of the other, its packets are held: video past the sound's end waits in
 * heldPictures_, sound past the picture's end waits in heldSound_. Each Write on one stream
 * releases what the other's new end allows. PictureEnded and SoundEnded then either let everything
 * held go, or, when the stream was stopped, drop what lies past its end and set cut_, so Snapshot
 * reports only what was written.
 */
#include "encoder/Muxer.h"

#include "encoder/EncodeLoop.h"

#include <algorithm>

namespace kestrava::encoder {
namespace {

// The video encoder's quantiser of this packet, or -1 when it does not say.
double PacketQuality(const AVPacket* packet) {
    // The first four bytes of the quality stats side data hold the quality in lambda units, least
    // significant byte first.
    size_t size = 0;
    const uint8_t* stats = av_packet_get_side_data(packet, AV_PKT_DATA_QUALITY_STATS, &size);
    if (!stats || size < 4)
        return -1;
    const uint32_t lambda =
        uint32_t(stats[0]) | uint32_t(stats[1]) << 8 | uint32_t(stats[2]) << 16 | uint32_t(stats[3]) << 24;
    // Dividing by FF_QP2LAMBDA turns lambda into a quantiser.
    const double q = double(lambda) / FF_QP2LAMBDA;
    return q <= 255 ? q : -1;  // a flushed encoder's last packets may carry no real quantiser
}

}  // namespace

void Muxer::Write(AVPacket* packet, AVStream* stream, AVRational encoderBase, bool video) {
    // Set before the rescale, so a missing duration becomes one frame in the output's time base
    // too.
    if (video && packet->duration <= 0)
        packet->duration = 1;  // constant rate: one frame of the encoder's 1/rate time base
    av_packet_rescale_ts(packet, encoderBase, stream->time_base);
    packet->stream_index = stream->index;
    // The packet's end in the stream's time base: presentation time where known, else decode time,
    // plus duration.
    const int64_t endTs = (packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts) + packet->duration;
    const double end = endTs * av_q2d(stream->time_base);
    const double frame = packet->duration * av_q2d(stream->time_base);
    const double quality = video ? PacketQuality(packet) : -1;
    std::lock_guard lock(mutex_);
    if (video) {
        videoEnd_ = std::max(videoEnd_, end);
        ++progress_.frames;
        if (quality >= 0)
            progress_.quality = quality;
    }
    // With timeByPictures_ set, only video moves the progress seconds on.
    if (video || !timeByPictures_)
        progress_.seconds = std::max(progress_.seconds, end);
    // Only the stream at soundIndex_ counts as the sound; other audio streams do not move
    // soundEnd_.
    if (!video && stream->index == soundIndex_)
        soundEnd_ = std::max(soundEnd_, end);
    if (video) {
        // HoldPicture returns true when it kept or dropped the packet; otherwise it is written at
        // once.
        if (!HoldPicture(packet, end, frame))
            WriteLocked(packet, end, true);
        // The picture's end moved on, whether this picture waits or not.
        ReleaseHeldSound();
        return;
    }
    bool held = false;
    if (holdSound_) {
        HeldPacket sound{nullptr, end, frame};
        // After a stopped picture, sound past its end is dropped rather than written.
        if (cutAtPicture_ && PastPicture(sound)) {
            cut_ = true;
            av_packet_unref(packet);
            return;
        }
        // Behind sound that already waits, in its order.
        if (!pictureEnded_ && (!heldSound_.empty() || PastPicture(sound))) {
            sound.packet = MakePacket();
            av_packet_move_ref(sound.packet.get(), packet);
            heldSound_.push_back(std::move(sound));
            held = true;
        }
    }
    // Sound not held goes out now; held sound is written later by ReleaseHeldSound.
    if (!held)
        WriteLocked(packet, end, false);
    // The sound's end moved on, so pictures waiting for it may now go.
    if (stream->index == soundIndex_)
        ReleaseHeldPictures();
}

bool Muxer::HoldPicture(AVPacket* packet, double end, double frame) {
    // Without a sound stream no picture waits.
    if (soundIndex_ < 0)
        return false;
    HeldPacket picture{nullptr, end, frame};
    if (cutAtSound_ && (droppingPictures_ || PastSound(picture))) {
        // Decode order: once one picture is past the sound's end, every later one goes too (a
        // picture kept after a dropped one could refer to it).
        cut_ = true;
        droppingPictures_ = true;
        // Write already counted this frame; a dropped frame is taken off again.
        --progress_.frames;
        av_packet_unref(packet);
        return true;
    }
    // A picture is held only while sound is still coming and either earlier pictures wait (to keep
    // their order) or it lies past the sound.
    if (soundEnded_ || (heldPictures_.empty() && !PastSound(picture)))
        return false;
    picture.packet = MakePacket();
    av_packet_move_ref(picture.packet.get(), packet);
    heldPictureBytes_ += picture.packet->size;
    heldPictures_.push_back(std::move(picture));
    // A sound far behind (or gone quiet without ending) holds no more than the bound.
    while (!heldPictures_.empty() &&
           (heldPictures_.back().end - heldPictures_.front().end > kMostHeldPictureSeconds ||
            heldPictureBytes_ > kMostHeldPictureBytes)) {
        // Held pictures above the bound go out oldest first, even if still past the sound.
        HeldPacket& oldest = heldPictures_.front();
        heldPictureBytes_ -= oldest.packet->size;
        WriteLocked(oldest.packet.get(), oldest.end, true);
        heldPictures_.pop_front();
    }
    return true;
}

void Muxer::WriteLocked(AVPacket* packet, double end, bool video) {
    // av_interleaved_write_frame takes the packet's data; a failure throws through Check.
    Check(av_interleaved_write_frame(oc_, packet), "cannot write the output file");
    // writtenEnd_ counts only packets actually written, which Snapshot reports once anything was
    // cut.
    if (video || !timeByPictures_)
        writtenEnd_ = std::max(writtenEnd_, end);
    if (oc_->pb)
        progress_.bytes = std::max<int64_t>(progress_.bytes, avio_tell(oc_->pb));
}

void Muxer::ReleaseHeldSound() {
    // In order, up to the first sound still past the picture.
    for (auto it = heldSound_.begin(); it != heldSound_.end();) {
        // Stops at the first sound past the picture while the picture goes on, keeping the sound
        // in order.
        if (!pictureEnded_ && PastPicture(*it))
            return;
        // After a stopped picture, held sound past its end is dropped instead of written.
        if (!cutAtPicture_ || !PastPicture(*it))
            WriteLocked(it->packet.get(), it->end, false);
        else
            cut_ = true;
        it = heldSound_.erase(it);
    }
}

void Muxer::ReleaseHeldPictures() {
    // In decode order, up to the first picture still past the sound.
    while (!heldPictures_.empty()) {
        HeldPacket& picture = heldPictures_.front();
        if (PastSound(picture)) {
            // The sound may still reach this picture, so it and all after it keep waiting.
            if (!soundEnded_)
                return;
            // The sound stopped short: this picture and every later one are dropped and taken off
            // the frame count.
            if (cutAtSound_) {
                cut_ = true;
                droppingPictures_ = true;
                progress_.frames -= int64_t(heldPictures_.size());
                heldPictures_.clear();
                heldPictureBytes_ = 0;
                return;
            }
        }
        heldPictureBytes_ -= picture.packet->size;
        WriteLocked(picture.packet.get(), picture.end, true);
        heldPictures_.pop_front();
    }
}

void Muxer::PictureEnded(bool stopped) {
    std::lock_guard lock(mutex_);
    // Only the first call has effect.
    if (pictureEnded_)
        return;
    pictureEnded_ = true;
    // Held sound past the picture is cut only when the picture was stopped.
    cutAtPicture_ = stopped;
    ReleaseHeldSound();
}

void Muxer::SoundEnded(bool stopped, double decodedTo) {
    std::lock_guard lock(mutex_);
    if (soundEnded_)
        return;
    soundEnded_ = true;
    // Pictures are cut only when the sound was stopped, a sound stream exists, some sound was
    // written, and the decoded sound reaches to within kSoundBesidePictureSeconds of the video's
    // end.
    cutAtSound_ = stopped && soundIndex_ >= 0 && soundEnd_ > 0 && decodedTo + kSoundBesidePictureSeconds >= videoEnd_;
    ReleaseHeldPictures();
}

void Muxer::WriteAside(AVPacket* packet, AVStream* stream, AVRational packetBase) {
    // Goes straight to the output, with no holding and no progress counted.
    av_packet_rescale_ts(packet, packetBase, stream->time_base);
    packet->stream_index = stream->index;
    std::lock_guard lock(mutex_);
    Check(av_interleaved_write_frame(oc_, packet), "cannot write the output file");
}

Progress Muxer::Snapshot() {
    std::lock_guard lock(mutex_);
    Progress progress = progress_;
    // After a cut, the furthest end seen may belong to dropped packets; the end written is
    // reported instead.
    if (cut_)
        progress.seconds = writtenEnd_;
    return progress;
}

void Muxer::SetFinalBytes(int64_t bytes) {
    std::lock_guard lock(mutex_);
    // Replaces the byte count read from the output's position.
    progress_.bytes = bytes;
}

void EncodeFrame(AVCodecContext* encoder, const AVFrame* frame, AVPacket* packet, Muxer& muxer, AVStream* stream,
                 bool video, const PacketHook& hook) {
    // The hook sees each packet before Write rescales it, in the encoder's time base.
    SendFrame(encoder, frame, packet, video ? "the video encoder failed" : "the audio encoder failed",
              [&](AVPacket* given) {
                  if (hook)
                      hook(given);
                  muxer.Write(given, stream, encoder->time_base, video);
                  // Write may have moved or written the packet's data already; the unref leaves
                  // the packet empty for SendFrame to reuse.
                  av_packet_unref(given);
              });
}

}  // namespace kestrava::encoder
