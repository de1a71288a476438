#pragma once

#include <cstdint>
#include <string>

// Reads a media file's duration. src/platform implements it on libavformat; tests use a fake.
class IMediaProbe {
public:
    virtual ~IMediaProbe() = default;
    // Milliseconds, cut; 0 when the file cannot be opened or tells no duration. Never throws.
    // A readable clip shorter than a second gives its milliseconds, not 0.
    virtual std::int64_t GetMediaMilliseconds(const std::string& name) = 0;
    // Whole seconds, cut; 0 when the file cannot be opened, tells no duration, or is shorter
    // than a second. Never throws.
    std::int64_t GetMediaDuration(const std::string& name) { return GetMediaMilliseconds(name) / 1000; }
    // The milliseconds as above and, from the same reading of the file, what it holds in a few
    // words: container, video size and codec, audio codec and channels, the number of audio
    // tracks when more than one ("MP4 · 1920x1080 H.264 · AAC 2.0"). A probe that cannot tell
    // leaves `summary` empty. Never throws.
    virtual std::int64_t ReadMedia(const std::string& name, std::string& summary) {
        summary.clear();
        return GetMediaMilliseconds(name);
    }
};
