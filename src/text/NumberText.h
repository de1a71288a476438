#pragma once

#include <optional>
#include <string>

// Numbers read from text, without exceptions: nothing when the text is no number.

// A decimal integer with an optional sign and nothing else, within int's range.
std::optional<int> ReadStrictInteger(const std::string& text);

// The lenient reader: keeps digits and the first ".", "+" and "-", drops everything else, keeps
// a sign only in front. "-", "+" and "" give 0; nothing when the kept text is still no number
// (a lone ".", "+."). Too large a number gives infinity.
std::optional<double> ReadLenientNumber(const std::string& text);
// What the lenient reader keeps of `text` and reads as the number.
std::string LenientNumberText(const std::string& text);
