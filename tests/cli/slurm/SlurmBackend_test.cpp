// The Slurm backend under the rows' scheduler, against a cluster played by the test: each poll's
// squeue lines as the controller writes them, its failures, and the tasks' output files.
#include "cli/slurm/SlurmBackend.h"

#include "conversion/RowScheduler.h"
#include "fakes/FakeLogClock.h"
#include "fakes/ManualScheduler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

// The controller as the test plays it.
class StandInSlurm : public ISlurmClient {
public:
    // What squeue prints for the array at the next polls (kSlurmTaskFormat lines); `unreachable`
    // not empty: squeue fails with these words instead.
    std::string squeue;
    std::string unreachable;
    std::string refuse;  // sbatch's words when it refuses
    std::vector<std::string> submitted;  // scripts
    std::vector<std::string> names;      // job names
    std::vector<std::pair<std::string, bool>> cancels;
    bool cancelFails = false;
    int queries = 0;

    // A non-empty `refuse` throws before anything is recorded, so a refused batch leaves
    // `submitted` and `names` empty. Every accepted submission gets the fixed id 4242, which is
    // the id `Tasks` expects.
    std::string Submit(const std::string& scriptPath, const std::string& jobName) override {
        if (!refuse.empty()) throw SlurmError(refuse);
        submitted.push_back(scriptPath);
        names.push_back(jobName);
        return "4242";
    }
    std::vector<SlurmTaskRecord> Tasks(const std::string& jobId) override {
        // The counter goes up before any failure, so `queries` counts every call, including the
        // ones that throw. The refused-submission test relies on it staying 0.
        ++queries;
        EXPECT_EQ(jobId, "4242");
        if (!unreachable.empty()) throw SlurmError(unreachable);
        // The test's lines go through the same `ParseSlurmTaskRecords` as real squeue output, so
        // each case exercises that parser too.
        return ParseSlurmTaskRecords(squeue);
    }
    // The call is recorded before `cancelFails` throws, so a scancel that fails still appears in
    // `cancels` as an attempt, with its job id and its `now` flag.
    void Cancel(const std::string& jobId, bool now) override {
        cancels.emplace_back(jobId, now);
        if (cancelFails) throw SlurmError("scancel: error: Unable to contact slurm controller");
    }
};

// The fixture is also the scheduler's `IBatchEvents`: `Make` passes `*this` in
// `TRowSchedulerParts`, and `RowEnded` collects the numbers of the rows that ended.
class SlurmBackendTest : public ::testing::Test, public IBatchEvents {
protected:
    void SetUp() override {
        // `mkdtemp` replaces the XXXXXX in the array itself, so `root_` is read from `pattern`
        // after the call.
        char pattern[] = "/tmp/slurm-backend-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "work");
        fs::create_directories(root_ / "out");
        fs::create_directories(root_ / "prog");
    }
    void TearDown() override {
        // The scheduler was built over `*backend`, so it is destroyed first. Both go before the
        // folder they write to is removed.
        batch.reset();
        backend.reset();
        fs::remove_all(root_);
    }

    // Each call replaces the backend and the scheduler. `patienceSeconds` is how long the backend
    // waits for an unreachable controller. Rows are numbered from 1, while tasks and clip names
    // count from 0: row 1 is task 0 and clip0.mp4.
    void Make(int rows, int patienceSeconds = 600) {
        SlurmArraySpec spec;
        spec.WorkFolder = (root_ / "work").string();
        spec.ProgramFolder = (root_ / "prog").string();
        spec.JobName = "kestrava-batch-test";
        backend = std::make_unique<TSlurmBackend>(
            slurm, spec, DefaultFileSystem(), clock,
            [this](const std::string& text) { notices.push_back(text); }, patienceSeconds);
        std::vector<TRowResult> list;
        for (int i = 0; i < rows; ++i) {
            TRowResult row;
            row.Number = i + 1;
            row.Row.Source = "clip" + std::to_string(i) + ".mp4";
            list.push_back(row);
        }
        batch = std::make_unique<TRowScheduler>(
            list,
            [this](const TRowResult& r) {
                TConversionRow row;
                row.Source = r.Row.Source;
                // `Number - 1` maps the row back to the zero-based index, so row 3 writes
                // out/clip2.mp4.
                row.OutputFile = Output(static_cast<std::size_t>(r.Number - 1));
                row.CommandLine = "/prog/favc -i " + row.Source + " " + row.OutputFile;
                // Two seconds, the same as `time=00:00:02.00` in the converted case's task output.
                row.LengthSeconds = 2;
                return row;
            },
            TRowSchedulerParts{*backend, judge, timers, clock, log, *this}, 0);
        batch->Start();
        // Runs what is due at the current time without moving the clock. Tests read
        // `slurm.submitted` right after `Make`, before any poll.
        timers.RunFor(0);
    }

    std::string Output(std::size_t row) const {
        return (root_ / "out" / ("clip" + std::to_string(row) + ".mp4")).string();
    }
    void WriteOutput(std::size_t row) { std::ofstream(Output(row)) << "data"; }
    void WriteTaskOutput(std::size_t task, const std::string& text) {
        // This is the file of a task's own words, under the work folder, which the backend reads
        // when judging how the task ended.
        std::ofstream(SlurmTaskOutputPath((root_ / "work").string(), task)) << text;
    }
    // One poll of the scheduler, with the controller saying `lines`.
    void Poll(const std::string& lines) {
        slurm.squeue = lines;
        // `squeue` is set first, so the one poll that a single `kPollMilliseconds` step brings
        // reads these lines.
        timers.RunFor(TSlurmBackend::kPollMilliseconds);
    }
    const TRowResult& Row(std::size_t row) const { return batch->Rows()[row]; }
    std::string State(std::size_t row) const { return RowStateName(Row(row).State); }

    void RowEnded(const TRowResult& r) override { ended.push_back(r.Number); }

    fs::path root_;
    ManualScheduler timers;
    SchedulerClock clock{timers};
    FakeLogClock logClock;
    std::unique_ptr<TAppFunc> logHolder;
    TAppFunc log{(fs::temp_directory_path() / "").string(), DefaultFileSystem(), logClock};
    TRowVerdictJudge judge{DefaultFileSystem(), nullptr, log};
    StandInSlurm slurm;
    std::unique_ptr<TSlurmBackend> backend;
    std::unique_ptr<TRowScheduler> batch;
    std::vector<std::string> notices;
    std::vector<int> ended;
};

TEST_F(SlurmBackendTest, EveryRowIsOneTaskOfOneArraySubmittedUnderTheBatchsName) {
    Make(3);
    // Three rows make one submission, with a single array of tasks 0 to 2. That is why the script
    // must hold `--array=0-2`.
    ASSERT_EQ(slurm.submitted.size(), 1u);
    EXPECT_EQ(slurm.names[0], "kestrava-batch-test");
    std::ifstream script(slurm.submitted[0]);
    const std::string text{std::istreambuf_iterator<char>(script), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("#SBATCH --array=0-2\n"), std::string::npos) << text;
    for (std::size_t task = 0; task < 3; ++task) {
        std::ifstream row(SlurmRowCommandPath((root_ / "work").string(), task));
        std::string line;
        std::getline(row, line);
        // Each task's command file starts with its row's command line, so task 1 runs the command
        // of row 2.
        EXPECT_EQ(line, Row(task).Row.CommandLine);
        ASSERT_TRUE(Row(task).Placement);
        EXPECT_EQ(Row(task).Placement->Job, "4242");
        EXPECT_EQ(Row(task).Placement->Task, static_cast<int>(task));
    }
}

// Each way a task ends, as squeue's own line says it.
TEST_F(SlurmBackendTest, EachEndingOfATaskIsTheRowsResult) {
    // The sixth field is the exit code times 256. For example, 32000 is 125×256, and the "not a
    // word" reason reports 125; 32256 carries 126 and 256 carries 1.
    struct Case {
        const char* name;
        const char* line;        // squeue's line for task 0 once it has ended
        const char* taskOutput;  // what the task wrote
        bool output;             // the row's output file is there
        const char* result;
        const char* reason;
    } cases[] = {
        {"converted", "0|4243|COMPLETED|None|n1|0|", "size=1kB time=00:00:02.00\n", true, "converted", ""},
        {"time limit", "0|4243|TIMEOUT|TimeLimit|n1|15|", "", false, "failed",
         "Slurm: time limit reached (TIMEOUT, TimeLimit, node n1)"},
        {"node failure", "0|4243|NODE_FAIL|None|n1|0|", "", false, "failed",
         "Slurm: node failure (NODE_FAIL, node n1)"},
        {"out of memory", "0|4243|OUT_OF_MEMORY|None|n1|0|", "", false, "failed",
         "Slurm: out of memory (OUT_OF_MEMORY, node n1)"},
        {"cancelled by someone", "0|4243|CANCELLED|None|n1|15|", "", false, "failed",
         "Slurm: cancelled (CANCELLED, node n1)"},
        {"encoder failed", "0|4243|FAILED|NonZeroExitCode|n1|256|", "Error opening input\n", false,
         "failed", "Error opening input"},
        // The task mode's own words, whatever they say, carried by its exit code.
        {"no program folder", "0|4243|FAILED|NonZeroExitCode|n1|32256|",
         "kestrava-batch: the node n1 cannot see the program folder /prog\n", false, "failed",
         "kestrava-batch: the node n1 cannot see the program folder /prog"},
        {"not a word", "0|4243|FAILED|NonZeroExitCode|n1|32000|", "", false, "failed",
         "the task ended with 125 on node n1 without a word: the node cannot see the batch's working folder "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `root_` lives across the cases while `Make` replaces the backend and scheduler. Files
        // left by the previous case would otherwise be judged again.
        fs::remove(Output(0));
        fs::remove(SlurmTaskOutputPath((root_ / "work").string(), 0));
        Make(1);
        // A first poll showing RUNNING starts the row, so the second poll is the one that ends it.
        Poll("0|4243|RUNNING|None|n1|0|");
        EXPECT_EQ(State(0), "running");
        WriteTaskOutput(0, c.taskOutput);
        if (c.output) WriteOutput(0);
        Poll(c.line);
        ASSERT_TRUE(batch->Finished());
        EXPECT_EQ(State(0), c.result);
        std::string reason = c.reason;
        // The "not a word" reason ends with the working folder's path, which exists only at run
        // time, so it is appended here.
        if (reason.find("working folder ") != std::string::npos) reason += (root_ / "work").string();
        EXPECT_EQ(Row(0).Reason, reason);
        EXPECT_EQ(Row(0).Placement->Node, "n1");
        // `TaskJob` is the task's own job id from the second field, 4243, not the array's 4242.
        EXPECT_EQ(Row(0).Placement->TaskJob, "4243");
    }
}

TEST_F(SlurmBackendTest, APendingTaskCancelledByScancelIsReportedCancelled) {
    Make(3);
    // `1-2%1` is a single squeue line for the pending tasks 1 and 2. After the cancel it narrows
    // to `1%1`, and task 2 is simply absent.
    Poll("0|4243|RUNNING|None|n1|0|\n1-2%1|4242|PENDING|JobArrayTaskLimit||0|");
    // scancel 4242_2: Slurm drops it from the pending list and keeps no record of it.
    for (int poll = 0; poll < TSlurmBackend::kCancelledPolls; ++poll)
        Poll("0|4243|RUNNING|None|n1|0|\n1%1|4242|PENDING|JobArrayTaskLimit||0|");
    EXPECT_EQ(State(2), "failed");
    EXPECT_EQ(Row(2).Reason, "Slurm: cancelled before it started (the task 4242_2 left the queue while pending)");
    // Task 1 is still listed as pending, so only the task that left the queue is failed.
    EXPECT_EQ(State(1), "waiting");
}

TEST_F(SlurmBackendTest, AControllerThatCannotBeReachedIsWaitedForAndItsTasksFollowedWhenItIsBack) {
    Make(2, 60);
    Poll("0|4243|RUNNING|None|n1|0|\n1|4244|RUNNING|None|n1|0|");
    slurm.unreachable = "squeue: error: Unable to contact slurm controller (connect failure)";
    // Fifty one-second steps stay under the sixty-second patience. Many failing polls still give a
    // single notice and end no row.
    for (int second = 0; second < 50; ++second) timers.RunFor(1000);
    // Failing squeue calls are no missing tasks: nothing ended.
    EXPECT_EQ(State(0), "running");
    EXPECT_EQ(State(1), "running");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("the Slurm controller cannot be reached (squeue: error: Unable to contact"),
              std::string::npos) << notices[0];
    slurm.unreachable.clear();
    WriteOutput(0);
    // The first answering poll both announces the controller's return and ends row 0, whose output
    // file was written while it was away.
    Poll("0|4243|COMPLETED|None|n1|0|\n1|4244|RUNNING|None|n1|0|");
    EXPECT_EQ(notices.back(), "the Slurm controller answers again");
    EXPECT_EQ(State(0), "converted");
    EXPECT_EQ(State(1), "running");
    EXPECT_TRUE(slurm.cancels.empty());
}

TEST_F(SlurmBackendTest, PastItsPatienceTheArrayIsCancelledAndWhatMayStillRunIsNamed) {
    Make(3, 60);
    Poll("0|4243|RUNNING|None|n1|0|\n1|4244|RUNNING|None|n1|0|\n2|4242|PENDING|Priority||0|");
    slurm.unreachable = "squeue: error: Unable to contact slurm controller (connect failure)";
    slurm.cancelFails = true;
    WriteOutput(0);  // converted whole while the controller was away
    // Sixty-two seconds passes the sixty-second patience. The loop stops as soon as the batch
    // finishes.
    for (int second = 0; second < 62 && !batch->Finished(); ++second) timers.RunFor(1000);
    ASSERT_TRUE(batch->Finished());
    ASSERT_EQ(slurm.cancels.size(), 1u);
    // The cancel asked for is a plain one (`now` false). Because it fails, the last notice hands
    // the user the scancel command and the tasks that may still run.
    EXPECT_EQ(slurm.cancels[0], std::make_pair(std::string("4242"), false));
    const std::string& last = notices.back();
    EXPECT_NE(last.find("could not be reached for 6"), std::string::npos) << last;
    EXPECT_NE(last.find("cancel it with scancel 4242"), std::string::npos) << last;
    EXPECT_NE(last.find("4242_1 (clip1.mp4), 4242_2 (clip2.mp4)"), std::string::npos) << last;
    // Row 0's output file appeared during the outage, so it is converted. Rows 1 and 2 have none
    // and fail.
    EXPECT_EQ(State(0), "converted");
    EXPECT_EQ(State(1), "failed");
    EXPECT_EQ(Row(1).Reason.rfind("the Slurm controller could not be reached for 6", 0), 0u) << Row(1).Reason;
    EXPECT_NE(Row(1).Reason.find("the task 4242_1 may still run: No output file was written."), std::string::npos)
        << Row(1).Reason;
    EXPECT_EQ(State(2), "failed");
}

TEST_F(SlurmBackendTest, ATaskTheControllerForgotIsJudgedByItsOutputFile) {
    Make(2);
    Poll("0|4243|RUNNING|None|n1|0|\n1|4244|RUNNING|None|n1|0|");
    WriteOutput(0);
    // Empty squeue answers for `kForgottenPolls` polls mean the controller no longer lists either
    // task. Each row is then judged only by whether its output file exists.
    for (int poll = 0; poll < TSlurmBackend::kForgottenPolls; ++poll) Poll("");
    ASSERT_TRUE(batch->Finished());
    EXPECT_EQ(State(0), "converted");
    EXPECT_EQ(State(1), "failed");
    EXPECT_EQ(Row(1).Reason, "Slurm no longer reports the task 4242_1: No output file was written.");
}

TEST_F(SlurmBackendTest, AStopCancelsTheArrayAndASecondKillsIt) {
    Make(3);
    Poll("0|4243|RUNNING|None|n1|0|\n1-2%1|4242|PENDING|JobArrayTaskLimit||0|");
    batch->Interrupt();
    ASSERT_EQ(slurm.cancels.size(), 1u);
    EXPECT_FALSE(slurm.cancels[0].second);
    batch->Interrupt();
    ASSERT_EQ(slurm.cancels.size(), 2u);
    EXPECT_TRUE(slurm.cancels[1].second);
    Poll("0|4243|CANCELLED|None|n1|15|\n1-2|4242|CANCELLED|JobArrayTaskLimit||0|");
    ASSERT_TRUE(batch->Finished());
    // The task that was running ends as stopped, and the ones still pending end as skipped.
    EXPECT_EQ(State(0), "stopped");
    EXPECT_EQ(State(1), "skipped");
    EXPECT_EQ(State(2), "skipped");
}

TEST_F(SlurmBackendTest, ARefusedSubmissionLeavesEveryRowNotSubmitted) {
    slurm.refuse = "sbatch: error: invalid partition specified: nope";
    Make(2);
    ASSERT_TRUE(batch->Finished());
    EXPECT_EQ(batch->Refusal(),
              "the batch could not be submitted to Slurm: sbatch: error: invalid partition specified: nope");
    EXPECT_EQ(batch->Count(TRowState::NotSubmitted), 2);
    // A refused submission ends the batch at once, and the backend never polls.
    EXPECT_EQ(slurm.queries, 0);
}

}  // namespace
