#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "conversion/RowBackend.h"
#include "conversion/RowJudge.h"
#include "conversion/RowResult.h"
#include "conversion/Scheduler.h"
#include "conversion/SteadyClock.h"
#include "storage/AppFunc.h"

// Told of a batch's steps, on the loop's thread.
class IBatchEvents {
public:
    virtual ~IBatchEvents() = default;
    virtual void RowStarted(const TRowResult&) {}
    virtual void RowProgress(const TRowResult&) {}
    virtual void RowEnded(const TRowResult&) {}
    virtual void BatchEnded() {}
};

// Builds a row: its conversion for rows[i] (Number and Row.Source set), with its command line,
// output name and segment. Throws std::exception with the reason when it cannot.
using TRowBuild = std::function<TConversionRow(const TRowResult& row)>;

// Logs a row when its backend takes it.
using TRowLog = std::function<void(const TRowResult& row)>;

// What a scheduler reaches; all outlive it.
struct TRowSchedulerParts {
    IRowBackend& backend;
    IRowJudge& judge;
    IScheduler& timers;
    const ISteadyClock& clock;
    const TAppFunc& log;
    IBatchEvents& events;
    // Writes a row's lines to the log when its backend takes it; none: its command line
    // ("parameter: <command line>").
    TRowLog logRow = {};
};

// One batch of rows, whatever runs them. Every row is built with `build` when its turn comes
// (for a backend that takes all rows at once, all of them first, a few at a time between the
// loop's other tasks), logged ("parameter: <command line>") when its backend takes it, and
// judged as the window judges it once it has ended. With a backend that takes one row per
// slot, at most `jobs` rows run at once, each started as soon as a slot is free; a row whose
// encoder reads the program folder's script keeps every other row from being built while it
// runs (each build rewrites that script).
//
// An interrupt stops the batch as the window's Stop does: no row starts any more, the running
// ones are asked to finish their files and are reported stopped; a second one ends them at once.
// Rows that never started are skipped; rows a queue never took are not submitted.
class TRowScheduler : private IRowReports {
public:
    // How many rows are built in one step before the loop serves its other tasks.
    static constexpr int kBuildsPerStep = 8;

    TRowScheduler(std::vector<TRowResult> rows, TRowBuild build, TRowSchedulerParts parts, int jobs);
    ~TRowScheduler() override = default;
    TRowScheduler(const TRowScheduler&) = delete;
    TRowScheduler& operator=(const TRowScheduler&) = delete;

    void Start();
    // Stops the batch as the window's Stop does; a second call ends the rows at once. Before
    // Start: the batch will start nothing.
    void Interrupt();
    bool Finished() const { return finished_; }
    bool Interrupted() const { return interrupts_ > 0; }
    // Why the backend took none of the rows (its words); empty when it took them.
    const std::string& Refusal() const { return refusal_; }

    const std::vector<TRowResult>& Rows() const { return rows_; }
    // The rows at once it was given (a queue that keeps its own slots may have been given 0:
    // its own limit).
    int Jobs() const { return jobs_; }
    // Seconds since Start.
    double Elapsed() const;
    // Seconds since the row started.
    double RowElapsed(const TRowResult& row) const;
    int Count(TRowState state) const;
    // The segments' seconds of every row, and of those done so far (running rows as far as
    // their encoders got).
    double TotalSeconds() const;
    double DoneSeconds() const;

    // Builds every row that is still waiting, at once, as Start would for a backend that takes
    // all rows (a dry run's script): the indices of those the backend would be given.
    std::vector<std::size_t> BuildAll();

private:
    void RowRunning(std::size_t row) override;
    void RowPlaced(std::size_t row, const TRowPlacement& placement) override;
    void RowOutput(std::size_t row, const std::string& text) override;
    void RowEnded(std::size_t row, const TRowEnding& ending) override;

    // Builds rows_[index]; false (the row failed and told) when it cannot run.
    bool Build(std::size_t index);
    void FailUnstarted(TRowResult& row, const std::string& reason);
    void BuildStep();
    void Submit();
    void Fill();
    void StartRow(std::size_t index);
    void Poll();
    void Judged(std::size_t index, const std::string& lost);
    void CheckFinished();
    bool ScriptRowRunning() const;
    // Why the row could not be logged; empty when it was.
    std::string LogRow(const TRowResult& row) const;
    void LogFailure(const TRowResult& row) const;
    std::int64_t Now() const { return parts_.clock.NowMilliseconds(); }

    std::vector<TRowResult> rows_;
    TRowBuild build_;
    TRowSchedulerParts parts_;
    int jobs_;
    std::size_t next_ = 0;             // the next row to build
    std::vector<std::size_t> ready_;   // built, for a backend that takes all rows at once
    std::set<std::size_t> handed_;     // given to the backend and not ended
    int judging_ = 0;
    int interrupts_ = 0;
    bool started_ = false;
    bool polling_ = false;
    bool finished_ = false;
    std::int64_t startedAt_ = 0;
    std::string refusal_;
};
