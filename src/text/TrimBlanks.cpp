/*
 * Walks in from both ends while IsBlankByte holds; an all-blank text stops with first equal to
 * last and gives "".
 */
#include "text/TrimBlanks.h"

std::string TrimBlanks(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlankByte(text[first])) ++first;
    while (last > first && IsBlankByte(text[last - 1])) --last;
    return std::string(text.substr(first, last - first));
}
