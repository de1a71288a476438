/*
 * Writes and reads encoder status lines. FormatStatus builds a line from a progress record, and
 * StatusIsAudioOnly picks the shorter audio-only layout. StatusTimeField and StatusSeconds split a
 * line on '=' to read the time back, so the reader's field index must match that same layout
 * choice.
 */
#include "conversion/EncoderStatusLine.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "media/TimeCode.h"
#include "storage/Errors.h"

namespace kestrava::status {

namespace {

constexpr const char* kUnknownTime = "10000000000";

// Takes the extension of the last path part only, dot included; a dot in a folder name is ignored.
std::string Extension(const std::string& output) {
    const auto slash = output.rfind('/');
    const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace

std::string FormatStatus(const Progress& p, bool withVideo) {
    char bitrate[32];
    // 1,000,000 bytes over 10 s gives 800.0kbits/s; zero or negative seconds give N/A.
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
    size_t first = 0;
    while (first < codecText.size() && static_cast<unsigned char>(codecText[first]) <= ' ') ++first;
    const bool acodec = codecText.compare(first, 7, "-acodec") == 0;
    // Audio-only needs -acodec as the first option, and a .3gp output still counts as video.
    return acodec && Extension(output) != ".3gp";
}

std::optional<std::string> StatusTimeField(const std::string& status, bool audioOnly) {
    const std::vector<std::string> pieces = SplitText(status, '=');
    const size_t needed = audioOnly ? 4 : 5;
    if (pieces.size() < needed) return std::nullopt;
    // Split on '=', the audio-only line's time piece is index 2, and the video line's is index 4,
    // after frame and q. The piece also carries the next key, e.g. "4.00 bitrate".
    const std::string& field = pieces[audioOnly ? 2 : 4];
    const std::vector<std::string> parts = SplitText(field, '.');
    if (parts.empty() || parts[0] == kUnknownTime) return std::nullopt;
    return field;
}

std::optional<int> StatusSeconds(const std::string& status, bool audioOnly) {
    const std::optional<std::string> field = StatusTimeField(status, audioOnly);
    if (!field) return std::nullopt;
    double seconds = 0;
    try {
        seconds = TextToNumber(SplitText(*field, '.')[0]);
    } catch (const ConvertError&) {
        return std::nullopt;
    }
    // The value is clamped to the int range before the cast so it cannot overflow.
    return static_cast<int>(std::clamp(seconds, -2147483648.0, 2147483647.0));
}

}  // namespace kestrava::status
