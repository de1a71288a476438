/*
 * Writes and reads the encoders' status line. FormatStatus builds the line from a Progress. The
 * reading side splits the line on "=", with StatusIsAudioOnly choosing which piece holds the time.
 * StatusSeconds builds on StatusTimeField and the lenient number reader.
 */
#include "text/EncoderStatusLine.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "text/FileExtension.h"
#include "text/NumberText.h"
#include "text/SplitText.h"
#include "text/TrimBlanks.h"

namespace kestrava::status {

namespace {

// A time field whose whole-seconds part is exactly this text is treated as unknown.
constexpr const char* kUnknownTime = "10000000000";

}  // namespace

std::string FormatStatus(const Progress& p, bool withVideo) {
    char bitrate[32];
    // The bitrate is bytes × 8 / seconds / 1000: 250000 bytes over 10 s gives 200.0kbits/s. A time
    // of zero or below gives N/A.
    if (p.seconds > 0.0)
        std::snprintf(bitrate, sizeof bitrate, "%.1fkbits/s", p.bytes * 8.0 / p.seconds / 1000.0);
    else
        std::snprintf(bitrate, sizeof bitrate, "N/A");
    const double seconds = p.seconds < 0 ? 0.0 : p.seconds;
    char line[160];
    if (withVideo)
        std::snprintf(line, sizeof line, "frame=%lld q=%.1f size=%lldkB time=%.2f bitrate=%s",
                      static_cast<long long>(p.frames), p.quality, static_cast<long long>(p.bytes / 1024), seconds,
                      bitrate);
    else
        std::snprintf(line, sizeof line, "size=%lldkB time=%.2f bitrate=%s", static_cast<long long>(p.bytes / 1024),
                      seconds, bitrate);
    return line;
}

bool StatusIsAudioOnly(const std::string& codecText, const std::string& output) {
    const bool acodec = TrimBlanks(codecText).rfind("-acodec", 0) == 0;
    return acodec && FileExtension(output) != ".3gp";
}

std::optional<std::string> StatusTimeField(const std::string& status, bool audioOnly) {
    const std::vector<std::string> pieces = SplitText(status, '=');
    // "frame=5 q=2.0 size=1kB time=3.40 bitrate=N/A" splits into six pieces, and piece 4 is "3.40
    // bitrate". The audio-only "size=1kB time=3.40 bitrate=N/A" gives the same text as piece 2.
    const size_t needed = audioOnly ? 4 : 5;
    if (pieces.size() < needed) return std::nullopt;
    const std::string& field = pieces[audioOnly ? 2 : 4];
    const std::vector<std::string> parts = SplitText(field, '.');
    if (parts.empty() || parts[0] == kUnknownTime) return std::nullopt;
    return field;
}

std::optional<int> StatusSeconds(const std::string& status, bool audioOnly) {
    const std::optional<std::string> field = StatusTimeField(status, audioOnly);
    if (!field) return std::nullopt;
    const std::optional<double> seconds = ReadLenientNumber(SplitText(*field, '.')[0]);
    if (!seconds) return std::nullopt;
    // The value is clamped before the cast, because converting a double outside int's range, or
    // the lenient reader's infinity, is undefined.
    return static_cast<int>(std::clamp(*seconds, -2147483648.0, 2147483647.0));
}

}  // namespace kestrava::status
