#pragma once

// The "-vf" and "-af" texts favc takes, in the ffmpeg program's own spelling, so that a command
// line can be run through the ffmpeg program as it stands. Only the filters the output types
// need are taken: for video a "scale" that fits the picture into a box and a "format" that lists
// the pixel formats to choose from; for audio a "volume". Quoting follows libavfilter's rules:
// filters are separated by ",", options by ":", and '...' or a backslash protects either.

#include "encoder/EncoderOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrava::encoder {

// The size the rule gives a picture of inWidth x inHeight, as libavfilter's scale computes it
// (expressions truncated to whole pixels, 0 for the input's side). Throws UsageError for an
// expression that cannot be evaluated or a size out of range.
FrameSize ApplyScaleRule(const ScaleRule& rule, int inWidth, int inHeight);

struct VideoFilterOption {
    std::optional<ScaleRule> scale;
    std::vector<std::string> pixelFormats;  // format=a|b: the one nearest the source is taken
};
// Throws UsageError for anything else than the filters above.
VideoFilterOption ParseVideoFilterOption(const std::string& text);

// "volume=1.5" (or volume=volume=1.5): the volume in percent. Throws UsageError otherwise.
double ParseAudioFilterOption(const std::string& text);

}  // namespace kestrava::encoder
