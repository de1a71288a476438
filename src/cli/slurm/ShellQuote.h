#pragma once

#include <string>

// A word for a POSIX shell that stands for exactly `text`, whatever it holds: single quotes
// around it, each single quote inside written '\''. A text of only safe characters (letters,
// digits and -_./=:,+%@) is left bare.
std::string ShellQuote(const std::string& text);
