/*
 * Splits and joins on a single separator. SplitText drops only a final empty piece, so
 * JoinText(SplitText("a,b,", ','), ",") gives "a,b".
 */
#include "text/SplitText.h"

std::vector<std::string> SplitText(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    for (;;) {
        const auto found = text.find(separator, start);
        if (found == std::string::npos) break;
        pieces.push_back(text.substr(start, found - start));
        start = found + 1;
    }
    // Leading and middle empty pieces stay: ",a" gives "" and "a".
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

std::string JoinText(const std::vector<std::string>& pieces, const std::string& separator) {
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i) text += (i == 0 ? "" : separator) + pieces[i];
    return text;
}
