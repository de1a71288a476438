/*
 * Turns any text into one POSIX shell word: left bare when every character is safe, single-quoted
 * otherwise.
 */
#include "cli/slurm/ShellQuote.h"

namespace {

bool IsSafe(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    switch (c) {
    case '-': case '_': case '.': case '/': case '=': case ':': case ',': case '+': case '%':
    case '@':
        return true;
    default:
        return false;
    }
}

}  // namespace

std::string ShellQuote(const std::string& text) {
    // An empty text starts unsafe, so it comes out as '' and is not lost from the command line.
    bool safe = !text.empty();
    for (char c : text) {
        safe = safe && IsSafe(c);
    }
    if (safe) {
        return text;
    }
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            // Closes the quote, writes an escaped quote and reopens it: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}
