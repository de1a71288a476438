/*
 * Converts between seconds and hh:mm:ss text for the cells, the playback clock and the cell
 * editor. SecondsToTimeCode and ClockText write codes. ReadTimeCode demands exactly three
 * colon-separated pieces, ReadCellTimeCode turns its refusal into ConvertError, and
 * ReadLenientTimeCode reads looser cells. CheckTimeCodeEntry judges text typed so far, and
 * ReadEditedTimeCode accepts only a whole entry and rewrites it through SecondsToTimeCode.
 */
#include "media/TimeCode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "storage/Errors.h"

// Pads the quotient with leading zeros up to `digits` and keeps a longer quotient whole, so digits
// 2, divisor 60 and value 125 give "02".
std::string PadNumber(int digits, std::int64_t divisor, std::int64_t value) {
    if (divisor == 0) throw std::invalid_argument("PadNumber: divisor is zero");
    std::string text = std::to_string(value / divisor);
    if (static_cast<int>(text.size()) < digits) {
        text.insert(0, static_cast<std::string::size_type>(digits) - text.size(), '0');
    }
    return text;
}

std::string SecondsToTimeCode(std::int64_t seconds) {
    // Worked in whole seconds rather than milliseconds, which gives the same text without the
    // overflow of seconds * 1000 for huge values.
    std::string text;
    std::int64_t rest = seconds;
    // Example: 3725 writes "01:" and leaves 125, then "02:" leaving 5, then "05", giving
    // "01:02:05"; 100 hours print as "100", and a negative count falls through every branch to
    // "00:00:00".
    if (rest < 3600) {
        text = "00:";
    } else {
        text = PadNumber(2, 1, rest / 3600) + ":";
        rest %= 3600;
    }
    if (rest < 60) {
        text += "00:";
    } else {
        text += PadNumber(2, 60, rest) + ":";
        rest %= 60;
    }
    if (rest < 1) {
        text += "00";
    } else {
        text += PadNumber(2, 1, rest);
    }
    return text;
}

std::string ClockText(std::int64_t seconds) {
    char buffer[64];
    // Each field has at least two digits and the hours are not limited, so 360000 seconds shows as
    // "100:00:00".
    std::snprintf(buffer, sizeof buffer, "%2.2lld:%2.2lld:%2.2lld",
                  static_cast<long long>(seconds / 3600),
                  static_cast<long long>((seconds % 3600) / 60),
                  static_cast<long long>(seconds % 60));
    return buffer;
}

bool ReadTimeCode(const std::string& text, std::int64_t& seconds) {
    const auto pieces = SplitText(text, ':');
    // Any count of pieces but three returns false and leaves `seconds` untouched, which
    // GetCutLength relies on to keep the previous row's value.
    if (pieces.size() != 3) return false;
    const std::int64_t hours = StrToIntStrict(pieces[0]);
    const std::int64_t minutes = StrToIntStrict(pieces[1]);
    const std::int64_t secs = StrToIntStrict(pieces[2]);
    seconds = hours * 3600 + minutes * 60 + secs;
    return true;
}

std::int64_t ReadCellTimeCode(const std::string& text) {
    std::int64_t seconds = 0;
    if (!ReadTimeCode(text, seconds)) {
        throw ConvertError("'" + text + "' is not a valid time code");
    }
    return seconds;
}

namespace {

// The whole part of a double, toward zero, kept within the 64-bit range (NaN gives 0).
std::int64_t CutToInteger(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kLimit = 9.0e18;
    // Clamping before the cast keeps huge or infinite values within range of the 64-bit
    // conversion.
    return static_cast<std::int64_t>(std::trunc(std::clamp(value, -kLimit, kLimit)));
}

}  // namespace

void ReadLenientTimeCode(const std::string& text, std::int64_t& seconds) {
    const auto pieces = SplitText(text, ':');
    // Fewer than three pieces leave `seconds` as it was; pieces after the third are ignored, so
    // "00:02:07:99" reads 127.
    if (pieces.size() < 3) return;
    seconds = CutToInteger(TextToNumber(pieces[0])) * 3600 +
              CutToInteger(TextToNumber(pieces[1])) * 60 + CutToInteger(TextToNumber(pieces[2]));
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsTensOfSixty(char c) { return c >= '0' && c <= '5'; }
bool IsColon(char c) { return c == ':'; }

}  // namespace

// Hours take two to six digits, then minutes and seconds each as a digit 0-5 followed by a digit.
// A valid prefix, including empty text, gives Unfinished, and a wrong character gives Invalid:
// "12:3" is Unfinished, "12:7" and "1:" are Invalid, and a seventh hour digit is Invalid because a
// colon was due there.
TimeCodeEntry CheckTimeCodeEntry(const std::string& text) {
    // Hours up to six digits keep every code within the seconds a cell can count.
    constexpr std::size_t kMinHourDigits = 2, kMaxHourDigits = 6;
    const std::size_t size = text.size();
    std::size_t at = 0;
    while (at < size && at < kMaxHourDigits && IsDigit(text[at])) ++at;
    if (at == size) return TimeCodeEntry::Unfinished;
    if (at < kMinHourDigits || !IsColon(text[at])) return TimeCodeEntry::Invalid;
    ++at;
    // Minutes, a colon, seconds.
    for (bool (*fits)(char) : {IsTensOfSixty, IsDigit, IsColon, IsTensOfSixty, IsDigit}) {
        if (at == size) return TimeCodeEntry::Unfinished;
        if (!fits(text[at])) return TimeCodeEntry::Invalid;
        ++at;
    }
    // Any character after the seconds makes the entry Invalid.
    return at == size ? TimeCodeEntry::Whole : TimeCodeEntry::Invalid;
}

// `code` is written only on success and in canonical form, so "0001:02:03" becomes "01:02:03".
bool ReadEditedTimeCode(const std::string& text, std::string& code) {
    if (CheckTimeCodeEntry(text) != TimeCodeEntry::Whole) return false;
    std::int64_t seconds = 0;
    if (!ReadTimeCode(text, seconds)) return false;
    code = SecondsToTimeCode(seconds);
    return true;
}
