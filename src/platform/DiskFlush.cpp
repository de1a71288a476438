/*
 * Flushes a file or a folder to the disk by opening it read-only by path and calling fsync on it,
 * and builds the process-wide file system that uses this flusher and the appender. FlushFile turns
 * a failure into a FileError with strerror's text, while FlushFolder reports a failure only as
 * false.
 */
#include "platform/DiskFlush.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/FileAppend.h"
#include "storage/Errors.h"

namespace {

// Opens `path` read-only and flushes it; 0 or the errno of the step that failed.
int SyncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) return errno;
    int error = 0;
    // A signal that interrupts fsync makes it run again; any other error ends the loop and is
    // returned after the descriptor is closed.
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    ::close(fd);
    return error;
}

}  // namespace

void PosixDiskFlush::FlushFile(const std::string& path) {
    if (const int error = SyncPath(path, 0))
        throw FileError("Cannot flush file \"" + path + "\" to the disk. " + std::strerror(error));
}

bool PosixDiskFlush::FlushFolder(const std::string& folder) {
    return SyncPath(folder, O_DIRECTORY) == 0;
}

// The statics are built on the first call, the flusher and appender before the file system that
// holds pointers to them, and all of them last for the rest of the process.
IFileSystem& DurableFileSystem() {
    static PosixDiskFlush flush;
    static PosixFileAppender appender;
    static StdFileSystem fileSystem(&flush, &appender);
    return fileSystem;
}
