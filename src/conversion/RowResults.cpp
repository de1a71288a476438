#include "conversion/RowResults.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int RowPercent(double encoded, double length) {
    int percent = 0;
    if (length > 0 && encoded > 0) percent = static_cast<int>(std::floor(std::min(encoded * 100 / length, 100.0)));
    return std::clamp(percent, 0, 99);
}

TRowOutcome ConvertingOutcome(double encoded, double length) {
    return TRowOutcome{"Converting " + std::to_string(RowPercent(encoded, length)) + " %", {}, {}};
}

TRowOutcome ConvertedOutcome(const std::string& outputFile, const std::string& note) {
    if (note.empty()) return TRowOutcome{"Converted \u2192 " + BaseName(outputFile), outputFile, outputFile};
    return TRowOutcome{"Converted: " + note.substr(0, note.find('\n')), outputFile + "\n" + note, outputFile};
}

TRowOutcome FailedOutcome(const std::string& reason) {
    const std::size_t end = reason.find('\n');
    return TRowOutcome{"Failed: " + reason.substr(0, end), reason, {}};
}

TRowOutcome StoppedOutcome(const std::string& outputFile, bool outputExists, double seconds) {
    if (!outputExists) return TRowOutcome{"Stopped (no output)", {}, {}};
    return TRowOutcome{"Stopped (partial, plays to " + PlayTimeText(seconds) + ")", outputFile, {}};
}

TRowOutcome SkippedOutcome(const std::string& outputFile) {
    return TRowOutcome{"Skipped: already converted", outputFile, {}};
}

TRowOutcome NotConvertedOutcome() { return TRowOutcome{"Not converted", {}, {}}; }

std::string PlayTimeText(double seconds) {
    const long whole = seconds > 0 ? static_cast<long>(seconds) : 0;
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    }
    return text;
}
