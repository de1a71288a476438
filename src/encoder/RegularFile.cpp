/*
 * Classifies a path or an open descriptor by its stat mode, giving a reason it is no regular file,
 * or an empty string when it is one.
 */
#include "encoder/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace kestrava::encoder {
namespace {

std::string WhyNot(const struct stat& info) {
    if (S_ISREG(info.st_mode))
        return {};
    // Character and block devices share one text; sockets and every other kind fall to the last,
    // generic one.
    return S_ISDIR(info.st_mode)                            ? "it is a folder"
           : S_ISFIFO(info.st_mode)                         ? "it is a named pipe, not a file"
           : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "it is a device, not a file"
                                                            : "it is not a regular file";
}

}  // namespace

std::string WhyNotARegularFile(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file passes.
    if (::stat(path.c_str(), &info) != 0)
        return std::strerror(errno);
    return WhyNot(info);
}

std::string WhyNotARegularFile(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::strerror(errno);
    return WhyNot(info);
}

}  // namespace kestrava::encoder
