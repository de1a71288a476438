#pragma once

// Opening the encoders with their settings and adding their streams to the output.

#include "encoder/AvSupport.h"
#include "encoder/EncoderSettings.h"
#include "encoder/OutputPlan.h"

#include <functional>

namespace kestrava::encoder {

// An open encoder and the output stream it feeds.
struct EncodedStream {
    CodecContextPtr encoder;
    AVStream* stream = nullptr;
    // Opens one more encoder with the same settings (audio only; empty for video).
    std::function<CodecContextPtr()> openAnother;
    // The converted window's length as far as known beforehand (microseconds, kNoLimit when
    // unknown), by which the audio's work is shared out.
    int64_t expectedMicros = INT64_MAX / 4;
};

// Throws EncoderError when the encoder refuses its settings.
EncodedStream AddVideoOutput(AVFormatContext* oc, const OutputPlan& plan, const VideoSettings& settings);
EncodedStream AddAudioOutput(AVFormatContext* oc, const OutputPlan& plan, const AudioSettings& settings);

}  // namespace kestrava::encoder
