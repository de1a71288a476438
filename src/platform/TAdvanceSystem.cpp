#include "platform/TAdvanceSystem.h"

#include "platform/ChildSpawn.h"
#include "platform/ProgramResolution.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>

namespace {

// Reads and peeks ask for at most this much, so a piece is never longer.
constexpr std::size_t kChunkSize = 1023;

// How many bytes wait in the pipe; 0 when the system cannot tell.
int BytesWaiting(int descriptor) {
    int waiting = 0;
    if (::ioctl(descriptor, FIONREAD, &waiting) != 0 || waiting < 0) {
        return 0;
    }
    return waiting;
}

// One read of at most kChunkSize bytes; only called while bytes wait, so it never blocks.
ssize_t ReadChunk(int descriptor, std::array<char, kChunkSize + 2>& buffer) {
    buffer.fill('\0');
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer.data(), kChunkSize);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

// Reads everything that waits, chunk by chunk, each replacing the one before; the piece is
// the last chunk, cut at its first zero byte. False when nothing could be read.
bool ReadNewestPiece(int descriptor, int waiting, std::string& piece) {
    std::array<char, kChunkSize + 2> buffer{};
    bool readAny = false;
    for (;;) {
        const ssize_t got = ReadChunk(descriptor, buffer);
        if (got <= 0) {
            break;
        }
        readAny = true;
        piece.assign(buffer.data(), ::strnlen(buffer.data(), static_cast<std::size_t>(got)));
        if (static_cast<std::size_t>(waiting) <= kChunkSize ||
            static_cast<std::size_t>(got) < kChunkSize) {
            break;
        }
        waiting = BytesWaiting(descriptor);
        if (waiting == 0) {
            break;
        }
    }
    return readAny;
}

// A descriptor that becomes readable when the child ends (a pidfd), so that a pause is cut
// short by its end; -1 where the system has none.
int ChildEndDescriptor(pid_t child) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
#else
    (void)child;
    return -1;
#endif
}

// True while the child runs. Once it has ended, `ended` is told while the child still holds
// its id (not yet reaped), then the child is reaped and its exit code kept (-1 for a child
// ended by a signal or reaped by someone else).
bool StillActive(pid_t child, int& exitCode, const std::function<void()>& ended) {
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
            if (info.si_pid == 0) {
                return true;
            }
            break;
        }
        if (errno != EINTR) {
            break;  // ECHILD: someone else reaped it; either way it is gone
        }
    }
    ended();
    for (;;) {
        int status = 0;
        const pid_t result = ::waitpid(child, &status, 0);
        if (result == child) {
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return false;
        }
        if (result < 0 && errno != EINTR) {
            return false;
        }
    }
}

}  // namespace

TAdvanceSystem::TAdvanceSystem(std::string commandLine, OutputHandler onOutput,
                               EncoderPrograms programs, AdvanceSystemTiming timing,
                               std::shared_ptr<TEncoderSessions> sessions, int parentDeathSignal)
    : CommandLine(std::move(commandLine)),
      OnOutput(std::move(onOutput)),
      programs_(std::move(programs)),
      timing_(timing),
      sessions_(std::move(sessions)),
      parentDeathSignal_(parentDeathSignal) {}

TAdvanceSystem::~TAdvanceSystem() {
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void TAdvanceSystem::Resume() {
    if (!worker_.joinable()) {
        worker_ = std::thread([this] { Run(); });
    }
}

void TAdvanceSystem::Pause(std::chrono::milliseconds length, int childEnd) {
    std::unique_lock lock(mutex_);
    if (childEnd < 0 || finishing_) {
        wake_.wait_for(lock, length, [this] { return finishing_; });
        return;
    }
    lock.unlock();
    // Ends at the child's end, so that a row that has ended is seen at once rather than after the
    // pause that followed its last output.
    pollfd end{childEnd, POLLIN, 0};
    while (::poll(&end, 1, static_cast<int>(length.count())) < 0 && errno == EINTR) {
    }
}

void TAdvanceSystem::Run() {
    Execute();
    finished_.store(true);
}

void TAdvanceSystem::Execute() {
    const std::vector<std::string> arguments = ResolveEncoderArguments(CommandLine, programs_);
    if (arguments.empty()) {
        return;
    }

    PipeEnds input;
    if (!MakePipe(input)) {
        return;
    }
    PipeEnds output;
    if (!MakePipe(output)) {
        CloseDescriptor(input.Read);
        CloseDescriptor(input.Write);
        return;
    }

    SpawnOptions options;
    options.Folder = programs_.Folder;
    options.Input = input.Read;
    options.Output = output.Write;
    // This worker thread lives until the child is reaped, so only the program's death sends it.
    options.ParentDeathSignal = parentDeathSignal_;
    const pid_t child = SpawnChild(arguments, options);
    if (child > 0) {
        if (sessions_) {
            sessions_->Started(static_cast<std::uint32_t>(child));
        }
        int childEnd = ChildEndDescriptor(child);
        bool active = true;
        int exitCode = -1;
        while (active) {
            // Before the peek, so the last output is still read.
            active = StillActive(child, exitCode, [&] {
                if (sessions_) {
                    sessions_->Ended(static_cast<std::uint32_t>(child));
                }
            });
            const int waiting = BytesWaiting(output.Read);
            std::string piece;
            if (waiting > 0 && ReadNewestPiece(output.Read, waiting, piece)) {
                if (OnOutput) {
                    OnOutput(piece);
                }
                if (active) Pause(timing_.HandOffPause, childEnd);
            } else if (active) {
                Pause(timing_.IdlePause, childEnd);
            }
        }
        exitCode_.store(exitCode);
        if (childEnd >= 0) CloseDescriptor(childEnd);
    }

    // Our copies of the child's ends stay open until here: its input never reports the end,
    // and the output is read only as far as it is known to wait.
    CloseDescriptor(input.Read);
    CloseDescriptor(output.Write);
    CloseDescriptor(output.Read);
    CloseDescriptor(input.Write);
}
