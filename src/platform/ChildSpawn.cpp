/*
 * Starts child programs with posix_spawn or, when a parent-death signal is asked for, with fork
 * and exec, and holds the pipe and close helpers both paths and their callers share. SpawnChild
 * finds the program (on PATH if asked) and sends standard error into standard output when no
 * separate descriptor is given, then picks the path. Both paths give the child a new session, an
 * empty signal mask, default signal handling and the three given descriptors as its standard ones,
 * and close every other descriptor. MakePipe keeps both ends above descriptor 2, so they never
 * land on a standard slot.
 */
#include "platform/ChildSpawn.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Moves a descriptor that landed on 0, 1 or 2 (the parent's own were closed) above them, so
// that setting up the child's standard descriptors cannot overwrite it.
bool LiftAboveStandard(int& descriptor) {
    if (descriptor > 2) {
        return true;
    }
    // F_DUPFD_CLOEXEC takes the lowest free descriptor at 3 or above and keeps close-on-exec; the
    // old one is closed only once the copy exists.
    const int lifted = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    if (lifted < 0) {
        return false;
    }
    ::close(descriptor);
    descriptor = lifted;
    return true;
}

class SpawnSetup {
public:
    SpawnSetup() {
        actionsReady_ = ::posix_spawn_file_actions_init(&actions_) == 0;
        attributesReady_ = ::posix_spawnattr_init(&attributes_) == 0;
    }
    ~SpawnSetup() {
        if (actionsReady_) {
            ::posix_spawn_file_actions_destroy(&actions_);
        }
        if (attributesReady_) {
            ::posix_spawnattr_destroy(&attributes_);
        }
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool Prepare(const std::string& folder, int input, int output, int errors) {
        if (!actionsReady_ || !attributesReady_) {
            return false;
        }
        if (::posix_spawn_file_actions_adddup2(&actions_, input, STDIN_FILENO) != 0 ||
            ::posix_spawn_file_actions_adddup2(&actions_, output, STDOUT_FILENO) != 0 ||
            ::posix_spawn_file_actions_adddup2(&actions_, errors, STDERR_FILENO) != 0) {
            return false;
        }
        if (!folder.empty() &&
            ::posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str()) != 0) {
            return false;
        }
        // The file actions run in the child in the order added, so closing everything from 3 up
        // comes after the dup2s and leaves their copies on 0 to 2.
        if (::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1) != 0) {
            return false;
        }

        sigset_t none;
        sigset_t all;
        // SIGKILL and SIGSTOP are left out, as their handling cannot be changed.
        if (::sigemptyset(&none) != 0 || ::sigfillset(&all) != 0 ||
            ::sigdelset(&all, SIGKILL) != 0 || ::sigdelset(&all, SIGSTOP) != 0) {
            return false;
        }
        // SETSID makes the child the leader of its own process group, which lets RunCaptured kill
        // it and what it started by the group's id.
        return ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID |
                                                            POSIX_SPAWN_SETSIGMASK |
                                                            POSIX_SPAWN_SETSIGDEF) == 0 &&
               ::posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
               ::posix_spawnattr_setsigdefault(&attributes_, &all) == 0;
    }

    const posix_spawn_file_actions_t* Actions() const { return &actions_; }
    const posix_spawnattr_t* Attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attributes_{};
    bool actionsReady_ = false;
    bool attributesReady_ = false;
};

// The file `name` names: as it is when it holds a "/", else the first executable of that name
// in PATH's folders (the standard ones when PATH is unset). Empty when there is none.
std::string FindOnPath(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* variable = std::getenv("PATH");
    const std::string path = variable != nullptr ? variable : "/usr/local/bin:/usr/bin:/bin";
    std::size_t at = 0;
    // Going on while at equals the size lets a trailing colon yield one more, empty, entry, and an
    // empty entry stands for the current folder: PATH "/bin:" tries /bin/name, then ./name.
    while (at <= path.size()) {
        const std::size_t end = std::min(path.find(':', at), path.size());
        const std::string folder = end > at ? path.substr(at, end - at) : ".";
        const std::string candidate = folder + "/" + name;
        // The first executable match wins; with none the empty result makes SpawnChild fail with
        // ENOENT.
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        at = end + 1;
    }
    return {};
}

// fork and exec, for what posix_spawn cannot set up: the parent-death signal. Between fork and
// exec the child calls only what is safe in a copy of a threaded program; an exec that fails
// sends its errno back through a close-on-exec pipe.
pid_t ForkChild(const std::string& program, const std::vector<std::string>& arguments,
                const SpawnOptions& options, int errors) {
    // argv is built before fork so the child allocates nothing; its pointers stay valid because
    // arguments outlives the exec.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const char* folder = options.Folder.empty() ? nullptr : options.Folder.c_str();

    PipeEnds report;
    if (!MakePipe(report)) {
        return -1;
    }
    // The parent's pid is read before fork so the child can tell whether its parent died before
    // PR_SET_PDEATHSIG took effect.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        CloseDescriptor(report.Read);
        CloseDescriptor(report.Write);
        errno = error;
        return -1;
    }
    if (pid == 0) {
        int error = 0;
        // A parent that ended before prctl would never send the signal; the changed parent pid
        // shows that, and the child gives up with ESRCH.
        if (::prctl(PR_SET_PDEATHSIG, options.ParentDeathSignal) != 0 || ::getppid() != parent) {
            error = ::getppid() != parent ? ESRCH : errno;
        } else if (::setsid() < 0) {
            error = errno;
        } else {
            sigset_t none;
            ::sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            struct sigaction fallback {};
            fallback.sa_handler = SIG_DFL;
            ::sigemptyset(&fallback.sa_mask);
            // Signals the parent ignored would stay ignored across exec, so each is set back to
            // default; the calls for signals that cannot be changed just fail.
            for (int signal = 1; signal < NSIG; ++signal) {
                ::sigaction(signal, &fallback, nullptr);
            }
            if (::dup2(options.Input, STDIN_FILENO) < 0 || ::dup2(options.Output, STDOUT_FILENO) < 0 ||
                ::dup2(errors, STDERR_FILENO) < 0 || (folder != nullptr && ::chdir(folder) != 0)) {
                error = errno;
            } else {
                // The report pipe closes itself at the exec.
                if (report.Write > STDERR_FILENO + 1) {
                    ::close_range(STDERR_FILENO + 1, static_cast<unsigned>(report.Write) - 1, 0);
                }
                ::close_range(static_cast<unsigned>(report.Write) + 1, ~0U, 0);
                ::execve(program.c_str(), argv.data(), environ);
                error = errno;
            }
        }
        (void)!::write(report.Write, &error, sizeof error);
        ::_exit(127);
    }
    // With its own write end closed, the parent's read sees end-of-file once the child's copy
    // closes at a successful exec.
    CloseDescriptor(report.Write);
    int error = 0;
    ssize_t got = 0;
    // A full int read means the child failed before or at exec and sent its errno; zero bytes
    // means the exec succeeded.
    do {
        got = ::read(report.Read, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    CloseDescriptor(report.Read);
    if (got == static_cast<ssize_t>(sizeof error)) {
        // The failed child has already exited with 127 and is reaped here so no zombie stays;
        // errno is set after the wait, which could overwrite it.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        errno = error;
        return -1;
    }
    return pid;
}

}  // namespace

bool MakePipe(PipeEnds& ends) {
    int descriptors[2] = {-1, -1};
    // O_CLOEXEC is set by pipe2 itself, so a child started by another thread meanwhile cannot
    // inherit the ends.
    if (::pipe2(descriptors, O_CLOEXEC) != 0) {
        return false;
    }
    ends.Read = descriptors[0];
    ends.Write = descriptors[1];
    if (!LiftAboveStandard(ends.Read) || !LiftAboveStandard(ends.Write)) {
        CloseDescriptor(ends.Read);
        CloseDescriptor(ends.Write);
        return false;
    }
    return true;
}

bool CloseDescriptor(int& descriptor) {
    if (descriptor < 0) {
        return true;
    }
    // Linux frees the descriptor even when close reports EINTR, so it is never closed twice.
    const bool closed = ::close(descriptor) == 0 || errno == EINTR;
    descriptor = -1;
    return closed;
}

pid_t SpawnChild(const std::vector<std::string>& arguments, const std::string& folder,
                 int input, int output) {
    SpawnOptions options;
    options.Folder = folder;
    options.Input = input;
    options.Output = output;
    return SpawnChild(arguments, options);
}

pid_t SpawnChild(const std::vector<std::string>& arguments, const SpawnOptions& options) {
    if (arguments.empty()) {
        errno = ENOENT;
        return -1;
    }
    const std::string program = options.SearchPath ? FindOnPath(arguments[0]) : arguments[0];
    if (program.empty()) {
        errno = ENOENT;
        return -1;
    }
    const int errors = options.Errors >= 0 ? options.Errors : options.Output;
    // posix_spawn cannot set the parent-death signal, so any nonzero signal takes the fork path.
    if (options.ParentDeathSignal != 0) {
        return ForkChild(program, arguments, options, errors);
    }
    SpawnSetup setup;
    if (!setup.Prepare(options.Folder, options.Input, options.Output, errors)) {
        errno = EINVAL;
        return -1;
    }

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int result = ::posix_spawn(&pid, program.c_str(), setup.Actions(),
                                     setup.Attributes(), argv.data(), environ);
    // posix_spawn returns its error rather than setting errno, so it is copied into errno as the
    // other failures report theirs.
    if (result != 0) {
        errno = result;
        return -1;
    }
    return pid;
}
