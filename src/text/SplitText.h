#pragma once

#include <string>
#include <vector>

// Cuts `text` at every `separator`, left to right. Empty pieces between separators are kept; the
// text after the last separator is added only when it is not empty. "" gives no piece.
std::vector<std::string> SplitText(const std::string& text, char separator);

// The pieces one after another with `separator` between each two; no pieces give "".
std::string JoinText(const std::vector<std::string>& pieces, const std::string& separator);
