#include "text/NumberText.h"

#include <charconv>
#include <limits>

#include "text/TrimBlanks.h"

namespace {

// An optional sign followed by digits with at most one "." (the only shapes the lenient reader
// keeps). At least one digit is needed.
std::optional<double> ConvertKept(const std::string& kept) {
    std::string::size_type pos = 0;
    bool negative = false;
    if (pos < kept.size() && (kept[pos] == '+' || kept[pos] == '-')) {
        negative = kept[pos] == '-';
        ++pos;
    }
    const std::string body = kept.substr(pos);
    if (body.find_first_of("0123456789") == std::string::npos) return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(body.data(), body.data() + body.size(), value,
                                        std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range) {
        value = std::numeric_limits<double>::infinity();
    } else if (result.ec != std::errc() || result.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace

std::optional<int> ReadStrictInteger(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;  // from_chars takes "-" but not "+"
    int value = 0;
    const auto result = std::from_chars(first, last, value, 10);
    if (first == last || (first != text.data() && *first == '-') || result.ec != std::errc() ||
        result.ptr != last)
        return std::nullopt;
    return value;
}

namespace {

// The kept text, and how many characters were kept before the signs after the first went.
std::string Keep(const std::string& text, std::size_t& keptCount) {
    std::string kept;
    bool dot = false, plus = false, minus = false;
    for (char c : TrimBlanks(text)) {
        if (c >= '0' && c <= '9') {
            kept += c;
        } else if (c == '.') {
            if (!dot) kept += c;
            dot = true;
        } else if (c == '+') {
            if (!plus) kept += c;
            plus = true;
        } else if (c == '-') {
            if (!minus) kept += c;
            minus = true;
        }
    }
    keptCount = kept.size();
    if (kept.size() < 2) return kept;
    std::string cleaned(1, kept[0]);
    for (std::string::size_type i = 1; i < kept.size(); ++i)
        if (kept[i] != '+' && kept[i] != '-') cleaned += kept[i];
    return cleaned;
}

}  // namespace

std::string LenientNumberText(const std::string& text) {
    std::size_t keptCount = 0;
    return Keep(text, keptCount);
}

std::optional<double> ReadLenientNumber(const std::string& text) {
    std::size_t keptCount = 0;
    const std::string kept = Keep(text, keptCount);
    // A lone sign is 0; a sign that was followed by another is no number.
    if (keptCount < 2 && (kept.empty() || kept == "-" || kept == "+")) return 0.0;
    return ConvertKept(kept);
}
