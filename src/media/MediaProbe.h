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
};
