#pragma once

#include <string>

// The one line of the script "VideoFile.avs" that names `source` for ravc, without its line
// break:
//   DirectShowSource("<source>", fps=29.9700898503294, convertfps=true)
// The path stands between the quotes as it is. Only a path holding a CR or an LF, which would
// break the line in two, is written as an escaped string instead, e"<source>", in which \\, \",
// \r and \n stand for a backslash, a quote, a CR and an LF, and every other byte for itself.
std::string DirectShowSourceLine(const std::string& source);
