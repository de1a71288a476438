// Programs run for their answer (Slurm's commands): their output kept apart from their errors,
// their own session, and a limit on the wait that takes their whole process group with them.
#include "platform/CapturedRun.h"

#include "platform/ChildSpawn.h"
#include "platform/TestFolder.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Runs `script` under sh -c so tests can use redirections, background jobs and traps; `limits` is
// passed through unchanged.
CapturedRun Shell(const std::string& script, CaptureLimits limits = {}) {
    return RunCaptured({"sh", "-c", script}, limits);
}

// Whether the process `pid` is gone (or a zombie waiting for someone else), within `wait`.
bool GoneWithin(pid_t pid, std::chrono::milliseconds wait) {
    // Polls /proc every 20 ms until the deadline; a process that is already a zombie counts as
    // gone, because it has ended and only waits to be reaped.
    const auto until = Clock::now() + wait;
    for (;;) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string skip, state;
        // An unreadable stat file means no process has this pid any more.
        if (!(stat >> skip)) return true;
        // Skips past the parenthesised command name, which may hold spaces, so the next word read
        // is the one-letter state.
        std::getline(stat, skip, ')');
        stat >> state;
        if (state == "Z") return true;
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// Gives 0 when the file is missing or holds no number, which the callers' ASSERT_GT then catches.
pid_t ReadPid(const fs::path& file) {
    pid_t pid = 0;
    std::ifstream(file) >> pid;
    return pid;
}

TEST(PlatformCapturedRun, KeepsOutputAndErrorsApartWithTheExitCode) {
    // Exit code 3 comes back as Status, and stdout and stderr each keep only their own line.
    const CapturedRun run = Shell("echo out; echo err >&2; exit 3");
    EXPECT_TRUE(run.Started);
    EXPECT_EQ(run.Status, 3);
    EXPECT_EQ(run.Output, "out\n");
    EXPECT_EQ(run.Errors, "err\n");
    EXPECT_FALSE(run.TimedOut);
}

TEST(PlatformCapturedRun, AProgramNotOnThePathIsNotStartedAndSaysWhy) {
    // A start failure is reported through Started and the error's text, not through an exit
    // status.
    const CapturedRun run = RunCaptured({"kestrava-no-such-program"});
    EXPECT_FALSE(run.Started);
    EXPECT_EQ(run.StartError, "No such file or directory");
}

// The terminal's Ctrl-C goes to its foreground process group: never to these programs.
TEST(PlatformCapturedRun, TheProgramLeadsASessionOfItsOwn) {
    // Prints the shell's pid and the session id ps reports for it; the two match only when the
    // shell leads its own session.
    const CapturedRun run = Shell("read pid skip < /proc/self/stat; echo $$ $(ps -o sid= -p $$)");
    std::istringstream words(run.Output);
    long pid = 0, session = 0;
    words >> pid >> session;
    EXPECT_GT(pid, 0) << run.Output << run.Errors;
    EXPECT_EQ(session, pid) << run.Output;
    // The test process sits in another session, so the program's session is a new one.
    EXPECT_NE(::getsid(0), session);
}

TEST(PlatformCapturedRun, PastItsLimitTheProgramIsEnded) {
    const auto start = Clock::now();
    // A 300 ms limit on a 30 s sleep: Status is -1 once the limit ends it, and the 5 s bound shows
    // the sleep was not waited out.
    const CapturedRun run = Shell("sleep 30", {300ms, {}});
    EXPECT_TRUE(run.TimedOut);
    EXPECT_EQ(run.Status, -1);
    EXPECT_LT(Clock::now() - start, 5s);
}

TEST(PlatformCapturedRun, AProgramEndedTakesWhatItStartedWithIt) {
    TestFolder folder("kestrava-captured");
    const fs::path pidFile = folder.Path() / "child.pid";
    // Each script writes the pid of a background sleep and waits for it; the second closes its
    // output first, so a closed pipe cannot be what ends the run.
    for (const std::string script : {"sleep 30 & echo $! > child.pid; wait",
                                     // its output closed, it lingers all the same
                                     "exec >&- 2>&-; sleep 30 & echo $! > child.pid; wait"}) {
        SCOPED_TRACE(script);
        fs::remove(pidFile);
        CaptureLimits limits;
        // Abandon becomes true once the pid file has content, which happens only after the
        // background sleep has started.
        limits.Abandon = [&pidFile] { return fs::exists(pidFile) && fs::file_size(pidFile) > 0; };
        // The cd makes the relative child.pid land in the test folder, and the braces run the
        // whole script after it.
        const CapturedRun run = Shell("cd '" + folder.Path().string() + "' && { " + script + "; }", limits);
        EXPECT_TRUE(run.Abandoned);
        const pid_t child = ReadPid(pidFile);
        ASSERT_GT(child, 0) << run.Errors;
        // The background sleep belongs to the shell's process group, so it must end along with the
        // abandoned shell.
        EXPECT_TRUE(GoneWithin(child, 2s)) << "the program's own child was left running";
    }
}

TEST(PlatformCapturedRun, AProgramGivenUpOnIsEndedAtOnce) {
    const auto start = Clock::now();
    CaptureLimits limits;
    // Abandon turns true after 200 ms; the run must report Abandoned rather than TimedOut.
    limits.Abandon = [start] { return Clock::now() - start > 200ms; };
    const CapturedRun run = Shell("sleep 30", limits);
    EXPECT_TRUE(run.Abandoned);
    EXPECT_FALSE(run.TimedOut);
    EXPECT_LT(Clock::now() - start, 3s);
}

// A child started with a parent-death signal gets it when the process that started it is
// killed; one started without it goes on unsupervised.
TEST(PlatformChildSpawn, AParentDeathSignalReachesTheChildWhenItsParentIsKilled) {
    // Signal 0 starts the child with no parent-death signal; SIGTERM asks for one.
    for (const int signal : {0, SIGTERM}) {
        SCOPED_TRACE(signal);
        TestFolder folder("kestrava-pdeath");
        const fs::path ready = folder.Path() / "ready";
        const fs::path marked = folder.Path() / "term";
        const fs::path pidFile = folder.Path() / "child.pid";
        // The trap writes the marker and exits on SIGTERM. The script writes its pid before the
        // ready file, and its loop of 100 × 0.05 s keeps it alive for about 5 s.
        const std::string script = "trap 'echo term > \"" + marked.string() + "\"; exit 0' TERM; echo $$ > \"" +
                                   pidFile.string() + "\"; echo > \"" + ready.string() +
                                   "\"; i=0; while [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done";
        // A forked process becomes the child's parent, so that process, not the test runner, can
        // be killed.
        const pid_t parent = ::fork();
        ASSERT_GE(parent, 0);
        // The forked copy spawns the shell and then pauses until killed; _exit keeps it from
        // running the test framework's exit handlers.
        if (parent == 0) {
            SpawnOptions options;
            // Input and output go to /dev/null so the shell neither reads nor writes the test's
            // own streams.
            options.Input = ::open("/dev/null", O_RDONLY);
            options.Output = ::open("/dev/null", O_WRONLY);
            options.SearchPath = true;
            options.ParentDeathSignal = signal;
            if (SpawnChild({"sh", "-c", script}, options) < 0) ::_exit(1);
            ::pause();
            ::_exit(0);
        }
        // Waits up to 5 s for the ready file; the pid file is written before it, so it is complete
        // once ready exists.
        const auto until = Clock::now() + 5s;
        while (!fs::exists(ready) && Clock::now() < until) std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(fs::exists(ready));
        ::kill(parent, SIGKILL);
        ::waitpid(parent, nullptr, 0);
        // SIGKILL cannot be caught, so the parent ends without any cleanup; waitpid reaps it
        // before the child is checked.
        const pid_t child = ReadPid(pidFile);
        // With SIGTERM requested, the trap must have written the marker and the child must be
        // gone.
        if (signal != 0) {
            EXPECT_TRUE(GoneWithin(child, 3s));
            EXPECT_TRUE(fs::exists(marked)) << "the child never heard of its parent's death";
        } else {
            // Without the signal, no marker may appear after 300 ms; the child is then killed
            // here, because nothing else would end it before its loop runs out.
            std::this_thread::sleep_for(300ms);
            EXPECT_FALSE(fs::exists(marked));
            ::kill(child, SIGKILL);
        }
    }
}

}  // namespace
