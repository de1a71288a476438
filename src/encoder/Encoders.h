#pragma once

// Opening the encoders with their settings and adding their streams to the output.

#include "encoder/AvSupport.h"
#include "encoder/EncoderSettings.h"
#include "encoder/OutputPlan.h"

#include <functional>

namespace kestrava::encoder {

// An open encoder and the output stream it feeds.
struct EncodedStream {
    av::CodecContextPtr encoder;
    AVStream* stream = nullptr;
    // Opens one more encoder with the same settings (audio only; empty for video).
    std::function<av::CodecContextPtr()> openAnother;
};

// Throws EncoderError when the encoder refuses its settings.
EncodedStream AddVideoOutput(AVFormatContext* oc, const OutputPlan& plan, const VideoSettings& settings);
EncodedStream AddAudioOutput(AVFormatContext* oc, const OutputPlan& plan, const AudioSettings& settings);

}  // namespace kestrava::encoder
