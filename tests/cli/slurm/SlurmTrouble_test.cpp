// The batch command on the private Slurm when things go wrong: a Ctrl-C while sbatch waits for
// the controller, a controller that cannot be reached, a pending task cancelled by hand, an
// array Slurm refuses. Slurm's commands are the real ones, but where a test needs them slow or
// failing, a stand-in on PATH plays them and hands on to the real one.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "PrivateSlurm.h"
#include "cli/CliTestSupport.h"
#include "platform/CapturedRun.h"

using namespace cli_test;

namespace {

// The states of the job's tasks the controller lists, one a line.
std::string TaskStates(const std::string& job) {
    return RunCaptured({"squeue", "--noheader", "--array", "--states=all", "--jobs=" + job,
                        "--format=%T"})
        .Output;
}

class SlurmTrouble : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SuiteSlurm::Start(); }
    void SetUp() override {
        ASSERT_TRUE(SuiteSlurm::Failure().empty()) << SuiteSlurm::Failure();
        standIns_ = folder.Folder("stand-ins");
        const char* path = std::getenv("PATH");
        setup_.environment.emplace_back("PATH", standIns_.string() + ":" + (path ? path : ""));
    }
    void TearDown() override {
        if (!SuiteSlurm::Failure().empty()) return;
        // Whatever a test left in the queue goes, so the next test finds the node free.
        RunCaptured({"scancel", "--user=" + std::to_string(::getuid())});
        WaitFor(30, [] { return RunCaptured({"squeue", "--noheader"}).Output.empty(); });
    }

    // A stand-in for Slurm's `name` running `body` with sh; "$REAL" is the real command.
    void StandIn(const std::string& name, const std::string& body) {
        const fs::path real = RunCaptured({"sh", "-c", "command -v " + name}).Output;
        const fs::path file = standIns_ / name;
        std::ofstream(file) << "#!/bin/sh\nREAL=" << real.string().substr(0, real.string().find('\n'))
                            << "\n" << body;
        fs::permissions(file, fs::perms::owner_all);
    }

    // Half an hour of a tiny picture at one frame a second: quick to make, some seconds to convert.
    fs::path LongSource(const std::string& name) {
        const fs::path source = folder.Folder("in") / name;
        const std::string made = "ffmpeg -nostdin -v error -y -f lavfi -i color=c=gray:s=16x16:r=1 -t 1800 "
                                 "-c:v mpeg4 '" + source.string() + "'";
        EXPECT_EQ(std::system(made.c_str()), 0);
        return source;
    }

    std::vector<std::string> Batch(const std::vector<std::string>& extra, const std::vector<fs::path>& sources) {
        std::vector<std::string> arguments = {"--slurm", "--json", "--out", out.string(), "--report", report.string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        for (const fs::path& source : sources) arguments.push_back(source.string());
        return arguments;
    }

    ProgramFolder folder;
    fs::path standIns_;
    RunSetup setup_;
    const fs::path out = folder.Folder("out");
    const fs::path report = out / "report.json";
};

}  // namespace

// The terminal's Ctrl-C reaches its whole foreground group. sbatch must not die of it once the
// controller may hold the array: the command waits for its answer and then cancels the array.
// The stand-in submits the array held, so that no task can run to its end while the answer is
// slow (the private cluster starts a task at once, and a task converts in less than the wait).
TEST_F(SlurmTrouble, ACtrlCWhileSbatchWaitsForTheControllerCancelsWhatItTook) {
    StandIn("sbatch", "answer=$(\"$REAL\" --hold \"$@\"); code=$?\n"
                      "echo \"$answer\" > '" + (standIns_ / "taken").string() + "'\n"
                      "sleep 3\necho \"$answer\"\nexit $code\n");
    RunSetup setup = setup_;
    setup.ownGroup = true;
    StartedRun run(folder.Batch(), Batch({"--jobs", "1"}, {LongSource("a.mp4"), LongSource("b.mp4")}), setup);
    ASSERT_TRUE(WaitFor(60, [&] { return fs::exists(standIns_ / "taken") && fs::file_size(standIns_ / "taken") > 1; }))
        << run.Err();
    const std::string job = ReadText(standIns_ / "taken").substr(0, ReadText(standIns_ / "taken").find_first_of(";\n"));
    ASSERT_EQ(::kill(-run.Group(), SIGINT), 0);
    RunResult result;
    ASSERT_TRUE(run.Wait(60, result));
    EXPECT_EQ(result.exitCode, 130) << result.err;
    const nlohmann::json rows = ReadJson(report)["rows"];
    ASSERT_EQ(rows.size(), 2u) << rows;
    for (const nlohmann::json& row : rows) {
        EXPECT_TRUE(row["result"] == "stopped" || row["result"] == "skipped") << row;
        EXPECT_EQ(row["job"], job);
    }
    // Nothing of the array runs on once the command has ended.
    EXPECT_TRUE(WaitFor(15, [&] {
        const std::string states = TaskStates(job);
        return states.find("RUNNING") == std::string::npos && states.find("PENDING") == std::string::npos;
    })) << TaskStates(job);
}

// The controller goes away while the tasks run and end, and comes back: the batch waits for it,
// says so, and then reads how the tasks ended. squeue fails at once meanwhile (a stand-in), as
// it would after its own retries. The stand-in goes away itself at the first answer with every
// task started, keeping that answer back, so that a short task cannot end before the batch has
// missed the controller.
TEST_F(SlurmTrouble, AControllerThatGoesAwayWhileTheTasksEndIsWaitedFor) {
    const fs::path away = standIns_ / "away";
    const fs::path went = standIns_ / "went";
    const std::string unreachable =
        "echo 'squeue: error: Unable to contact slurm controller (connect failure)' >&2; exit 1\n";
    StandIn("squeue", "if [ -e '" + away.string() + "' ]; then\n" + unreachable + "fi\n"
                      "answer=$(\"$REAL\" \"$@\"); code=$?\n"
                      "if [ $code -eq 0 ] && [ -n \"$answer\" ] && [ ! -e '" + went.string() + "' ]; then\n"
                      "  case \"$answer\" in *PENDING*) ;; *) echo > '" + away.string() + "'; echo > '" +
                          went.string() + "'\n" + unreachable + ";; esac\n"
                      "fi\n"
                      "printf '%s\\n' \"$answer\"; exit $code\n");
    const std::vector<fs::path> sources = {CopyClip(Clip("clip.mp4", 4), folder.Folder("in") / "a.mp4"),
                                           CopyClip(Clip("clip.mp4", 4), folder.Folder("in") / "b.mp4")};
    StartedRun run(folder.Batch(), Batch({"--jobs", "2"}, sources), setup_);
    ASSERT_TRUE(WaitFor(60, [&] { return fs::exists(away); })) << run.Err();
    SuiteSlurm::Cluster().StopController();
    // Fifteen polls (the suite polls five times a second): a batch that counts a failed squeue as
    // a missing task, forgotten after ten, fails here.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(SuiteSlurm::Cluster().StartController()) << SuiteSlurm::Cluster().Logs();
    fs::remove(away);
    RunResult result;
    ASSERT_TRUE(run.Wait(90, result)) << run.Err();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("the Slurm controller cannot be reached (squeue: squeue: error: Unable to contact"),
              std::string::npos) << result.err;
    EXPECT_NE(result.err.find("the Slurm controller answers again"), std::string::npos) << result.err;
    for (const nlohmann::json& row : ReadJson(report)["rows"]) EXPECT_EQ(row["result"], "converted") << row;
}

TEST_F(SlurmTrouble, PastItsPatienceTheArrayIsCancelledAndWhatMayStillRunIsNamed) {
    const fs::path away = standIns_ / "away";
    StandIn("squeue", "if [ -e '" + away.string() + "' ]; then\n"
                      "  echo 'squeue: error: Unable to contact slurm controller (connect failure)' >&2; exit 1\n"
                      "fi\nexec \"$REAL\" \"$@\"\n");
    RunSetup setup = setup_;
    setup.environment.emplace_back("KESTRAVA_SLURM_PATIENCE", "2");
    StartedRun run(folder.Batch(), Batch({"--jobs", "1"}, {LongSource("a.mp4"), LongSource("b.mp4")}), setup);
    ASSERT_TRUE(WaitFor(60, [&] { return run.Out().find("\"progress\"") != std::string::npos; })) << run.Err();
    std::ofstream(away) << "away\n";
    RunResult result;
    ASSERT_TRUE(run.Wait(60, result)) << run.Err();
    fs::remove(away);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const nlohmann::json rows = ReadJson(report)["rows"];
    ASSERT_EQ(rows.size(), 2u);
    const std::string job = rows[0]["job"];
    EXPECT_NE(result.err.find("the Slurm controller could not be reached for "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("the array " + job + " was cancelled; these tasks may still run and write their outputs: " +
                              job + "_0 (" + rows[0]["source"].get<std::string>() + "), " + job + "_1 ("),
              std::string::npos) << result.err;
    // Each row is judged by its output: the first may have converted whole meanwhile; the second
    // had not, whether it started or not.
    EXPECT_TRUE(rows[0]["result"] == "converted" ||
                rows[0]["reason"].get<std::string>().find("may still run") != std::string::npos) << rows[0];
    EXPECT_EQ(rows[1]["result"], "failed") << rows[1];
    EXPECT_EQ(rows[1]["reason"].get<std::string>().rfind("the Slurm controller could not be reached for ", 0), 0u)
        << rows[1];
    EXPECT_NE(rows[1]["reason"].get<std::string>().find("the task " + job + "_1 may still run: "),
              std::string::npos) << rows[1];
    EXPECT_TRUE(WaitFor(15, [&] {
        const std::string states = TaskStates(job);
        return states.find("RUNNING") == std::string::npos && states.find("PENDING") == std::string::npos;
    })) << TaskStates(job);
}

// One of two tasks still pending is cancelled by hand: Slurm takes it out of the array's pending
// list and keeps no record of it.
TEST_F(SlurmTrouble, APendingTaskCancelledWithScancelIsReportedCancelled) {
    StartedRun run(folder.Batch(),
                   Batch({"--jobs", "1"}, {LongSource("a.mp4"), CopyClip(Clip("clip.mp4"), folder.Folder("in") / "b.mp4"),
                                           CopyClip(Clip("clip.mp4"), folder.Folder("in") / "c.mp4")}),
                   setup_);
    ASSERT_TRUE(WaitFor(60, [&] { return run.Out().find("\"row-started\"") != std::string::npos; })) << run.Err();
    const std::string jobs = RunCaptured({"squeue", "--noheader", "--format=%F"}).Output;
    const std::string job = jobs.substr(0, jobs.find('\n'));
    ASSERT_EQ(RunCaptured({"scancel", job + "_2"}).Status, 0);
    RunResult result;
    ASSERT_TRUE(run.Wait(60, result)) << run.Err();
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const nlohmann::json rows = ReadJson(report)["rows"];
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["result"], "converted") << rows[0];
    EXPECT_EQ(rows[1]["result"], "converted") << rows[1];
    EXPECT_EQ(rows[2]["result"], "failed") << rows[2];
    EXPECT_EQ(rows[2]["reason"], "Slurm: cancelled before it started (the task " + job +
                                     "_2 left the queue while pending)");
}

// Nothing was submitted: no working folder stays, no row is logged as started, and the report
// says so of every row.
TEST_F(SlurmTrouble, AnArraySlurmRefusesLeavesNothingButAReportOfRowsNotSubmitted) {
    const RunResult run = RunProgram(folder.Batch(),
                                     Batch({"--partition", "no-such-partition", "--quiet"},
                                           {CopyClip(Clip("clip.mp4"), folder.Folder("in") / "a.mp4"),
                                            CopyClip(Clip("clip.mp4"), folder.Folder("in") / "b.mp4")}));
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("kestrava-batch: the batch could not be submitted to Slurm: sbatch: "), std::string::npos)
        << run.err;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(out)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"report.json"});
    const nlohmann::json json = ReadJson(report);
    ASSERT_EQ(json["rows"].size(), 2u);
    for (const nlohmann::json& row : json["rows"]) EXPECT_EQ(row["result"], "not submitted") << row;
    EXPECT_EQ(json["totals"]["not_submitted"], 2);
    EXPECT_EQ(json["exit_code"], 2);
    for (const std::string& line : folder.LogMessages())
        EXPECT_EQ(line.rfind("parameter: ", 0), std::string::npos) << line;
}
