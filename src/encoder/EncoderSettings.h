#pragma once

// The encoders' settings as pure decisions from the command line, the output plan and the
// source's facts; Encoders.h applies them to libavcodec.

#include "encoder/EncoderOptions.h"
#include "encoder/OutputPlan.h"

#include <optional>

namespace kestrava::encoder {

// What the settings need to know of the source.
struct SourceFacts {
    int width = 0;                      // the video's coded size
    int height = 0;
    Rational sar{0, 1};                 // the video's sample aspect ratio, {0, 1} when unknown
    std::optional<Rational> frameRate;  // the video's frame rate when known
    int sampleRate = 0;                 // the audio's
    int channels = 0;
};

struct VideoSettings {
    FrameSize frame;
    Rational rate;
    Rational aspect;                    // the output frame's display aspect
    Rational sar;                       // the output's sample aspect ratio that shows aspect
    int kbps = 0;
    AVPixelFormat pixelFormat = AV_PIX_FMT_YUV420P;
    int threads = 1;                    // 0: libavcodec's choice
    std::optional<int> gop;             // unset: the encoder's default
    std::optional<int> maxBFrames;
    std::optional<int64_t> bitRateTolerance;
    std::optional<int> profile;
    std::optional<int> level;
    int64_t maxRate = 0;                // bits per second, 0: none
    int64_t minRate = 0;
    int bufferBits = 0;
};
VideoSettings ChooseVideoSettings(const EncoderOptions& options, const OutputPlan& plan, const SourceFacts& source);

struct AudioSettings {
    int sampleRate = 0;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    AVChannelLayout layout{};           // native order (no allocation to free)
    int kbps = 0;
    std::optional<int> profile;
    double gain = 1.0;                  // the volume, 1 for unchanged
};
AudioSettings ChooseAudioSettings(const EncoderOptions& options, const OutputPlan& plan, const SourceFacts& source);

}  // namespace kestrava::encoder
