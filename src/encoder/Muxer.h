#pragma once

// Writing encoded packets into the output container, shared by the encoding threads.

#include "encoder/AvSupport.h"
#include "encoder/StatusLine.h"

#include <deque>
#include <functional>
#include <mutex>

namespace kestrava::encoder {

// Writes packets of all streams into the container (interleaved by libavformat) and keeps the
// numbers the status line shows.
class Muxer {
public:
    explicit Muxer(AVFormatContext* oc) : oc_(oc) {}

    // The time the status line shows is the pictures' alone: for video encoders that hold many
    // pictures back (HEVC, AV1), the sound written meanwhile would run seconds ahead of the work.
    void TimeByPictures() { timeByPictures_ = true; }

    // Sound that runs ahead of the picture waits in the muxer until the picture reaches it, so
    // that the file's sound ends where its picture does when a stop drops the pictures still
    // queued or held by the video encoder. For outputs whose picture is encoded.
    void HoldSoundToPicture() { holdSound_ = true; }
    void Write(AVPacket* packet, AVStream* stream, AVRational encoderBase, bool video);
    // A packet of a stream whose times say nothing of the progress (copied subtitles, read ahead
    // of the pictures and sound).
    void WriteAside(AVPacket* packet, AVStream* stream, AVRational packetBase);
    Progress Snapshot();
    void SetFinalBytes(int64_t bytes);
    // The picture's stream has ended: the sound held for it is written, after a stop only what
    // ends within one of its frames of the picture, and later sound is judged the same way.
    // Called by the video stage, and before the trailer in any case.
    void PictureEnded(bool stopped);

private:
    struct HeldSound {
        av::PacketPtr packet;
        double end = 0;    // seconds
        double frame = 0;  // the packet's own length, in seconds
    };
    bool PastPicture(const HeldSound& sound) const { return sound.end > videoEnd_ + sound.frame; }
    void WriteLocked(AVPacket* packet);
    void ReleaseHeldSound();

    std::mutex mutex_;
    AVFormatContext* oc_;
    Progress progress_;
    double videoEnd_ = 0;
    bool timeByPictures_ = false;
    bool holdSound_ = false;
    bool pictureEnded_ = false;
    bool cutAtPicture_ = false;
    std::deque<HeldSound> heldSound_;
};

// Called with each packet an encoder gives, before it is written (times in the encoder's base).
using PacketHook = std::function<void(AVPacket*)>;

// Sends one frame (nullptr: flush) and writes every packet the encoder gives back (SendFrame).
void EncodeFrame(AVCodecContext* encoder, const AVFrame* frame, AVPacket* packet, Muxer& muxer, AVStream* stream,
                 bool video, const PacketHook& hook = {});

}  // namespace kestrava::encoder
