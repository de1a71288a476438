#pragma once

#include <string>
#include <string_view>

// Whether a byte is blank: the space and every control code below it (tab, CR, LF among them).
inline bool IsBlankByte(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The text without its leading and trailing blank bytes.
std::string TrimBlanks(std::string_view text);
