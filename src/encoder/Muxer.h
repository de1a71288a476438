#pragma once

// Writing encoded packets into the output container, shared by the encoding threads.

#include "encoder/AvSupport.h"
#include "encoder/StatusLine.h"

#include <mutex>
#include <optional>

namespace kestrava::encoder {

// Writes packets of all streams into the container (interleaved by libavformat) and keeps the
// numbers the status line shows.
class Muxer {
public:
    explicit Muxer(AVFormatContext* oc) : oc_(oc) {}

    void Write(AVPacket* packet, AVStream* stream, AVRational encoderBase, bool video);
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
};

// Sends one frame (nullptr: flush) and writes every packet the encoder gives back (SendFrame).
void EncodeFrame(AVCodecContext* encoder, const AVFrame* frame, AVPacket* packet, Muxer& muxer, AVStream* stream,
                 bool video);

}  // namespace kestrava::encoder
