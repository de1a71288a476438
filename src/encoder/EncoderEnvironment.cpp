/*
 * Builds the run's encoder settings from a lookup function it is given, keeping an audio instance
 * count only when the value is a whole number in range.
 */
#include "encoder/EncoderEnvironment.h"

#include "encoder/ParallelAudioEncoder.h"

#include <cerrno>
#include <cstdlib>

namespace kestrava::encoder {

EncoderEnvironment ReadEncoderEnvironment(const std::function<const char*(const char*)>& lookup) {
    EncoderEnvironment environment;
    if (const char* count = lookup("KESTRAVA_AAC_INSTANCES"); count && *count) {
        char* end = nullptr;
        errno = 0;
        const long chosen = std::strtol(count, &end, 10);
        // The errno test catches overflow and the end test catches trailing text, so "4x", "0",
        // "-2" and values above kMaxAudioInstances leave the count unset.
        if (errno == 0 && *end == '\0' && chosen >= 1 && chosen <= kMaxAudioInstances)
            environment.audioInstances = static_cast<int>(chosen);
    }
    const char* debug = lookup("KESTRAVA_ENCODER_DEBUG");
    environment.debug = debug && *debug;
    return environment;
}

}  // namespace kestrava::encoder
