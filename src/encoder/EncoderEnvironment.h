#pragma once

// What favc and ravc take from their environment. The program's entry reads it once and hands it
// to the run (TranscodeJob), so that the transcoding library itself reads no variable.

#include <functional>
#include <optional>

namespace kestrava::encoder {

struct EncoderEnvironment {
    // KESTRAVA_AAC_INSTANCES: how many encoder instances AAC (and MP3 where it can be shared) is
    // encoded on, instead of the count the processors give; a value that is no whole number from
    // 1 to kMaxAudioInstances is no count and leaves the processors' choice.
    std::optional<int> audioInstances;
    // KESTRAVA_ENCODER_DEBUG set and not empty: the run says how it encodes on standard output
    // ("audio encoder instances: N", and where N > 1 "audio chunks: F frames first, then C"). Off
    // by default, because Kestrava reads that output.
    bool debug = false;
};

// `lookup` gives a variable's value, or null where it is not set (std::getenv does).
EncoderEnvironment ReadEncoderEnvironment(const std::function<const char*(const char*)>& lookup);

}  // namespace kestrava::encoder
