#pragma once

// favc and ravc read and write regular files only: opening a named pipe waits for its other end,
// perhaps for ever, and a device or a folder is no media file or script whatever its name says.

#include <string>

namespace kestrava::encoder {

// Why the path is no regular file ("it is a named pipe, not a file", "it is a folder", ...), or
// empty when it is one. Nothing is opened. An error of the system (no such file) gives its text.
std::string WhyNotARegularFile(const std::string& path);

// The same for an open file descriptor.
std::string WhyNotARegularFile(int fd);

}  // namespace kestrava::encoder
