#pragma once

// The encoders' settings as pure decisions from the command line, the output plan and the
// source's facts; Encoders.h applies them to libavcodec.

#include "encoder/EncoderOptions.h"
#include "encoder/OutputPlan.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrava::encoder {

// What the settings need to know of the source.
struct SourceFacts {
    int width = 0;                      // the video's coded size
    int height = 0;
    Rational sar{0, 1};                 // the video's sample aspect ratio, {0, 1} when unknown
    std::optional<Rational> frameRate;  // the video's frame rate when known
    int sampleRate = 0;                 // the audio's
    int channels = 0;
    Rational timeBase{0, 1};            // the video stream's
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;  // the video's
    // The video's colour description as the stream states it.
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    AVChromaLocation chromaLocation = AVCHROMA_LOC_UNSPECIFIED;
    AVChannelLayout layout{};           // the audio's, when its order is native (no allocation)
    int audioBits = 0;                  // the audio's bits per sample, 0 when unknown
    bool audioIsFloat = false;          // the audio's samples are floating point
};

// The colour description an output carries.
struct ColourDescription {
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_MPEG;
    AVChromaLocation chromaLocation = AVCHROMA_LOC_UNSPECIFIED;
};

// The encoders that take their rate control from -crf (or -b:v), their speed from -preset, and
// write the colour description into their stream: H.264, HEVC and AV1. For them the source's
// colour description and range are carried, and nothing the command line leaves out is set.
bool IsModernVideoEncoder(const AVCodec* codec);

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
    // Each picture keeps its own time (-fps_mode passthrough), in timeBase; rate is then the
    // source's rate, for the encoder's rate control only.
    bool keepTimes = false;
    Rational timeBase{0, 1};
    ColourDescription colour;           // range MPEG and nothing else for the older encoders
    std::vector<std::pair<std::string, std::string>> encoderOptions;  // crf, preset
    unsigned tag = 0;                   // -tag:v, 0: the plan's
};
VideoSettings ChooseVideoSettings(const EncoderOptions& options, const OutputPlan& plan, const SourceFacts& source);

struct AudioSettings {
    int sampleRate = 0;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    AVChannelLayout layout{};           // native order (no allocation to free)
    int kbps = 0;
    std::optional<int> profile;
    double gain = 1.0;                  // the volume, 1 for unchanged
    int bitsPerSample = 0;              // lossless encoders: the bits kept, 0 for the encoder's choice
};
AudioSettings ChooseAudioSettings(const EncoderOptions& options, const OutputPlan& plan, const SourceFacts& source);

}  // namespace kestrava::encoder
