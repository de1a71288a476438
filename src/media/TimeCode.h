#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The text helpers the time codes are read with (SplitText, TextToNumber, StrToIntStrict).
#include "storage/NumberReading.h"
#include "text/SplitText.h"

// Time codes (hh:mm:ss, at least two hour digits, whole seconds) and the small text helpers that
// produce and read them. Stateless.


// Decimal text of value / divisor (integer division), left-filled with "0" to at least `digits`
// characters; never cut. Throws std::invalid_argument for a zero divisor.
std::string PadNumber(int digits, std::int64_t divisor, std::int64_t value);

// Whole seconds as hh:mm:ss; hours grow past two digits, any negative value gives "00:00:00".
std::string SecondsToTimeCode(std::int64_t seconds);

// The preview clock: "%2.2d:%2.2d:%2.2d" of s div 3600, (s mod 3600) div 60, s mod 60.
std::string ClockText(std::int64_t seconds);

// The readers of a time code, each taking it apart at ":".

// Splits at ":"; with exactly three pieces stores h * 3600 + m * 60 + s (each piece read with
// StrToIntStrict) and returns true. Otherwise returns false and leaves `seconds` untouched.
// A piece that is no integer throws ConvertError.
bool ReadTimeCode(const std::string& text, std::int64_t& seconds);

// A cell that must hold a time code: exactly three strict integer pieces, any hour width.
// Throws ConvertError "'<text>' is not a valid time code" for another number of pieces, and
// the error of StrToIntStrict for a piece that is no integer.
std::int64_t ReadCellTimeCode(const std::string& text);

// The lenient reader: with three pieces or more, the first three read through TextToNumber and
// cut to whole numbers toward zero; fewer pieces leave `seconds` untouched. Stray characters
// are dropped; only a kept text that is no number throws (see TextToNumber).
void ReadLenientTimeCode(const std::string& text, std::int64_t& seconds);

// How far a text typed into a time cell is from a whole time code: hours of two to six digits,
// minutes and seconds of two digits below 60, nothing else. Unfinished: it can still become
// one by typing on (the empty text included).
enum class TimeCodeEntry { Whole, Unfinished, Invalid };
TimeCodeEntry CheckTimeCodeEntry(const std::string& text);

// Whether `text` is a whole time code as the cell editors hand it back (CheckTimeCodeEntry).
// On success `code` holds it written the standard way (hours with leading zeros cut to two
// digits).
bool ReadEditedTimeCode(const std::string& text, std::string& code);
