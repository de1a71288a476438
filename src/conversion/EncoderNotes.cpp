/*
 * Splits encoder output into lines, keeps the last damage note for each stream and the last gap
 * note, and judges from their numbers whether a source lost too much. Take carries an unfinished
 * line across calls, TakeLine parses each whole line with sscanf, Text joins the kept lines, and
 * LossFailure compares the losses with kMostLost. A note read again overwrites the stored one
 * instead of adding to it.
 */
#include "conversion/EncoderNotes.h"

#include <cstdio>
#include <cstring>

namespace {

// A line longer than this is no note; what is held of an unfinished line stays this short.
constexpr std::size_t kLongestLine = 256;

std::string OneDecimal(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

}  // namespace

void TEncoderNotes::Take(const std::string& text) {
    std::size_t begin = 0;
    // Both \r and \n end a line, so a \r\n pair yields an empty line, which TakeLine ignores.
    for (std::size_t end; (end = text.find_first_of("\r\n", begin)) != std::string::npos; begin = end + 1) {
        partial_ += text.substr(begin, end - begin);
        TakeLine(partial_);
        partial_.clear();
    }
    partial_ += text.substr(begin);
    // Keeps the held piece bounded when the output never ends a line.
    if (partial_.size() > kLongestLine) partial_.erase(0, partial_.size() - kLongestLine);
}

void TEncoderNotes::TakeLine(const std::string& line) {
    if (line.empty() || line.size() > kLongestLine) return;
    int count = 0, of = 0, used = 0;
    char stream[8] = "";
    double gaps = 0, seconds = 0;
    // The plural form is tried first and the singular second, because %*[s] needs at least one s.
    // %n records how many characters matched, so a line with trailing text is rejected.
    if (std::sscanf(line.c_str(), "%d damaged %7s packet%*[s] skipped (of %d)%n", &count, stream, &of, &used) == 3 ||
        std::sscanf(line.c_str(), "%d damaged %7s packet skipped (of %d)%n", &count, stream, &of, &used) == 3) {
        const int index = std::strcmp(stream, "video") == 0 ? 1 : std::strcmp(stream, "audio") == 0 ? 0 : -1;
        if (index < 0 || used != static_cast<int>(line.size())) return;
        damaged_[index] = count;
        packets_[index] = of;
        // Video (index 1) stores its line in lines_[0] and audio (index 0) in lines_[1], the order
        // lines_ keeps.
        lines_[1 - index] = line;
    } else if (std::sscanf(line.c_str(), "%d gap%*[s] in the audio filled with %lf s of silence (of %lf s)%n", &count,
                           &gaps, &seconds, &used) == 3 ||
               std::sscanf(line.c_str(), "%d gap in the audio filled with %lf s of silence (of %lf s)%n", &count,
                           &gaps, &seconds, &used) == 3) {
        if (used != static_cast<int>(line.size())) return;
        gapSeconds_ = gaps;
        audioSeconds_ = seconds;
        lines_[2] = line;
    }
}

std::string TEncoderNotes::Text() const {
    std::string text;
    for (const std::string& line : lines_)
        if (!line.empty()) text += (text.empty() ? "" : "; ") + line;
    return text;
}

std::string TEncoderNotes::LossFailure() const {
    const char* streams[] = {"audio", "video"};
    for (int i = 0; i < 2; ++i)
        if (packets_[i] > 0 && damaged_[i] > kMostLost * packets_[i])
            return std::string("the source's ") + streams[i] + " could not be decoded: " +
                   std::to_string(damaged_[i]) + " of " + std::to_string(packets_[i]) + " packets";
    if (audioSeconds_ > 0 && gapSeconds_ > kMostLost * audioSeconds_)
        return "the source's audio is missing " + OneDecimal(gapSeconds_) + " s of " + OneDecimal(audioSeconds_) +
               " s";
    return {};
}
