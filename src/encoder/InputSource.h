#pragma once

// The input side: opening the source, choosing its streams, the converted window and the
// decoders.

#include "encoder/AvSupport.h"
#include "encoder/EncoderOptions.h"
#include "encoder/EncoderSettings.h"
#include "encoder/InputWatch.h"
#include "encoder/MediaTime.h"
#include "encoder/OutputPlan.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kestrava::encoder {

// The source file with its main video and audio streams (either may be missing, not both).
struct Source {
    std::unique_ptr<InputWatch> watch;  // the context's interrupt callback; outlives it
    av::InputFormatPtr context;
    AVStream* video = nullptr;
    AVStream* audio = nullptr;
};

// Opens a regular file (no folder, named pipe or device) and finds its main video (no cover
// pictures) and audio streams that this FFmpeg can decode; opening and reading the stream
// information together may take up to limit. Nothing when a stop was requested meanwhile.
// Throws EncoderError.
std::optional<Source> OpenSource(const std::string& path,
                                 std::chrono::milliseconds limit = InputWatch::kOpenLimit);

// The streams the command line's -map options name, in their order; without -map the main video
// and audio that OpenSource chose. "v" and "V" alike count the video streams that are no cover
// picture. Throws UsageError for a map that matches nothing and is not optional, or for more than
// one video stream; EncoderError for mapped audio or video this FFmpeg cannot decode.
struct MappedStreams {
    AVStream* video = nullptr;
    std::vector<AVStream*> audio;
    std::vector<AVStream*> subtitles;
};
MappedStreams MapStreams(const Source& source, const std::vector<StreamMap>& maps);

// The source's frame rate: the script's when given, else libavformat's guess between 1 and 240.
std::optional<Rational> SourceFrameRate(const Source& source, std::optional<Rational> scriptRate);

// The part of the source that is converted, in microseconds of the source's clock.
struct ConvertedWindow {
    int64_t zero = 0;            // the source's start time
    int64_t start = 0;           // -ss, from zero
    int64_t length = kNoLimit;   // -t (the video ends with its own last frame, whatever the container says)
    int64_t begin() const { return zero + start; }
};
// Throws UsageError when the start lies at or beyond the source's known end.
ConvertedWindow WindowOf(const Source& source, const EncoderOptions& options);
// How long the window is expected to last: its length where the source says it holds that much,
// else what the source says it holds from the window's start; nothing when neither is known. A
// guess from the container's header, fit only for planning the work.
std::optional<int64_t> ExpectedMicros(const Source& source, const ConvertedWindow& window);

// The streams that are converted with their decoders; every other stream is discarded.
struct Input {
    AVFormatContext* context = nullptr;
    InputWatch* watch = nullptr;
    AVStream* video = nullptr;
    AVStream* audio = nullptr;
    av::CodecContextPtr videoDecoder;
    av::CodecContextPtr audioDecoder;
};
// The streams the plan allows. Throws EncoderError when none is left.
Input ConvertedStreams(const Source& source, const OutputPlan& plan, const std::string& path);
// Discards the other streams and opens the decoders.
void OpenDecoders(Input& input);

// What the encoders' settings need to know of the converted streams.
SourceFacts FactsOf(const Input& input, std::optional<Rational> frameRate);

}  // namespace kestrava::encoder
