/*
 * Builds the script's one source line, putting the path between plain quotes unless a CR or LF in
 * it forces the escaped form.
 */
#include "conversion/ScriptLine.h"

namespace {

constexpr const char* kNamedArguments = ", fps=29.9700898503294, convertfps=true)";

std::string EscapedString(const std::string& text) {
    std::string escaped = "e\"";
    for (const char c : text) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '"': escaped += "\\\""; break;
        case '\r': escaped += "\\r"; break;
        case '\n': escaped += "\\n"; break;
        default: escaped += c;
        }
    }
    return escaped + "\"";
}

}  // namespace

std::string DirectShowSourceLine(const std::string& source) {
    // A quote or backslash alone does not trigger escaping; only a line break does.
    const bool breaksTheLine = source.find_first_of("\r\n") != std::string::npos;
    const std::string path = breaksTheLine ? EscapedString(source) : "\"" + source + "\"";
    return "DirectShowSource(" + path + kNamedArguments;
}
