// The rows' scheduler over a backend that runs nothing: slots, states, events, judging and the
// log lines, on a manual clock.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "conversion/RowScheduler.h"
#include "fakes/FakeLogClock.h"
#include "fakes/FakeRowBackend.h"
#include "fakes/ManualScheduler.h"
#include "fakes/MemoryFileSystem.h"

namespace {

// A judge that gives its verdict when the test says so, as a judge that examines files away
// from the loop's thread would.
class LaterJudge : public IRowJudge {
public:
    // Holds the row and its callback instead of judging, and ignores the bool argument. The row
    // waits for its verdict until Pass runs, which lets a test keep a batch between its encoders
    // ending and its verdicts.
    void Judge(TRowResult& row, bool, std::function<void()> judged) override {
        pending.emplace_back(&row, std::move(judged));
    }
    // Each row gets its state and check before its callback runs, so whatever the callback reads
    // already sees the verdict. The list is cleared only after every callback has run.
    void Pass() {
        for (auto& [row, judged] : pending) {
            row->State = TRowState::Converted;
            row->Check = "passed";
            judged();
        }
        pending.clear();
    }
    // The pointers lead into rows the scheduler handed over, so Pass must run while that batch
    // still exists.
    std::vector<std::pair<TRowResult*, std::function<void()>>> pending;
};

// The fixture is also the batch's IBatchEvents listener. Each callback appends a plain text to
// events, so a test can compare the whole order of starts, progress, ends and the batch's end.
class RowSchedulerTest : public ::testing::Test, public IBatchEvents {
protected:
    // Make may run more than once in a test: it adds /prog again (in case files was reset),
    // replaces the backend and the scheduler, and numbers rows from 1 in list order with only
    // their sources set. takesAllRows goes to FakeRowBackend; the tests pass true for a queue that
    // takes every built row at once. A null judge means the real TRowVerdictJudge.
    void Make(const std::vector<std::string>& sources, int jobs, bool takesAllRows = false,
              IRowJudge* judge = nullptr) {
        files.AddFolder("/prog");
        backend = std::make_unique<FakeRowBackend>(takesAllRows);
        std::vector<TRowResult> rows;
        for (const std::string& source : sources) {
            TRowResult row;
            row.Number = static_cast<int>(rows.size()) + 1;
            row.Row.Source = source;
            rows.push_back(row);
        }
        // The scheduler is given Build as a callback and calls it only when a row's turn comes, so
        // built records the order and the count of builds.
        batch = std::make_unique<TRowScheduler>(
            rows, [this](const TRowResult& row) { return Build(row); },
            TRowSchedulerParts{*backend, judge ? *judge : verdict, timers, clock, log, *this}, jobs);
    }

    // Sources decide the outcome. A "broken" prefix throws, and the message becomes the row's
    // reason. An "empty" prefix gives no command line. A ".rm" ending marks the row as one that
    // reads the shared script. Every row claims 10 s, which TotalSeconds sums. The size check
    // keeps substr in range for short sources such as "a".
    TConversionRow Build(const TRowResult& result) {
        const std::string& source = result.Row.Source;
        built.push_back(source);
        if (source.rfind("broken", 0) == 0) throw std::runtime_error("cannot build " + source);
        TConversionRow row;
        row.Source = source;
        row.OutputFile = "/out/" + source + ".mp4";
        row.CommandLine = source.rfind("empty", 0) == 0 ? "" : "/prog/favc -i " + source;
        row.LengthSeconds = 10;
        row.UsesScript = source.size() > 3 && source.substr(source.size() - 3) == ".rm";
        return row;
    }

    // The row's output is written and its encoder ends with 0.
    void Convert(std::size_t row) {
        // This is the same path as Build's OutputFile, and it is written before the ending, so the
        // verdict judge finds an output when it looks.
        files.AddFile("/out/" + batch->Rows()[row].Row.Source + ".mp4", "data");
        backend->EndWith(row, 0);
    }

    // Splits the log on CRLF and strips each line up to its first '|'. A line without '|' is kept
    // whole, since npos + 1 is 0. A final CRLF ends the loop without adding an empty line.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        const auto text = files.ReadFile("/prog/log.txt");
        if (!text) return lines;
        std::size_t at = 0;
        while (at < text->size()) {
            const std::size_t end = text->find("\r\n", at);
            const std::string line = text->substr(at, end - at);
            lines.push_back(line.substr(line.find('|') + 1));
            at = end == std::string::npos ? text->size() : end + 2;
        }
        return lines;
    }

    std::string State(std::size_t row) const { return RowStateName(batch->Rows()[row].State); }

    void RowStarted(const TRowResult& r) override { events.push_back("start " + r.Row.Source); }
    void RowProgress(const TRowResult& r) override { events.push_back("progress " + r.Row.Source); }
    void RowEnded(const TRowResult& r) override {
        events.push_back("end " + r.Row.Source + " " + RowStateName(r.State));
    }
    void BatchEnded() override { events.push_back("batch ended"); }

    // Members are built in declaration order: clock wraps timers, and log and verdict use files,
    // so both come first. batch is declared after backend, so it is destroyed before the backend
    // it holds a reference to.
    ManualScheduler timers;
    SchedulerClock clock{timers};
    MemoryFileSystem files;
    FakeLogClock logClock;
    TAppFunc log{"/prog/", files, logClock};
    TRowVerdictJudge verdict{files, nullptr, log};
    std::unique_ptr<FakeRowBackend> backend;
    std::unique_ptr<TRowScheduler> batch;
    std::vector<std::string> built;
    std::vector<std::string> events;
};

// With 2 jobs, rows a and b take the slots. When b's encoder ends, the poll inside RunFor(100)
// frees its slot and c starts in it. d waits until both a and c have ended, and the events show
// each end before the next start.
TEST_F(RowSchedulerTest, RowsFillTheSlotsInListOrderAndEachStartsAsSoonAsOneIsFree) {
    Make({"a", "b", "c", "d"}, 2);
    batch->Start();
    EXPECT_EQ(backend->running, (std::set<std::size_t>{0, 1}));
    // Built only when its turn comes: a name chosen then sees the outputs written by then.
    EXPECT_EQ(built, (std::vector<std::string>{"a", "b"}));
    Convert(1);
    timers.RunFor(100);
    EXPECT_EQ(backend->running, (std::set<std::size_t>{0, 2}));
    Convert(0);
    Convert(2);
    timers.RunFor(100);
    EXPECT_EQ(backend->running, (std::set<std::size_t>{3}));
    EXPECT_FALSE(batch->Finished());
    Convert(3);
    timers.RunFor(100);
    ASSERT_TRUE(batch->Finished());
    EXPECT_EQ(batch->Count(TRowState::Converted), 4);
    EXPECT_EQ(events, (std::vector<std::string>{"start a", "start b", "end b converted", "start c",
                                                "end a converted", "end c converted", "start d",
                                                "end d converted", "batch ended"}));
    // Each row's command line is logged when it is handed over, as the window logs it.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"parameter: /prog/favc -i a", "parameter: /prog/favc -i b",
                                                    "parameter: /prog/favc -i c", "parameter: /prog/favc -i d"}));
    // Once the batch has ended, no timer is left pending.
    EXPECT_TRUE(timers.Idle()) << "nothing is polled once the batch has ended";
}

// Exit 0 with an output converts. Exit 1 with an output fails with the code. Exit 1 without an
// output fails with the encoder's last line instead. Exit 0 without an output fails for the
// missing file. kNoExitCode means the encoder never started. A reason from the backend wins even
// over exit 0 with an output.
TEST_F(RowSchedulerTest, EachEndingIsJudgedAsTheWindowJudgesIt) {
    struct Case {
        const char* name;
        int exitCode;
        bool output;
        std::string reason;   // the backend's
        std::string lastLine; // the encoder's last words
        const char* state;
        const char* why;
    } cases[] = {
        {"converted", 0, true, "", "", "converted", ""},
        {"code", 1, true, "", "", "failed", "The encoder ended with code 1."},
        {"words", 1, false, "", "Error opening input", "failed", "Error opening input"},
        {"no output", 0, false, "", "", "failed", "No output file was written."},
        {"not started", IEncoderRun::kNoExitCode, false, "", "", "failed", "The encoder could not be started."},
        {"queue's reason", 0, true, "Slurm: time limit reached (TIMEOUT)", "", "failed",
         "Slurm: time limit reached (TIMEOUT)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets files so that an earlier case's outputs and log lines do not leak into this one;
        // Make adds /prog again.
        files = MemoryFileSystem();
        Make({c.name}, 1);
        batch->Start();
        if (c.output) files.AddFile("/out/" + std::string(c.name) + ".mp4", "data");
        if (!c.lastLine.empty()) backend->Output(0, c.lastLine + "\n");
        TRowEnding ending;
        ending.ExitCode = c.exitCode;
        ending.Reason = c.reason;
        backend->End(0, ending);
        timers.RunFor(100);
        ASSERT_TRUE(batch->Finished());
        EXPECT_EQ(State(0), c.state);
        EXPECT_EQ(batch->Rows()[0].Reason, c.why);
        const std::vector<std::string> log = LogLines();
        // A failure adds a "Convert failure" line after the parameter line, while a conversion
        // leaves the parameter line alone.
        if (*c.why) {
            EXPECT_EQ(log.back(), "Convert failure: " + std::string(c.name) + " -> " + c.why);
        } else {
            EXPECT_EQ(log.size(), 1u);
        }
    }
}

// With one slot, both failing rows are settled inside Start, so a is already running when Start
// returns. The broken row logs nothing, while the empty one logs an empty parameter line before
// its failure.
TEST_F(RowSchedulerTest, ARowThatCannotBeBuiltFailsWithTheReasonAndTheRestRun) {
    Make({"broken one", "empty", "a"}, 1);
    batch->Start();
    EXPECT_EQ(State(0), "failed");
    EXPECT_EQ(batch->Rows()[0].Reason, "cannot build broken one");
    // No command line: judged at once, logged as the window logs it.
    EXPECT_EQ(State(1), "failed");
    EXPECT_EQ(batch->Rows()[1].Reason, "No command line could be made for this file.");
    EXPECT_EQ(backend->running, (std::set<std::size_t>{2}));
    Convert(2);
    timers.RunFor(100);
    EXPECT_TRUE(batch->Finished());
    EXPECT_EQ(events, (std::vector<std::string>{"start broken one", "end broken one failed", "start empty",
                                                "end empty failed", "start a", "end a converted",
                                                "batch ended"}));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"parameter: ",
                                                    "Convert failure: empty -> No command line could be made for this file.",
                                                    "parameter: /prog/favc -i a"}));
}

// Every build rewrites the program folder's one script, which a RealMedia encoder reads when it
// starts: while one runs, nothing else is built.
TEST_F(RowSchedulerTest, ARowReadingTheScriptKeepsOthersFromBeingBuiltWhileItRuns) {
    // With 3 slots, only a and clip.rm are built. The .rm row blocks further builds while it runs,
    // even after a has ended and 300 ms have passed. Once it ends, b and c fill two free slots.
    Make({"a", "clip.rm", "b", "c"}, 3);
    batch->Start();
    EXPECT_EQ(built, (std::vector<std::string>{"a", "clip.rm"}));
    Convert(0);
    timers.RunFor(300);
    EXPECT_EQ(built.size(), 2u);
    Convert(1);
    timers.RunFor(100);
    EXPECT_EQ(backend->running, (std::set<std::size_t>{2, 3}));
}

// The status line's time=00:00:04.00 is read as 4 seconds. The first Interrupt asks the backend to
// stop and the second kills. The batch is not finished while b still runs after a has ended. c is
// never built, so it ends skipped.
TEST_F(RowSchedulerTest, AnInterruptStopsTheRunningRowsStartsNoOtherAndASecondKills) {
    Make({"a", "b", "c"}, 2);
    batch->Start();
    backend->Output(0, "frame=1 q=2 size=1kB time=00:00:04.00 bitrate=1kbits/s\n");
    timers.RunFor(100);
    EXPECT_DOUBLE_EQ(batch->Rows()[0].Encoded, 4);
    batch->Interrupt();
    EXPECT_EQ(backend->stops, 1);
    EXPECT_TRUE(batch->Interrupted());
    TRowEnding stopped;
    stopped.Stopped = true;
    backend->End(0, stopped);
    timers.RunFor(100);
    EXPECT_FALSE(batch->Finished());
    batch->Interrupt();
    EXPECT_EQ(backend->kills, 1);
    backend->End(1, stopped);
    timers.RunFor(100);
    ASSERT_TRUE(batch->Finished());
    EXPECT_EQ(State(0), "stopped");
    EXPECT_EQ(State(1), "stopped");
    EXPECT_EQ(State(2), "skipped");
    EXPECT_EQ(backend->Started(), 2u);
    EXPECT_EQ(built.size(), 2u);
    // Stopped rows are not judged: their outputs, as far as they got, stay unchecked.
    EXPECT_EQ(batch->Rows()[0].Check, "not checked");
    EXPECT_EQ(events.back(), "batch ended");
}

// The interrupt comes before Start, so Start ends the batch at once with only the batch-ended
// event. A row kept from a queue counts as not submitted; one kept from slots counts as skipped.
TEST_F(RowSchedulerTest, AnInterruptBeforeTheStartBuildsAndStartsNothing) {
    for (bool takesAll : {false, true}) {
        SCOPED_TRACE(takesAll);
        built.clear();
        events.clear();
        Make({"a", "b"}, 2, takesAll);
        batch->Interrupt();
        batch->Start();
        EXPECT_TRUE(batch->Finished());
        EXPECT_TRUE(batch->Interrupted());
        EXPECT_TRUE(built.empty());
        EXPECT_EQ(backend->Started(), 0u);
        EXPECT_EQ(State(0), takesAll ? "not submitted" : "skipped");
        EXPECT_EQ(events, std::vector<std::string>{"batch ended"});
    }
}

// Of 22 sources, "broken" fails on build and "clip.rm" is refused by the queue. One start call
// therefore carries the other 20, beginning at row index 2. Building runs kBuildsPerStep rows per
// loop task, and RunFor(0) runs the queued tasks. The 20 parameter lines appear only once the
// queue has taken the rows. With runsAtOnce false, rows wait until Run is called.
TEST_F(RowSchedulerTest, AQueueIsHandedEveryBuiltRowAtOnceAndLogsThemOnlyOnceItTookThem) {
    std::vector<std::string> sources = {"broken", "clip.rm"};
    for (int i = 0; i < 20; ++i) sources.push_back("row" + std::to_string(i));
    Make(sources, 4, true);
    backend->refusals["clip.rm"] = "cannot run on a cluster";
    backend->runsAtOnce = false;
    batch->Start();
    // Built a few at a time, each step a task of the loop.
    EXPECT_EQ(built.size(), static_cast<std::size_t>(TRowScheduler::kBuildsPerStep));
    EXPECT_TRUE(LogLines().empty());
    timers.RunFor(0);
    ASSERT_EQ(backend->starts.size(), 1u);
    EXPECT_EQ(backend->starts[0].size(), 20u);
    EXPECT_EQ(backend->starts[0].front(), 2u);
    EXPECT_EQ(State(0), "failed");
    EXPECT_EQ(State(1), "failed");
    EXPECT_EQ(batch->Rows()[1].Reason, "cannot run on a cluster");
    EXPECT_EQ(LogLines().size(), 20u);
    // Waiting in the queue until it says they run.
    EXPECT_EQ(State(2), "waiting");
    backend->Run(2);
    timers.RunFor(100);
    EXPECT_EQ(State(2), "running");
    // A task that ended without running: failed with the queue's reason, unless stopped.
    TRowEnding cancelled;
    cancelled.Reason = "Slurm: cancelled (CANCELLED)";
    backend->End(3, cancelled);
    timers.RunFor(100);
    EXPECT_EQ(State(3), "failed");
    EXPECT_EQ(batch->Rows()[3].Reason, "Slurm: cancelled (CANCELLED)");
    EXPECT_EQ(LogLines().back(), "Convert failure: row1 -> Slurm: cancelled (CANCELLED)");
    batch->Interrupt();
    // After the interrupt, rows 4 to 21 end without having run. They count as skipped, not failed:
    // 18 of them, as the Count below checks.
    for (std::size_t row = 4; row < 22; ++row) backend->End(row, cancelled);
    TRowEnding stopped;
    stopped.Stopped = true;
    backend->End(2, stopped);
    timers.RunFor(100);
    ASSERT_TRUE(batch->Finished());
    EXPECT_EQ(State(2), "stopped");
    EXPECT_EQ(batch->Count(TRowState::Skipped), 18);
}

// A refused submission fails no row. Both rows become not submitted, the refusal text is kept, and
// nothing is logged.
TEST_F(RowSchedulerTest, RowsAQueueRefusedOrThatAnInterruptKeptFromItAreNotSubmittedNorLogged) {
    Make({"a", "b"}, 1, true);
    backend->refuseStart = "the batch could not be submitted to Slurm: sbatch: error: invalid partition";
    batch->Start();
    ASSERT_TRUE(batch->Finished());
    EXPECT_EQ(batch->Refusal(), backend->refuseStart);
    EXPECT_EQ(batch->Count(TRowState::NotSubmitted), 2);
    EXPECT_TRUE(LogLines().empty());

    std::vector<std::string> many(40, "row");
    Make(many, 1, true);
    built.clear();
    batch->Start();
    // Interrupting while building stops after the first step of kBuildsPerStep builds. None of the
    // 40 rows reaches the queue, all of them are not submitted, and there is no refusal because
    // the queue was never asked.
    batch->Interrupt();  // while the rows are built
    timers.RunUntilIdle();
    ASSERT_TRUE(batch->Finished());
    EXPECT_EQ(built.size(), static_cast<std::size_t>(TRowScheduler::kBuildsPerStep));
    EXPECT_EQ(backend->Started(), 0u);
    EXPECT_EQ(batch->Count(TRowState::NotSubmitted), 40);
    EXPECT_TRUE(batch->Refusal().empty());
}

// A lost ending has no exit code, so the output file decides. "whole" has its file and converts.
// "gone" has none and fails, with the lost text joined to the missing-file reason by ": ". "never
// seen" never ran, yet its file exists, so it converts too.
TEST_F(RowSchedulerTest, ARowWhoseEndWasLostIsJudgedByItsOutputFile) {
    Make({"whole", "gone", "never seen"}, 3, true);
    backend->runsAtOnce = false;
    batch->Start();
    timers.RunFor(0);
    backend->Run(0);
    backend->Run(1);
    timers.RunFor(100);
    files.AddFile("/out/whole.mp4", "data");
    files.AddFile("/out/never seen.mp4", "data");
    TRowEnding lost;
    lost.Lost = "Slurm no longer reports the task 7_0";
    for (std::size_t row = 0; row < 3; ++row) backend->End(row, lost);
    timers.RunFor(100);
    ASSERT_TRUE(batch->Finished());
    EXPECT_EQ(State(0), "converted");
    EXPECT_EQ(batch->Rows()[0].ExitCode, IEncoderRun::kNoExitCode);
    EXPECT_EQ(State(1), "failed");
    EXPECT_EQ(batch->Rows()[1].Reason, "Slurm no longer reports the task 7_0: No output file was written.");
    // Its start was never seen, its output is there all the same.
    EXPECT_EQ(State(2), "converted");
}

// The slot frees when the encoder ends, so b starts while a still awaits its verdict and still
// shows running. The batch finishes only once Pass has given both verdicts.
TEST_F(RowSchedulerTest, ASlotIsFreeOnceTheEncoderEndsWhileTheBatchWaitsForItsVerdict) {
    LaterJudge later;
    Make({"a", "b"}, 1, false, &later);
    batch->Start();
    backend->EndWith(0, 0);
    timers.RunFor(100);
    EXPECT_EQ(backend->running, (std::set<std::size_t>{1}));
    EXPECT_EQ(State(0), "running");
    backend->EndWith(1, 0);
    timers.RunFor(100);
    EXPECT_FALSE(batch->Finished());
    later.Pass();
    EXPECT_TRUE(batch->Finished());
    EXPECT_EQ(batch->Count(TRowState::Converted), 2);
}

// RunFor(2000) and two RunFor(100) calls put the clock at 2.2 s when a's end is seen; that becomes
// a's Seconds and the batch's Elapsed. EXPECT_NEAR allows for rounding in the summed milliseconds.
// DoneSeconds takes a's 5 s from its status line. TotalSeconds holds only a's 10 s, because b is
// not built yet.
TEST_F(RowSchedulerTest, TimesAndSecondsDoneFollowTheClockAndTheEncoders) {
    Make({"a", "b"}, 1);
    batch->Start();
    timers.RunFor(2000);
    backend->Output(0, "frame=9 q=2 size=1kB time=00:00:05.00 bitrate=1kbits/s\n");
    timers.RunFor(100);
    EXPECT_EQ(events.back(), "progress a");
    // b is not built yet: its length is not known.
    EXPECT_DOUBLE_EQ(batch->TotalSeconds(), 10);
    EXPECT_DOUBLE_EQ(batch->DoneSeconds(), 5);
    Convert(0);
    timers.RunFor(100);
    EXPECT_NEAR(batch->Rows()[0].Seconds, 2.2, 1e-9);
    EXPECT_DOUBLE_EQ(batch->Elapsed(), 2.2);
}

}  // namespace
