/*
 * Tests a runner that starts an encoder child from a command line, hands the child's output pieces
 * to a callback through a poster, and reports whether the run has finished, its exit code and
 * whether its last pieces have been served. Each test copies the helper into a program folder
 * whose path holds blanks, and builds lines naming it there; Programs() tells the runner which
 * folder and names may run. Recorder gathers the pieces and the thread that delivered each one.
 * Destroying a run handle waits for its child to end, so the tests reset a handle when they need a
 * run to be over.
 */
#include "platform/PosixEncoderRunner.h"

#include "conversion/CommandLineQuoting.h"
#include "conversion/OwnProcessTable.h"
#include "platform/ProcProcessTable.h"
#include "platform/TestFolder.h"
#include "platform/TestPosters.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Pieces as the callback saw them, from whichever thread served it.
class Recorder {
public:
    // The lambda captures this, so the Recorder must outlive every run and every poster drain that
    // can still call it; the lock is needed because the worker thread and a draining thread may
    // call it.
    IEncoderRunner::OutputCallback Callback() {
        return [this](const std::string& piece) {
            std::lock_guard lock(mutex_);
            pieces_.push_back(piece);
            threads_.push_back(std::this_thread::get_id());
        };
    }
    // Returns a copy taken under the lock, so a test can look at it while pieces keep arriving.
    std::vector<std::string> Pieces() const {
        std::lock_guard lock(mutex_);
        return pieces_;
    }
    std::vector<std::thread::id> Threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> pieces_;
    std::vector<std::thread::id> threads_;
};

// Shorter timing than the runner's default, which a test below describes as a 500 ms pause; tests
// pass it so they do not wait that long.
constexpr AdvanceSystemTiming kQuick{50ms, 10ms};

class PlatformEncoderRunner : public ::testing::Test {
protected:
    // Both folder names hold a blank, so every line built by Line() has a program path with blanks
    // that must not be split at its first blank.
    PlatformEncoderRunner()
        : folder_("kestrava-runner"),
          programFolder_(folder_.MakeFolder("Program Files/Kestrava Dir")),
          favc_(folder_.CopyHelper("Program Files/Kestrava Dir/favc")) {}

    // The path is not quoted, so the runner has to find the program by matching it against the
    // program folder rather than by cutting the line at a blank.
    std::string Line(const std::string& arguments) const { return favc_.string() + " " + arguments; }
    EncoderPrograms Programs() const { return {programFolder_.string(), {"favc", "ravc"}}; }

    // Runs a line to its end on a bare worker, whose handler is called on the worker thread
    // right away; the pieces seen.
    std::vector<std::string> RunToEnd(const std::string& line, AdvanceSystemTiming timing = kQuick) {
        Recorder recorder;
        {
            // A TAdvanceSystem built directly, without a runner's poster, so nothing has to be
            // drained for the pieces to reach the recorder.
            TAdvanceSystem system(line, recorder.Callback(), Programs(), timing);
            system.Resume();
        }  // waits for the run to finish
        return recorder.Pieces();
    }

    TestFolder folder_;
    fs::path programFolder_;
    fs::path favc_;
};

TEST_F(PlatformEncoderRunner, UnstartableLineFinishesAtOnceWithoutCallback) {
    folder_.WriteFile("Program Files/Kestrava Dir/notes.txt", "not a program\n");
    // Each line is one the runner cannot start: no program, a program name outside the allowed
    // names, a missing folder, a file without execute permission, and a folder in place of a file.
    const std::vector<std::pair<const char*, std::string>> lines = {
        {"empty", ""},
        {"blanks", "   "},
        {"missing program", (programFolder_ / "ravc").string() + " -y -i \"a.avi\""},
        {"missing folder", "/nonexistent-kestrava/favc -y"},
        {"not executable", (programFolder_ / "notes.txt").string() + " -y"},
        {"folder, not a file", programFolder_.string()},
    };
    for (const auto& [name, line] : lines) {
        auto poster = std::make_shared<QueuePoster>();
        Recorder recorder;
        PosixEncoderRunner runner(poster, Programs());
        const auto started = Clock::now();
        // Resetting at once must not block, must leave nothing queued on the poster, and must
        // produce no piece even after the drain.
        runner.Start(line, recorder.Callback()).reset();
        EXPECT_LT(Clock::now() - started, 300ms) << name;
        EXPECT_EQ(poster->Pending(), 0u) << name;
        poster->Drain();
        EXPECT_TRUE(recorder.Pieces().empty()) << name;
    }
}

TEST_F(PlatformEncoderRunner, SilentChildGivesNoCallback) {
    EXPECT_TRUE(RunToEnd(Line("silent 200")).empty());
    EXPECT_TRUE(RunToEnd(Line("exit 3")).empty());
}

TEST_F(PlatformEncoderRunner, OnlyTheNewestChunkOfWhatWaitsIsHandedOver) {
    struct BurstCase {
        const char* Name;
        std::string Arguments;
        std::string Expected;
    };
    // Traced with chunks of 1023 bytes: with a zero byte at 2500, the third chunk starts at 2 ×
    // 1023 = 2046 and is cut at the zero, leaving 454 bytes; with 4000 bytes, the fourth chunk
    // starts at 3 × 1023 = 3069 and holds the last 931.
    const std::vector<BurstCase> cases = {
        // 3000 bytes: chunks of 1023, 1023 and 954; the last is all 'C'.
        {"child still running", "burst 3000 400", std::string(954, 'C')},
        {"zero byte cuts the piece", "burst 3000 400 2500", std::string(2500 - 2046, 'C')},
        // The child is gone while 4000 bytes wait: read to the end without blocking.
        {"child already ended", "burst 4000 0", std::string(4000 - 3069, 'D')},
        {"exactly one chunk", "burst 1023 0", std::string(1023, 'A')},
    };
    for (const auto& c : cases) {
        const auto started = Clock::now();
        const auto pieces = RunToEnd(Line(c.Arguments));
        EXPECT_LT(Clock::now() - started, 3s) << c.Name;
        // Exactly one piece shows that the older chunks waiting in the pipe were dropped and only
        // the newest one was handed over.
        ASSERT_EQ(pieces.size(), 1u) << c.Name;
        EXPECT_EQ(pieces[0], c.Expected) << c.Name;
    }
}

TEST_F(PlatformEncoderRunner, PiecesReachTheCallbackInOrderThroughThePoster) {
    auto poster = std::make_shared<QueuePoster>();
    Recorder recorder;
    // With a QueuePoster, the callback runs only when this thread calls Drain, as a GUI thread
    // would.
    PosixEncoderRunner runner(poster, Programs(), kQuick);
    auto run = runner.Start(Line("status 6 120"), recorder.Callback());

    // Serve the queue as the GUI thread would until the last status line has come.
    const auto until = Clock::now() + 5s;
    auto lastSeen = [&] {
        const auto pieces = recorder.Pieces();
        return !pieces.empty() && pieces.back().find("status-6") != std::string::npos;
    };
    while (!lastSeen() && Clock::now() < until) {
        poster->Drain();
        std::this_thread::sleep_for(5ms);
    }
    run.reset();

    const auto pieces = recorder.Pieces();
    ASSERT_GE(pieces.size(), 2u);
    // rfind with a start of 0 can only match at the very beginning, so this checks that the first
    // piece begins with the helper's banner.
    EXPECT_EQ(pieces.front().rfind("fake encoder version 1.0", 0), 0u) << pieces.front();
    int previous = 0;
    for (const auto& piece : pieces) {
        // The last "status-" in a piece is followed by its number, seven characters on; the
        // numbers must rise strictly, so pieces arrive in order and none is repeated.
        const std::size_t at = piece.rfind("status-");
        ASSERT_NE(at, std::string::npos) << piece;
        const int number = std::stoi(piece.substr(at + 7));
        EXPECT_GT(number, previous) << piece;
        previous = number;
    }
    EXPECT_EQ(previous, 6);
    // Every call came from the draining test thread, never from the runner's worker.
    for (const auto& thread : recorder.Threads()) {
        EXPECT_EQ(thread, std::this_thread::get_id());
    }
}

TEST_F(PlatformEncoderRunner, DestroyingAfterTheChildEndedIsQuickAndDropsQueuedPieces) {
    auto poster = std::make_shared<QueuePoster>();
    Recorder recorder;
    PosixEncoderRunner runner(poster, Programs());  // the real 500 ms pause
    auto run = runner.Start(Line("status 2 0"), recorder.Callback());

    const auto until = Clock::now() + 3s;
    // Waits until the child's output is queued but not served, then lets the child exit, so the
    // run ends while pieces are still waiting.
    while (poster->Pending() == 0 && Clock::now() < until) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_GT(poster->Pending(), 0u);
    std::this_thread::sleep_for(100ms);  // the child prints and exits at once

    const auto started = Clock::now();
    // Must take well under the default 500 ms pause, because the child has already ended.
    run.reset();
    EXPECT_LT(Clock::now() - started, 1s);

    // The queued tasks still run when drained, but once the run is destroyed they no longer reach
    // the callback.
    EXPECT_GT(poster->Drain(), 0u);
    EXPECT_TRUE(recorder.Pieces().empty());
}

TEST_F(PlatformEncoderRunner, DestroyingWaitsForTheChildToEnd) {
    PosixEncoderRunner runner(std::make_shared<InlinePoster>(), Programs(), kQuick);
    Recorder recorder;
    const auto started = Clock::now();
    // The child stays silent for 700 ms and the reset lasts at least 600 ms of that, so
    // destruction waits for the child and does not kill it.
    runner.Start(Line("silent 700"), recorder.Callback()).reset();
    const auto took = Clock::now() - started;
    EXPECT_GE(took, 600ms);
    EXPECT_LT(took, 3s);
}

TEST_F(PlatformEncoderRunner, FinishedTellsWhenTheRunHasEnded) {
    PosixEncoderRunner runner(std::make_shared<QueuePoster>(), Programs(), kQuick);
    Recorder recorder;

    // A line that cannot start still gives a run handle, and that handle soon reports that it has
    // finished.
    auto unstartable = runner.Start((programFolder_ / "missing").string(), recorder.Callback());
    auto running = runner.Start(Line("silent 300"), recorder.Callback());
    EXPECT_FALSE(running->Finished());

    const auto until = Clock::now() + 3s;
    while (!(running->Finished() && unstartable->Finished()) && Clock::now() < until) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(unstartable->Finished());
    ASSERT_TRUE(running->Finished());
    const auto started = Clock::now();
    running.reset();
    // Destroying a run that has already finished has nothing left to wait for.
    EXPECT_LT(Clock::now() - started, 50ms);
}

// The child's last words may still wait in the GUI thread's queue when the run has finished:
// the run says so until they have been served.
TEST_F(PlatformEncoderRunner, AFinishedRunTellsWhetherItsLastPiecesHaveBeenServed) {
    auto poster = std::make_shared<QueuePoster>();
    PosixEncoderRunner runner(poster, Programs(), kQuick);
    Recorder recorder;
    auto run = runner.Start(Line("status 1 0"), recorder.Callback());
    const auto until = Clock::now() + 3s;
    while (!run->Finished() && Clock::now() < until) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(run->Finished());
    ASSERT_GT(poster->Pending(), 0u);
    // The run has finished, but its last piece is still in the queue, so it is not yet delivered;
    // one drain delivers it.
    EXPECT_FALSE(run->OutputDelivered());
    poster->Drain();
    EXPECT_TRUE(run->OutputDelivered());
    ASSERT_FALSE(recorder.Pieces().empty());
    EXPECT_NE(recorder.Pieces().back().find("status-1"), std::string::npos) << recorder.Pieces().back();
}

TEST_F(PlatformEncoderRunner, ExitCodeIsTheChildsOrNoneForALineThatDidNotStart) {
    // Codes up to 255 come back unchanged; a line that never started gives kNoExitCode rather than
    // any code.
    const std::vector<std::pair<std::string, int>> cases = {
        {Line("exit 0"), 0},
        {Line("exit 3"), 3},
        {Line("exit 255"), 255},
        {(programFolder_ / "missing").string() + " -y", IEncoderRun::kNoExitCode},
        {"", IEncoderRun::kNoExitCode},
    };
    PosixEncoderRunner runner(std::make_shared<QueuePoster>(), Programs(), kQuick);
    for (const auto& [line, expected] : cases) {
        Recorder recorder;
        auto run = runner.Start(line, recorder.Callback());
        const auto until = Clock::now() + 5s;
        while (!run->Finished() && Clock::now() < until) std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(run->Finished()) << line;
        EXPECT_EQ(run->ExitCode(), expected) << line;
    }
}

TEST_F(PlatformEncoderRunner, ArgumentsArriveExactlyInTheProgramFolder) {
    // Arguments that are hard to quote: embedded quotes, doubled blanks, a leading dash, trailing
    // and doubled backslashes, non-ASCII text, a tab and an empty argument; each must arrive byte
    // for byte.
    const std::vector<std::string> arguments = {
        "-y",
        "-i",
        "/home/user/My \"quoted\" clip.avi",
        "two  blanks",
        "-leading-dash",
        "trailing\\",
        "C:\\back\\slashes\\\\",
        "naïve ünïcode 映像.mp4",
        "tab\there",
        "",
    };
    std::string line = Line("echo");
    for (const auto& argument : arguments) {
        line += " " + QuoteArgument(argument);
    }
    EXPECT_TRUE(RunToEnd(line).empty());

    std::ifstream in(programFolder_ / "args.txt", std::ios::binary);
    ASSERT_TRUE(in) << "the helper wrote no report in the program folder";
    const std::string report{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::string> records;
    // The report is NUL-separated; each record ends at a NUL, so any text after the last NUL is
    // not counted.
    for (std::size_t start = 0, end; (end = report.find('\0', start)) != std::string::npos;
         start = end + 1) {
        records.push_back(report.substr(start, end - start));
    }
    // Two records come before the arguments: the folder the child ran in and the program path it
    // was started with.
    ASSERT_EQ(records.size(), arguments.size() + 2);
    // Compared after fs::canonical, so a folder reached through symbolic links still matches.
    EXPECT_EQ(fs::path(records[0]), fs::canonical(programFolder_));
    EXPECT_EQ(records[1], favc_.string());
    EXPECT_EQ(std::vector<std::string>(records.begin() + 2, records.end()), arguments);
}

TEST_F(PlatformEncoderRunner, StandardInputStaysOpen) {
    EXPECT_EQ(RunToEnd(Line("stdin")), std::vector<std::string>{"stdin-open\n"});
}

TEST_F(PlatformEncoderRunner, ChildLeadsItsOwnSessionWithoutTerminalOrOurDescriptors) {
    // A descriptor of ours that is not close-on-exec must still not reach the child.
    const int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 0);
    const auto pieces = RunToEnd(Line("identity"));
    ::close(leaky);
    // The helper reports that it leads its own session, has no controlling terminal and holds no
    // descriptors beyond the standard ones.
    EXPECT_EQ(pieces, std::vector<std::string>{"session-leader=1 terminal=0 extra-fds=0\n"});
}

// A program folder whose path holds blanks, with executables named after each part of it that
// ends before a blank: each writes a marker file when it runs.
TEST_F(PlatformEncoderRunner, OnlyOurEncoderRunsWhateverNamesAPartOfItsFolder) {
    const fs::path marker = folder_.Path() / "decoy-ran";
    // Each decoy appends the path it ran as to the marker file, so any run of a decoy leaves the
    // file behind.
    const std::string decoy = "#!/bin/sh\necho \"$0\" >> '" + marker.string() + "'\n";
    // Named for the parts of the program folder's path that end before a blank, which would run if
    // the line were cut at the first or second blank.
    for (const char* part : {"Program", "Program Files/Kestrava"}) {
        const fs::path path = folder_.WriteFile(part, decoy);
        // Gives the decoys execute permission, so only path resolution keeps them from running.
        fs::permissions(path, fs::perms::owner_all);
    }
    const std::vector<std::string> arguments = {"-y", "-i", "in put.avi", "out.mp4"};
    std::string line = Line("echo");
    for (const auto& argument : arguments) line += " " + QuoteArgument(argument);
    RunToEnd(line);

    EXPECT_FALSE(fs::exists(marker)) << "a decoy ran";
    std::ifstream in(programFolder_ / "args.txt", std::ios::binary);
    ASSERT_TRUE(in) << "our encoder did not run";
    const std::string report{std::istreambuf_iterator<char>(in), {}};
    // The report holds our favc's full path followed directly by the first argument.
    EXPECT_NE(report.find(favc_.string() + '\0' + "-y" + '\0'), std::string::npos) << report;
}

// The runner's children are its own until they are gone; nothing else is.
TEST_F(PlatformEncoderRunner, ItsChildrenAreListedAsItsOwnWhileTheyRun) {
    PosixEncoderRunner runner(std::make_shared<QueuePoster>(), Programs(), kQuick);
    ProcProcessTable all;
    // Shows only the entries of the full process table whose session the runner has recorded as
    // one of its own.
    TOwnProcessTable own(all, runner.Sessions());
    EXPECT_TRUE(own.Snapshot().empty());

    Recorder recorder;
    auto run = runner.Start(Line("sleep 400"), recorder.Callback());
    std::vector<IProcessTable::Entry> listed;
    const auto until = Clock::now() + 3s;
    while (listed.empty() && Clock::now() < until) {
        listed = own.Snapshot();
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].ExePath, favc_.string());
    // The child leads its own session, so its session id equals its pid; that session id is what
    // marks it as the runner's.
    EXPECT_EQ(listed[0].Session, listed[0].Pid);
    // The test program itself, and everything else of the user's, is not the runner's.
    EXPECT_FALSE(runner.Sessions()->Contains(static_cast<std::uint32_t>(::getsid(0))));

    while (!run->Finished() && Clock::now() < until) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(run->Finished());
    EXPECT_TRUE(own.Snapshot().empty());
    // Once the run has finished, its session is no longer counted as the runner's.
    EXPECT_FALSE(runner.Sessions()->Contains(listed[0].Pid));
}

}  // namespace
