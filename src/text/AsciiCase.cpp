/*
 * Changes only the bytes 'a' to 'z' or 'A' to 'Z', by the fixed ASCII offset. UTF-8 multibyte
 * bytes are all 0x80 or above, so they pass unchanged.
 */
#include "text/AsciiCase.h"

std::string UpperAscii(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string LowerAscii(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}
