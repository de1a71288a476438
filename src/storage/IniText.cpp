/*
 * Implements the line-level rules of the INI engine: splitting file bytes into lines and joining
 * them back, recognising section and key lines, comparing texts with case folding and parsing
 * 32-bit integers. Every function is stateless and works only on the text passed in.
 */
#include "storage/IniText.h"

#include <cstdint>
#include <limits>

#include "storage/CaseFolding.h"
#include "text/TrimBlanks.h"

namespace IniText {

namespace {

// Letters count only in base 16, in either case. Any other character gives -1, which makes
// ParseInteger reject the text.
int DigitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value;
}

}  // namespace

std::string Trim(std::string_view text) { return TrimBlanks(text); }

std::vector<std::string> SplitLines(std::string_view bytes) {
    const std::size_t nul = bytes.find('\0');
    // Everything after the first NUL is dropped.
    if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(bytes.substr(start, i - start));
            // CR LF is one break, but two CRs are two, so "a\r\rb" gives "a", "" and "b".
            i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // Trailing text without a break still forms a line, and a final break adds no empty line:
    // "a\r\n" and "a" both give just "a".
    if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        // Every line, the last one included, ends in CR LF, so "a\nb" round-trips to "a\r\nb\r\n".
        bytes += "\r\n";
    }
    return bytes;
}

bool IsSectionLine(std::string_view line) {
    const std::string trimmed = Trim(line);
    return !trimmed.empty() && trimmed.front() == '[' && trimmed.back() == ']';
}

std::string KeyOfLine(std::string_view line) {
    const std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string() : Trim(line.substr(0, eq));
}

std::string ValueOfLine(std::string_view line, std::string_view key) {
    if (line.empty() || key.empty()) return {};
    const std::size_t eq = line.find('=');
    const std::size_t at = line.find(key);
    if (eq == std::string_view::npos || at == std::string_view::npos || at >= eq) return {};
    return Trim(line.substr(eq + 1));
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // Exact equality is checked first, which spares the folding for identical texts.
    return a == b || FoldCase(a) == FoldCase(b);
}

std::optional<int> ParseInteger(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    // A text of only a sign and/or "$" is no number.
    if (i == text.size()) return std::nullopt;
    // The magnitude may reach 2^31 for a negative number only.
    const std::int64_t limit =
        static_cast<std::int64_t>(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0) return std::nullopt;
        magnitude = magnitude * base + digit;
        // The check after each digit keeps the magnitude below limit times 16 plus 15, well inside
        // 64 bits. "-2147483648" reaches the limit 2147483648 and is accepted, while "2147483648"
        // exceeds 2147483647 and gives nothing.
        if (magnitude > limit) return std::nullopt;
    }
    // The negation happens in 64 bits, so -2147483648 narrows to INT_MIN without overflow.
    return static_cast<int>(negative ? -magnitude : magnitude);
}

}  // namespace IniText
