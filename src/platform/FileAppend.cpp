#include "platform/FileAppend.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "storage/Errors.h"

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

void PosixFileAppender::AppendWhole(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) throw FileError("Cannot open file " + Quoted(path) + " for appending. " + std::strerror(errno));
    int error = 0;
    std::size_t written = 0;
    // One call writes everything to a local file; a second is made only after a short write
    // (a full disk, a signal), for what is left.
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (count == 0) {
            error = EIO;
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error != 0) throw FileError("Cannot write file " + Quoted(path) + ". " + std::strerror(error));
}
