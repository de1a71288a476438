#pragma once

// One maker at a time for a file the test processes share: the first process to take the lock
// makes the file, the others wait for it and then find it made, rather than each burning the
// processors on a copy of its own. The lock is the kernel's (flock), so a process that dies
// while it holds it lets it go.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

class MakingLock {
public:
    // Waits until `lockFile` (made when missing) is this process's alone; without a lock file
    // (an unwritable folder) it goes on unlocked, as makers that each rename into place allow.
    explicit MakingLock(const std::filesystem::path& lockFile)
        : fd_(::open(lockFile.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644)) {
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~MakingLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    MakingLock(const MakingLock&) = delete;
    MakingLock& operator=(const MakingLock&) = delete;

private:
    int fd_;
};
