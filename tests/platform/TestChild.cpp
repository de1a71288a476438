/*
 * Starts a child with its standard output in a pipe, optionally as a session leader, then lets a
 * test read that output, poll for the child's exit and read its /proc state. Output read so far
 * accumulates in seen_, so a later WaitForOutput also matches text read by an earlier call. Only
 * WaitForExit sets reaped_, which tells the destructor whether it still has to kill and reap the
 * child.
 */
#include "platform/TestChild.h"

#include "platform/ProcStat.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

extern char** environ;

TestChild::TestChild(const std::string& program, const std::vector<std::string>& arguments,
                     bool ownSession) {
    int ends[2];
    // Close-on-exec keeps both ends out of the child; dup2 onto standard output gives the child a
    // copy without that flag.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    if (ownSession) {
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    }
    const int result =
        ::posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    // The parent's write end was closed just above, so a read returns 0 once the child closes its
    // output.
    output_ = ends[0];
    if (result != 0) {
        ::close(output_);
        throw std::runtime_error("cannot start " + program);
    }
}

TestChild::~TestChild() {
    // Skipped once WaitForExit reaped the child, so a pid already reaped is not killed.
    if (!reaped_) {
        ::kill(pid_, SIGKILL);  // our own child, by pid
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    ::close(output_);
}

bool TestChild::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (seen_.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd watch{output_, POLLIN, 0};
        // A timeout or an interrupted poll loops back, and the remaining-time check ends the wait.
        if (::poll(&watch, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[256];
        const ssize_t got = ::read(output_, buffer, sizeof buffer);
        // Zero means every writer has closed the pipe, so the text can no longer arrive.
        if (got <= 0) {
            return false;
        }
        seen_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

std::optional<int> TestChild::WaitForExit(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t result = ::waitpid(pid_, &status, WNOHANG);
        if (result == pid_) {
            reaped_ = true;
            return status;
        }
        // waitpid gives 0 while the child runs; a zero timeout checks exactly once.
        if (result < 0 || std::chrono::steady_clock::now() >= until) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

char TestChild::State() const {
    const auto stat = ReadProcStat(pid_);
    return stat ? stat->State : '?';
}
