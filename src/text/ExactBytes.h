#pragma once

#include <string>
#include <string_view>

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool IsUtf8(std::string_view text);

// The bytes of `text` in base64 (RFC 4648, with padding), so that a name no UTF-8 text can hold
// travels whole in a text format.
std::string Base64(std::string_view text);
