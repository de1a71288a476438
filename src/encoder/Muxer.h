#pragma once

// Writing encoded packets into the output container, shared by the encoding threads.

#include "encoder/AvSupport.h"
#include "encoder/StatusLine.h"

#include <functional>
#include <mutex>
#include <optional>

namespace kestrava::encoder {

// Writes packets of all streams into the container (interleaved by libavformat) and keeps the
// numbers the status line shows.
class Muxer {
public:
    explicit Muxer(AVFormatContext* oc) : oc_(oc) {}

    // The time the status line shows is the pictures' alone: for video encoders that hold many
    // pictures back (HEVC, AV1), the sound written meanwhile would run seconds ahead of the work.
    void TimeByPictures() { timeByPictures_ = true; }

    void Write(AVPacket* packet, AVStream* stream, AVRational encoderBase, bool video);
    // A packet of a stream whose times say nothing of the progress (copied subtitles, read ahead
    // of the pictures and sound).
    void WriteAside(AVPacket* packet, AVStream* stream, AVRational packetBase);
    Progress Snapshot();
    // The end of the video written so far, in seconds (0 before the first picture); empty when
    // the output has no video stream.
    std::optional<double> VideoEnd();
    void SetFinalBytes(int64_t bytes);

private:
    std::mutex mutex_;
    AVFormatContext* oc_;
    Progress progress_;
    double videoEnd_ = 0;
    bool timeByPictures_ = false;
};

// Called with each packet an encoder gives, before it is written (times in the encoder's base).
using PacketHook = std::function<void(AVPacket*)>;

// Sends one frame (nullptr: flush) and writes every packet the encoder gives back (SendFrame).
void EncodeFrame(AVCodecContext* encoder, const AVFrame* frame, AVPacket* packet, Muxer& muxer, AVStream* stream,
                 bool video, const PacketHook& hook = {});

}  // namespace kestrava::encoder
