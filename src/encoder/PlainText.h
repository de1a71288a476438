#pragma once

#include <string>

namespace kestrava::encoder {

// Trimming and lower-casing of option values, targets and script lines (byte-wise, "C" locale classes).

// The text without its leading and trailing white space.
std::string Trim(const std::string& s);

// The text with each letter lower-cased.
std::string Lower(std::string s);

}  // namespace kestrava::encoder
