#pragma once

#include <string>
#include <vector>

// The programs a command line may start: the encoders in the program folder, by file name.
struct EncoderPrograms {
    std::string Folder;               // with or without its trailing "/"
    std::vector<std::string> Names;  // such as "favc" and "ravc"
};

// Takes an encoder command line apart into the program's path and its arguments.
//
// The program's path stands unquoted at the start of the line and may hold blanks, so the line
// alone cannot tell where the path ends. Only the encoders of `programs` are ever started: the
// line must begin with the full path of one of them (the folder's path and the name, joined
// by "/", exactly as written), with its bare name, or with either inside double quotes, and
// that path must be followed by a blank or the end of the line. Nothing is started through a
// part of the path, whatever files exist there. What follows the program goes through
// SplitCommandLine.
//
// The result's first element is the encoder's full path; empty when the line names no encoder
// of the program folder, or that encoder is not a regular file.
std::vector<std::string> ResolveEncoderArguments(const std::string& commandLine,
                                                 const EncoderPrograms& programs);
