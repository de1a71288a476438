// The command under the signals a careless user or a closed terminal sends: nothing left running
// unsupervised, never an empty report.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "cli/CliTestSupport.h"

using namespace cli_test;

namespace {

// Whether process `pid` has a handler of its own for `signal` (its status's SigCgt mask).
bool Catches(int pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (signal - 1)) & 1;
    }
    return false;
}

class BatchSignals : public ::testing::Test {
protected:
    ProgramFolder folder;
};

// The command killed outright (SIGKILL, the out-of-memory killer): its encoders are told by the
// system and finish their files instead of writing on with nobody to check them.
TEST_F(BatchSignals, EncodersFinishTheirFilesWhenTheCommandIsKilled) {
    const fs::path source = CopyClip(Clip("long.avi", 120, "640x480"), folder.Folder("in") / "long.avi");
    const fs::path out = folder.Folder("out");
    const fs::path report = out / "report.json";
    StartedRun run(folder.Batch(), {"--json", "--out", out.string(), "--report", report.string(),
                                    source.string()});
    ASSERT_TRUE(WaitForOutputWritten(run, 30)) << run.Err();
    ASSERT_EQ(::kill(run.Pid(), SIGKILL), 0);
    RunResult result;
    ASSERT_TRUE(run.Wait(10, result));
    EXPECT_TRUE(WaitFor(5, [&] { return ProcessesOf(folder.Path() / "favc") == 0; }))
        << "the encoder went on without its command";
    const double seconds = ProbeSeconds(out / "long.mp4");
    EXPECT_GT(seconds, 0);
    EXPECT_LT(seconds, 120);
    // No report rather than an empty one.
    EXPECT_FALSE(fs::exists(report));
}

// "--json | head -1": the reader goes away after one line; the batch goes on to its end.
TEST_F(BatchSignals, AReaderOfTheEventsThatGoesAwayEndsTheEventsNotTheBatch) {
    const fs::path in = folder.Folder("in");
    const fs::path out = folder.Folder("out");
    const fs::path report = out / "report.json";
    int ends[2];
    // Close-on-exec: the command holds only the end it writes to.
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    RunSetup setup;
    setup.output = ends[1];
    StartedRun run(folder.Batch(), {"--json", "--jobs", "1", "--out", out.string(), "--report", report.string(),
                                    CopyClip(Clip("a.mp4"), in / "a.mp4").string(),
                                    CopyClip(Clip("b.mp4"), in / "b.mp4").string()},
                   setup);
    ::close(ends[1]);
    char first = 0;
    ASSERT_EQ(::read(ends[0], &first, 1), 1);
    ::close(ends[0]);
    RunResult result;
    ASSERT_TRUE(run.Wait(60, result));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const nlohmann::json json = ReadJson(report);
    EXPECT_EQ(json["totals"]["converted"], 2);
}

// Ctrl-C while the sources are still probed: the batch ends with 130 and a whole report, the
// sources it did not come to listed as skipped, and no encoder starts.
TEST_F(BatchSignals, AnInterruptWhileTheSourcesAreProbedEndsWithAWholeReport) {
    const fs::path clip = CopyClip(Clip("clip.mp4"), folder.Folder("in") / "clip0.mp4");
    const int count = 400;
    for (int i = 1; i < count; ++i)
        fs::create_hard_link(clip, folder.Folder("in") / ("clip" + std::to_string(i) + ".mp4"));
    const fs::path out = folder.Folder("out");
    const fs::path report = out / "report.json";
    RunSetup setup;
    setup.ownGroup = true;
    StartedRun run(folder.Batch(), {"--out", out.string(), "--report", report.string(),
                                    folder.Folder("in").string()},
                   setup);
    // Once its handlers are in place, which they are before the probing starts.
    ASSERT_TRUE(WaitFor(10, [&] { return Catches(run.Pid(), SIGINT); }));
    ASSERT_EQ(::kill(-run.Group(), SIGINT), 0);
    RunResult result;
    ASSERT_TRUE(run.Wait(30, result));
    EXPECT_EQ(result.exitCode, 130) << result.err;
    const nlohmann::json json = ReadJson(report);
    EXPECT_EQ(json["interrupted"], true);
    EXPECT_EQ(json["rows"].size(), static_cast<std::size_t>(count));
    EXPECT_EQ(json["totals"]["skipped"], count) << json["totals"];
    int notProbed = 0;
    for (const nlohmann::json& row : json["rows"])
        notProbed += row["reason"] == "not probed: the batch was interrupted first" ? 1 : 0;
    EXPECT_GT(notProbed, 0) << "the interrupt came after the probing";
    EXPECT_FALSE(fs::exists(out / "clip0.mp4"));
    for (const std::string& line : folder.LogMessages())
        EXPECT_EQ(line.rfind("parameter: ", 0), std::string::npos) << line;
}

}  // namespace
