/*
 * Two byte checks for names. IsUtf8 walks the text one sequence at a time, judging each lead byte
 * and the bytes after it. Base64 encodes any bytes in three-byte groups, with "=" padding.
 */
#include "text/ExactBytes.h"

bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned int low = 0x80, high = 0xBF;  // the range of the byte after the lead
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // no overlong forms
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails, for example "\xE2\x82" alone.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            // Only the second byte has the narrowed range; the later ones are plain continuation
            // bytes, 0x80 to 0xBF.
            if (k == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

std::string Base64(std::string_view text) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((text.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= text.size(); i += 3) {
        const unsigned int group = static_cast<unsigned char>(text[i]) << 16 |
                                   static_cast<unsigned char>(text[i + 1]) << 8 |
                                   static_cast<unsigned char>(text[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += kDigits[(group >> shift) & 63];
    }
    // When one or two bytes are left, "M" gives "TQ==" and "Ma" gives "TWE=".
    const std::size_t left = text.size() - i;
    if (left > 0) {
        unsigned int group = static_cast<unsigned char>(text[i]) << 16;
        if (left == 2) group |= static_cast<unsigned char>(text[i + 1]) << 8;
        out += kDigits[(group >> 18) & 63];
        out += kDigits[(group >> 12) & 63];
        out += left == 2 ? kDigits[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}
