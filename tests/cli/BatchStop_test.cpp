// Ctrl-C and SIGTERM: the batch stops as the window's Stop does, leaves playable outputs, a
// report and the log, and ends with 130; a second Ctrl-C ends the encoders at once.
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "cli/CliTestSupport.h"

using namespace cli_test;

namespace {

class BatchStop : public ::testing::TestWithParam<int> {
protected:
    ProgramFolder folder;
};

TEST_P(BatchStop, AnInterruptStopsTheRunningRowStartsNoOtherAndLeavesAPlayableOutput) {
    const int signal = GetParam();
    const fs::path in = folder.Folder("in");
    // Long enough that the first row is still being converted when the signal comes (a 30 s
    // clip converts in under a second here, before the first progress line reaches the test).
    const fs::path first = CopyClip(Clip("long.avi", 120, "640x480"), in / "first.avi");
    const fs::path second = CopyClip(Clip("b.mp4"), in / "second.mp4");
    const fs::path out = folder.Folder("out");
    const fs::path report = out / "report.json";
    StartedRun run(folder.Batch(), {"--jobs", "1", "--json", "--out", out.string(), "--report",
                                    report.string(), first.string(), second.string()});
    ASSERT_TRUE(WaitForOutputWritten(run, 30)) << run.Err();
    ASSERT_EQ(::kill(run.Pid(), signal), 0);
    RunResult result;
    ASSERT_TRUE(run.Wait(20, result)) << "the batch did not end after the signal";
    EXPECT_EQ(result.exitCode, 130) << result.err;

    const nlohmann::json json = ReadJson(report);
    EXPECT_EQ(json["interrupted"], true);
    EXPECT_EQ(json["exit_code"], 130);
    ASSERT_EQ(json["rows"].size(), 2u);
    EXPECT_EQ(json["rows"][0]["result"], "stopped");
    EXPECT_EQ(json["rows"][1]["result"], "skipped");
    EXPECT_EQ(json["totals"]["stopped"], 1);
    EXPECT_EQ(json["totals"]["skipped"], 1);
    // The stopped encoder finished its file: it plays, for part of the clip, under a name that
    // says it is partial.
    EXPECT_EQ(json["rows"][0]["output"], (out / "first.partial.mp4").string());
    const double seconds = ProbeSeconds(out / "first.partial.mp4");
    EXPECT_GT(seconds, 0);
    EXPECT_LT(seconds, 120);
    EXPECT_FALSE(fs::exists(out / "first.mp4"));
    EXPECT_FALSE(fs::exists(out / "second.mp4"));
    // The log holds the stopped row's command line, and no encoder of ours is left.
    bool logged = false;
    for (const std::string& line : folder.LogMessages())
        logged = logged || line == "parameter: " + json["rows"][0]["command"].get<std::string>();
    EXPECT_TRUE(logged);
    EXPECT_EQ(ProcessesOf(folder.Path() / "favc"), 0);
    EXPECT_NE(result.err.find("2 rows: 0 converted, 0 failed, 0 refused, 1 stopped, 1 not started in "),
              std::string::npos) << result.err;
}

// A hang-up (the terminal or the ssh connection closed) stops the batch as Ctrl-C does.
INSTANTIATE_TEST_SUITE_P(Signals, BatchStop, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

TEST(BatchStopTwice, ASecondInterruptEndsTheEncodersAtOnce) {
    ProgramFolder folder;
    const fs::path in = folder.Folder("in");
    std::vector<std::string> arguments{"--jobs", "2", "--json", "--quiet", "--out", folder.Folder("out").string()};
    for (const char* name : {"a.avi", "b.avi"})
        arguments.push_back(CopyClip(Clip("long.avi", 120, "640x480"), in / name).string());
    StartedRun run(folder.Batch(), arguments);
    ASSERT_TRUE(WaitForOutputWritten(run, 30)) << run.Err();
    ASSERT_EQ(::kill(run.Pid(), SIGINT), 0);
    ASSERT_EQ(::kill(run.Pid(), SIGINT), 0);
    RunResult result;
    ASSERT_TRUE(run.Wait(10, result));
    EXPECT_EQ(result.exitCode, 130);
    EXPECT_EQ(ProcessesOf(folder.Path() / "favc"), 0);
    const std::vector<nlohmann::json> events = JsonLines(result.out);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["event"], "batch-ended");
    EXPECT_EQ(events.back()["interrupted"], true);
}

}  // namespace
