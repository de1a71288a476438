/*
 * Tests the Linux process table built from /proc: its snapshots, its Terminate, the stat-line
 * parser and pid check behind them, and DelayedKill, which sends a late SIGKILL only if a pid
 * still belongs to the same process. Children are the test helper copied under unique names and
 * started with TestChild; each test waits for its "ready" line before looking at it. Process
 * identity is checked by pid together with the start time read from its stat line.
 */
#include "platform/ProcProcessTable.h"

#include "platform/ProcStat.h"
#include "platform/TestChild.h"
#include "platform/TestFolder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <fstream>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Linear search; entries are few enough for this in a test.
std::optional<IProcessTable::Entry> FindPid(const std::vector<IProcessTable::Entry>& entries,
                                            std::uint32_t pid) {
    for (const auto& entry : entries) {
        if (entry.Pid == pid) {
            return entry;
        }
    }
    return std::nullopt;
}

TEST(PlatformProcessTable, ListsAStartedProgramWithItsFullName) {
    TestFolder folder("kestrava-table");
    // Longer than the kernel's 15-character command name, so the name must come from the file.
    const std::string name = UniqueProgramName("table-find");
    const fs::path program = folder.CopyHelper("Program Dir/" + name);
    TestChild child(program.string(), {"sleep", "5000"});
    ASSERT_TRUE(child.WaitForOutput("ready", 3s));

    // The entries must come sorted by strictly rising pid, and the test program itself must be
    // listed under its own name.
    const auto entries = ProcProcessTable().Snapshot();
    const auto entry = FindPid(entries, static_cast<std::uint32_t>(child.Pid()));
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->ExeName, name);
    EXPECT_EQ(entry->ExePath, program.string());
    EXPECT_EQ(entry->Session, static_cast<std::uint32_t>(::getsid(child.Pid())));

    for (std::size_t i = 1; i < entries.size(); ++i) {
        EXPECT_LT(entries[i - 1].Pid, entries[i].Pid);
    }
    const auto self = FindPid(entries, static_cast<std::uint32_t>(::getpid()));
    ASSERT_TRUE(self.has_value());
    EXPECT_EQ(self->ExeName, "platform_tests");
}

TEST(PlatformProcessTable, DeletedExecutableKeepsItsPlainName) {
    TestFolder folder("kestrava-table");
    const std::string name = UniqueProgramName("table-deleted");
    const fs::path program = folder.CopyHelper(name);
    TestChild child(program.string(), {"sleep", "5000"});
    ASSERT_TRUE(child.WaitForOutput("ready", 3s));
    // Linux adds " (deleted)" to the exe link of a removed program; the table must report the name
    // and path without it.
    fs::remove(program);

    const auto entry =
        FindPid(ProcProcessTable().Snapshot(), static_cast<std::uint32_t>(child.Pid()));
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->ExeName, name);
    EXPECT_EQ(entry->ExePath, program.string());
}

TEST(PlatformProcessTable, EndedChildNotYetReapedIsNotListed) {
    TestFolder folder("kestrava-table");
    TestChild child(folder.CopyHelper(UniqueProgramName("table-zombie")).string(), {"exit", "0"});
    const auto until = Clock::now() + 3s;
    // State 'Z' means the child has exited but has not yet been waited for.
    while (child.State() != 'Z' && Clock::now() < until) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(child.State(), 'Z');
    EXPECT_FALSE(
        FindPid(ProcProcessTable().Snapshot(), static_cast<std::uint32_t>(child.Pid())));
    // The child is reaped only here, after the check, so it stays a zombie during the snapshot.
    EXPECT_TRUE(child.WaitForExit(1s).has_value());
}

TEST(PlatformProcessTable, TerminateAsksFirstAndKillsWhatStays) {
    struct TerminateCase {
        const char* Mode;
        int Signal;
        std::chrono::milliseconds AtLeast;
        std::chrono::milliseconds AtMost;
    };
    // A child that honours SIGTERM ends within a second; one that ignores it is ended by SIGKILL
    // between 1.5 and 3.5 s later, so the kill is scheduled rather than waited for.
    const std::vector<TerminateCase> cases = {
        {"sleep", SIGTERM, 0ms, 1000ms},
        {"ignore-term", SIGKILL, 1500ms, 3500ms},
    };
    TestFolder folder("kestrava-table");
    ProcProcessTable table;
    for (const auto& c : cases) {
        TestChild child(folder.CopyHelper(UniqueProgramName("table-term")).string(),
                        {c.Mode, "10000"});
        ASSERT_TRUE(child.WaitForOutput("ready", 3s)) << c.Mode;

        const auto started = Clock::now();
        EXPECT_TRUE(table.Terminate(static_cast<std::uint32_t>(child.Pid()))) << c.Mode;
        EXPECT_LT(Clock::now() - started, 100ms) << "Terminate must not wait: " << c.Mode;

        const auto status = child.WaitForExit(5s);
        const auto took = Clock::now() - started;
        ASSERT_TRUE(status.has_value()) << c.Mode;
        ASSERT_TRUE(WIFSIGNALED(*status)) << c.Mode;
        EXPECT_EQ(WTERMSIG(*status), c.Signal) << c.Mode;
        EXPECT_GE(took, c.AtLeast) << c.Mode;
        EXPECT_LE(took, c.AtMost) << c.Mode;
    }
}

// The stop loop asks every 100 ms; an encoder still writing its trailer must get one request,
// since a second signal ends it at once.
TEST(PlatformProcessTable, RepeatedTerminateSignalsOnce) {
    TestFolder folder("kestrava-table");
    ProcProcessTable table;
    TestChild child(folder.CopyHelper(UniqueProgramName("table-once")).string(),
                    {"finish-on-term", "600"});
    ASSERT_TRUE(child.WaitForOutput("ready", 3s));
    const auto pid = static_cast<std::uint32_t>(child.Pid());
    // Four requests 100 ms apart all fall within the helper's 600 ms finish; exit code 0 shows
    // that only the first one was delivered as a signal.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(table.Terminate(pid));
        std::this_thread::sleep_for(100ms);
    }
    const auto status = child.WaitForExit(5s);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

TEST(PlatformProcessTable, TerminateRefusesWhatItCannotSignal) {
    // kill() treats 0 as the caller's process group, and values above INT_MAX become negative
    // pid_t values that name groups or, for -1, every process, so all of these are refused.
    EXPECT_FALSE(IsSignallablePid(0));
    EXPECT_FALSE(IsSignallablePid(static_cast<std::uint32_t>(INT_MAX) + 1));
    EXPECT_FALSE(IsSignallablePid(0xFFFFFFFFu));
    EXPECT_TRUE(IsSignallablePid(1));
    EXPECT_TRUE(IsSignallablePid(static_cast<std::uint32_t>(INT_MAX)));

    // A pid above the system's largest belongs to no process.
    long pidMax = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> pidMax;
    ASSERT_GT(pidMax, 0);
    // One more than /proc/sys/kernel/pid_max is a valid-looking pid that no process can have.
    EXPECT_FALSE(ProcProcessTable().Terminate(static_cast<std::uint32_t>(pidMax + 1)));
}

TEST(PlatformProcStat, ParsesNamesWithBlanksAndParentheses) {
    // In proc(5) order, after the name: state S, then session as the fourth number (3), flags as
    // the seventh (4194560) and start time as the twentieth (987654).
    const std::string fields =
        " S 1 2 3 0 -1 4194560 10 0 0 0 5 6 0 0 20 0 1 0 987654 1000 100";
    // The name holds a blank and its own parentheses, so the name must end at the last ')' of the
    // line, not at the first one.
    const auto stat = ParseProcStat(("42 (odd ) (name)" + fields).c_str());
    ASSERT_TRUE(stat.has_value());
    EXPECT_EQ(stat->State, 'S');
    EXPECT_EQ(stat->Flags, 4194560u);
    EXPECT_EQ(stat->Session, 3u);
    EXPECT_EQ(stat->StartTime, 987654u);

    // A line that ends before the start-time field is rejected, as are lines with no name in
    // parentheses and empty lines.
    EXPECT_FALSE(ParseProcStat("42 (short) Z 1 2").has_value());
    EXPECT_FALSE(ParseProcStat("no parenthesis at all").has_value());
    EXPECT_FALSE(ParseProcStat("").has_value());
}

}  // namespace

namespace {

TEST(PlatformDelayedKill, KillsOnlyTheProcessThatWasMeant) {
    TestFolder folder("kestrava-table");
    TestChild meant(folder.CopyHelper(UniqueProgramName("kill-meant")).string(),
                    {"ignore-term", "10000"});
    TestChild other(folder.CopyHelper(UniqueProgramName("kill-other")).string(),
                    {"ignore-term", "10000"});
    ASSERT_TRUE(meant.WaitForOutput("ready", 3s));
    ASSERT_TRUE(other.WaitForOutput("ready", 3s));
    const auto meantStat = ReadProcStat(meant.Pid());
    const auto otherStat = ReadProcStat(other.Pid());
    ASSERT_TRUE(meantStat && otherStat);

    {
        // The destructor delivers every kill that falls due within the 100 ms delay before it
        // returns.
        DelayedKill kill(100ms);
        kill.Schedule(meant.Pid(), meantStat->StartTime);
        // A different start time stands for a pid that a new process has taken since.
        kill.Schedule(other.Pid(), otherStat->StartTime + 1);
    }  // delivers what falls due before it returns

    const auto status = meant.WaitForExit(2s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
    EXPECT_FALSE(other.WaitForExit(200ms).has_value());
    // The unchanged start time shows that the same process still holds the pid and was not
    // replaced.
    EXPECT_EQ(ReadProcStat(other.Pid())->StartTime, otherStat->StartTime);
}

// Its owner ends (the program quits, the batch command returns) without waiting out the delay of
// kills that are no longer needed: the ended process, whether reaped or a zombie, and the one
// stopped after the owner's end began.
TEST(PlatformDelayedKill, AnOwnerEndsWithoutWaitingForProcessesThatHaveEnded) {
    TestFolder folder("kestrava-table");
    TestChild reaped(folder.CopyHelper(UniqueProgramName("kill-reaped")).string(), {"sleep", "10000"});
    TestChild zombie(folder.CopyHelper(UniqueProgramName("kill-zombie")).string(), {"sleep", "10000"});
    TestChild later(folder.CopyHelper(UniqueProgramName("kill-later")).string(), {"sleep", "10000"});
    for (TestChild* child : {&reaped, &zombie, &later}) ASSERT_TRUE(child->WaitForOutput("ready", 3s));
    const auto reapedStat = ReadProcStat(reaped.Pid());
    const auto zombieStat = ReadProcStat(zombie.Pid());
    const auto laterStat = ReadProcStat(later.Pid());
    ASSERT_TRUE(reapedStat && zombieStat && laterStat);

    const auto started = Clock::now();
    std::thread stopper;
    {
        // A 30 s delay that the owner must not wait out, because every scheduled process ends
        // before it would fall due.
        DelayedKill kill(30s);
        kill.Schedule(reaped.Pid(), reapedStat->StartTime);
        kill.Schedule(zombie.Pid(), zombieStat->StartTime);
        kill.Schedule(later.Pid(), laterStat->StartTime);
        ASSERT_EQ(::kill(reaped.Pid(), SIGTERM), 0);
        ASSERT_TRUE(reaped.WaitForExit(3s).has_value());
        ASSERT_EQ(::kill(zombie.Pid(), SIGTERM), 0);
        while (zombie.State() != 'Z' && Clock::now() - started < 3s) std::this_thread::sleep_for(5ms);
        ASSERT_EQ(zombie.State(), 'Z');
        // Ends while the owner is already ending.
        stopper = std::thread([&] {
            std::this_thread::sleep_for(200ms);
            ::kill(later.Pid(), SIGTERM);
        });
    }
    stopper.join();
    // Well under the 30 s delay: the destructor noticed the reaped process, the zombie and the
    // late-ended one without waiting.
    EXPECT_LT(Clock::now() - started, 10s);
    EXPECT_TRUE(later.WaitForExit(3s).has_value());
}

}  // namespace
