#pragma once

// The one loop every encoder of a run goes through: a frame in, every packet it gives back out.

#include "encoder/AvSupport.h"

#include <functional>
#include <string>

namespace kestrava::encoder {

// Sends one frame (nullptr: the flush) and hands every packet the encoder then gives to `take`,
// which leaves the packet blank (written, its reference moved on, or unreferenced). An encoder's
// error throws EncoderError with `failed` as its message.
void SendFrame(AVCodecContext* encoder, const AVFrame* frame, AVPacket* packet, const std::string& failed,
               const std::function<void(AVPacket*)>& take);

}  // namespace kestrava::encoder
