#pragma once

#include <string>
#include <vector>

// One argument as a POSIX shell reads it back unchanged: as it is when it holds only
// characters no shell treats specially, else inside single quotes (a quote in it as '\'').
std::string ShellQuote(const std::string& argument);
// The arguments quoted and joined with blanks.
std::string ShellCommand(const std::vector<std::string>& arguments);
