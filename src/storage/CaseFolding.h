#pragma once

#include <string>
#include <string_view>

// Unicode simple case folding (the one-to-one mappings, statuses C and S of the Unicode
// character database's case folding): every script with case, Latin, Greek, Cyrillic,
// Armenian, Georgian, Cherokee, Glagolitic, Deseret and the others, as of Unicode 14.
// A code point without a folding is returned as it is.
char32_t SimpleCaseFold(char32_t c);

// `text` read as UTF-8 with every well-formed character folded by SimpleCaseFold and written
// back as UTF-8; bytes that form no well-formed character are kept as they are.
std::string FoldCase(std::string_view text);
