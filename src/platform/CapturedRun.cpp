/*
 * Runs a program through SpawnChild with /dev/null as input and a pipe each for output and errors,
 * reading both until they close, its time is up or the caller abandons it. The limits are checked
 * before each poll of at most kLookMilliseconds, so a silent program is still stopped. Afterwards
 * the child is reaped in a WNOHANG loop, and an overdue one only after its process group is
 * killed.
 */
#include "platform/CapturedRun.h"

#include "platform/ChildSpawn.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How often the limits are looked at while the program says nothing.
constexpr int kLookMilliseconds = 100;

class Descriptor {
public:
    explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
    ~Descriptor() { CloseDescriptor(descriptor_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return descriptor_; }

private:
    int descriptor_;
};

}  // namespace

CapturedRun RunCaptured(const std::vector<std::string>& arguments, const CaptureLimits& limits) {
    CapturedRun run;
    PipeEnds output;
    PipeEnds errors;
    if (!MakePipe(output) || !MakePipe(errors)) {
        run.StartError = std::string("cannot make a pipe: ") + std::strerror(errno);
        // MakePipe closes its own ends when it fails, so only the first pipe can still be open
        // here.
        CloseDescriptor(output.Read);
        CloseDescriptor(output.Write);
        return run;
    }
    Descriptor outputRead(output.Read), errorsRead(errors.Read);
    Descriptor input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    SpawnOptions options;
    options.Input = input.Get();
    options.Output = output.Write;
    options.Errors = errors.Write;
    options.SearchPath = true;
    // When /dev/null cannot be opened no child is started, and errno still holds open's error for
    // StartError.
    const pid_t pid = input.Get() < 0 ? -1 : SpawnChild(arguments, options);
    const int spawnError = errno;
    // The parent's write ends close at once, so a pipe reaches end-of-file as soon as the child's
    // copies close.
    CloseDescriptor(output.Write);
    CloseDescriptor(errors.Write);
    if (pid < 0) {
        run.StartError = std::strerror(spawnError);
        return run;
    }
    run.Started = true;

    const auto deadline = std::chrono::steady_clock::now() + limits.Limit;
    // True once the program has to be ended: its time is up, or the caller gave up on it.
    auto overdue = [&] {
        if (limits.Limit.count() > 0 && std::chrono::steady_clock::now() >= deadline) {
            run.TimedOut = true;
        } else if (limits.Abandon && limits.Abandon()) {
            run.Abandoned = true;
        }
        return run.TimedOut || run.Abandoned;
    };
    pollfd ends[2] = {{outputRead.Get(), POLLIN, 0}, {errorsRead.Get(), POLLIN, 0}};
    std::string* texts[2] = {&run.Output, &run.Errors};
    // Index 0 is standard output and 1 standard error; open counts the pipes not yet at
    // end-of-file.
    int open = 2;
    while (open > 0 && !overdue()) {
        const int ready = ::poll(ends, 2, kLookMilliseconds);
        // An interrupted poll simply loops; any other error stops reading.
        if (ready < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2 && ready > 0; ++i) {
            if (ends[i].fd < 0 || ends[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::read(ends[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ends[i].fd = -1;
                --open;
            }
        }
    }
    // Its output closed, the program may still linger: waited for within the same limits.
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            break;
        }
        if (ended < 0 && errno != EINTR) {
            return run;  // reaped by someone else: its end is unknown
        }
        if (ended == 0 && (run.TimedOut || run.Abandoned || overdue())) {
            // The program and whatever it started: its session's group is its own.
            ::kill(-pid, SIGKILL);
            // The killed child is reaped with a blocking wait, so no zombie is left and status
            // records the signal.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        if (ended == 0) {
            ::poll(nullptr, 0, 10);
        }
    }
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
