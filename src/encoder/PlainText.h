#pragma once

#include <string>

namespace kestrava::encoder {

// Trimming and lower-casing of option values, targets and script lines: the window's own rules
// (src/text), so that both sides of the command line read it alike.

// The text without its leading and trailing blanks (the space and the control codes below it).
std::string Trim(const std::string& s);

// The text with each letter A-Z lower-cased.
std::string Lower(std::string s);

}  // namespace kestrava::encoder
