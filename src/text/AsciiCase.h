#pragma once

#include <string>

// Letter case of the letters A to Z only; every other byte (UTF-8 included) stays as it is.
std::string UpperAscii(const std::string& text);
std::string LowerAscii(const std::string& text);
