/*
 * Quotes arguments for a POSIX shell: an argument of plain characters only passes bare, and any
 * other goes inside single quotes.
 */
#include "text/ShellQuote.h"

std::string ShellQuote(const std::string& argument) {
    static const std::string kPlain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+=.,/:@%";
    // An empty argument always becomes '' so that it still counts as one argument.
    if (!argument.empty() && argument.find_first_not_of(kPlain) == std::string::npos) return argument;
    std::string quoted = "'";
    for (char c : argument) {
        if (c == '\'') {
            // Closes the quote, adds an escaped quote and reopens, so it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string ShellCommand(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line += ' ';
        line += ShellQuote(argument);
    }
    return line;
}
