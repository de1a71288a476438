#include "conversion/RowScheduler.h"

#include <algorithm>
#include <exception>

#include "conversion/RowVerdict.h"

std::string RowStateName(TRowState state) {
    switch (state) {
        case TRowState::Waiting: return "waiting";
        case TRowState::Running: return "running";
        case TRowState::Converted: return "converted";
        case TRowState::Failed: return "failed";
        case TRowState::Stopped: return "stopped";
        case TRowState::Skipped: return "skipped";
        case TRowState::NotSubmitted: return "not submitted";
    }
    return "unknown";
}

TRowScheduler::TRowScheduler(std::vector<TRowResult> rows, TRowBuild build,
                             TRowSchedulerParts parts, int jobs)
    : rows_(std::move(rows)), build_(std::move(build)), parts_(parts), jobs_(jobs) {}

void TRowScheduler::Start() {
    if (started_) return;
    started_ = true;
    startedAt_ = Now();
    if (interrupts_ > 0) {
        // Stopped before anything was built.
        const TRowState left =
            parts_.backend.TakesAllRows() ? TRowState::NotSubmitted : TRowState::Skipped;
        for (; next_ < rows_.size(); ++next_) rows_[next_].State = left;
        CheckFinished();
        return;
    }
    if (parts_.backend.TakesAllRows()) {
        BuildStep();
        return;
    }
    Fill();
    CheckFinished();
    if (!finished_ && !polling_) {
        polling_ = true;
        parts_.timers.After(parts_.backend.PollMilliseconds(), [this] { Poll(); });
    }
}

void TRowScheduler::Interrupt() {
    if (finished_) return;
    ++interrupts_;
    if (!started_) return;
    if (interrupts_ == 1) {
        parts_.backend.Stop();
    } else {
        parts_.backend.Kill();
    }
    CheckFinished();
}

void TRowScheduler::FailUnstarted(TRowResult& row, const std::string& reason) {
    row.State = TRowState::Failed;
    row.Reason = reason;
    row.StartedAt = Now();
    parts_.events.RowStarted(row);
    parts_.events.RowEnded(row);
}

bool TRowScheduler::Build(std::size_t index) {
    TRowResult& row = rows_[index];
    try {
        row.Row = build_(row);
    } catch (const std::exception& error) {
        FailUnstarted(row, error.what());
        return false;
    }
    const std::string refusal = parts_.backend.Refusal(row.Row);
    if (!refusal.empty()) {
        FailUnstarted(row, refusal);
        return false;
    }
    if (row.Row.CommandLine.empty()) {
        // Nothing to run: judged at once ("No command line could be made for this file.").
        LogRow(row);
        row.State = TRowState::Running;
        row.StartedAt = Now();
        parts_.events.RowStarted(row);
        ++judging_;
        parts_.judge.Judge(row, false, [this, index] { Judged(index, {}); });
        return false;
    }
    return true;
}

std::vector<std::size_t> TRowScheduler::BuildAll() {
    std::vector<std::size_t> runnable;
    for (; next_ < rows_.size(); ++next_)
        if (Build(next_)) runnable.push_back(next_);
    return runnable;
}

// A queue that takes all rows: they are built a few at a time, each step a task of the loop, so
// that an interrupt is heard while a long list is built.
void TRowScheduler::BuildStep() {
    if (interrupts_ > 0) {
        for (std::size_t index : ready_) rows_[index].State = TRowState::NotSubmitted;
        for (; next_ < rows_.size(); ++next_) rows_[next_].State = TRowState::NotSubmitted;
        ready_.clear();
        CheckFinished();
        return;
    }
    for (int built = 0; built < kBuildsPerStep && next_ < rows_.size(); ++built, ++next_)
        if (Build(next_)) ready_.push_back(next_);
    if (next_ < rows_.size()) {
        parts_.timers.After(0, [this] { BuildStep(); });
        return;
    }
    Submit();
}

void TRowScheduler::Submit() {
    std::vector<std::size_t> taken;
    taken.swap(ready_);
    if (!taken.empty()) {
        handed_.insert(taken.begin(), taken.end());
        try {
            parts_.backend.Start(taken, rows_, *this);
        } catch (const RowBackendError& error) {
            refusal_ = error.what();
            for (std::size_t index : taken) {
                handed_.erase(index);
                rows_[index].State = TRowState::NotSubmitted;
            }
            taken.clear();
        }
        // A row is logged once its queue holds it.
        for (std::size_t index : taken) LogRow(rows_[index]);
    }
    CheckFinished();
    if (!finished_ && !polling_) {
        polling_ = true;
        parts_.timers.After(parts_.backend.PollMilliseconds(), [this] { Poll(); });
    }
}

std::string TRowScheduler::LogRow(const TRowResult& row) const {
    try {
        if (parts_.logRow) {
            parts_.logRow(row);
        } else {
            LogRowCommand(parts_.log, row.Row);
        }
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

void TRowScheduler::LogFailure(const TRowResult& row) const {
    try {
        LogRunFailure(parts_.log, row.Row, row.Reason);
    } catch (const std::exception&) {
        // The row's result says it all the same.
    }
}

bool TRowScheduler::ScriptRowRunning() const {
    return std::any_of(handed_.begin(), handed_.end(),
                       [this](std::size_t index) { return rows_[index].Row.UsesScript; });
}

void TRowScheduler::Fill() {
    while (interrupts_ == 0 && static_cast<int>(handed_.size()) < std::max(1, jobs_) &&
           next_ < rows_.size() && !ScriptRowRunning()) {
        StartRow(next_++);
    }
}

void TRowScheduler::StartRow(std::size_t index) {
    if (!Build(index)) return;
    // A row whose start cannot be logged does not start, as in the window.
    const std::string unlogged = LogRow(rows_[index]);
    if (!unlogged.empty()) {
        FailUnstarted(rows_[index], unlogged);
        return;
    }
    handed_.insert(index);
    try {
        parts_.backend.Start({index}, rows_, *this);
    } catch (const RowBackendError& error) {
        handed_.erase(index);
        FailUnstarted(rows_[index], error.what());
    }
}

void TRowScheduler::Poll() {
    polling_ = false;
    if (finished_) return;
    parts_.backend.Poll(*this);
    if (!parts_.backend.TakesAllRows()) Fill();
    CheckFinished();
    if (!finished_) {
        polling_ = true;
        parts_.timers.After(parts_.backend.PollMilliseconds(), [this] { Poll(); });
    }
}

void TRowScheduler::RowRunning(std::size_t index) {
    if (index >= rows_.size() || rows_[index].State != TRowState::Waiting) return;
    TRowResult& row = rows_[index];
    row.State = TRowState::Running;
    row.StartedAt = Now();
    parts_.events.RowStarted(row);
}

void TRowScheduler::RowPlaced(std::size_t index, const TRowPlacement& placement) {
    if (index >= rows_.size()) return;
    TRowPlacement& kept = rows_[index].Placement ? *rows_[index].Placement
                                                 : rows_[index].Placement.emplace();
    if (!placement.Job.empty()) kept.Job = placement.Job;
    if (placement.Task >= 0) kept.Task = placement.Task;
    if (!placement.TaskJob.empty()) kept.TaskJob = placement.TaskJob;
    if (!placement.Node.empty()) kept.Node = placement.Node;
}

void TRowScheduler::RowOutput(std::size_t index, const std::string& text) {
    if (index >= rows_.size()) return;
    TRowResult& row = rows_[index];
    if (TakeEncoderOutput(row, text) && row.State == TRowState::Running)
        parts_.events.RowProgress(row);
}

void TRowScheduler::RowEnded(std::size_t index, const TRowEnding& ending) {
    if (handed_.erase(index) == 0) return;
    TRowResult& row = rows_[index];
    if (!ending.Node.empty()) {
        TRowPlacement placement;
        placement.Node = ending.Node;
        RowPlaced(index, placement);
    }
    if (row.State == TRowState::Waiting && !ending.Lost.empty() && interrupts_ == 0) {
        // Its start was never seen either: it may have run all the same.
        RowRunning(index);
    }
    if (row.State == TRowState::Waiting) {
        // Ended without ever running: cancelled before its turn, or refused by its queue.
        if (interrupts_ > 0 || ending.Stopped) {
            row.State = TRowState::Skipped;
        } else {
            row.ExitCode = ending.ExitCode;
            FailUnstarted(row, !ending.Reason.empty() ? ending.Reason : "The encoder could not be started.");
            LogFailure(row);
        }
        CheckFinished();
        return;
    }
    row.ExitCode = ending.ExitCode;
    row.Seconds = RowElapsed(row);
    if (ending.Stopped) {
        // As in the window, a row stopped on the way is not judged; its output, as far as it
        // got, stays.
        row.State = TRowState::Stopped;
    } else if (!ending.Reason.empty()) {
        row.State = TRowState::Failed;
        row.Reason = ending.Reason;
        LogFailure(row);
    } else {
        ++judging_;
        parts_.judge.Judge(row, !ending.Lost.empty(),
                           [this, index, lost = ending.Lost] { Judged(index, lost); });
        return;
    }
    parts_.events.RowEnded(row);
    CheckFinished();
}

void TRowScheduler::Judged(std::size_t index, const std::string& lost) {
    --judging_;
    TRowResult& row = rows_[index];
    if (row.State == TRowState::Failed && !lost.empty()) row.Reason = lost + ": " + row.Reason;
    parts_.events.RowEnded(row);
    CheckFinished();
}

void TRowScheduler::CheckFinished() {
    if (finished_ || !started_ || !handed_.empty() || judging_ > 0) return;
    if (parts_.backend.TakesAllRows()) {
        // Built and submitted in steps; BuildStep sees to an interrupt on the way.
        if (next_ < rows_.size() || !ready_.empty()) return;
    } else if (interrupts_ == 0 && next_ < rows_.size()) {
        return;
    }
    for (TRowResult& row : rows_)
        if (row.State == TRowState::Waiting) row.State = TRowState::Skipped;
    finished_ = true;
    parts_.events.BatchEnded();
}

double TRowScheduler::Elapsed() const {
    return started_ ? static_cast<double>(Now() - startedAt_) / 1000 : 0;
}

double TRowScheduler::RowElapsed(const TRowResult& row) const {
    return static_cast<double>(Now() - row.StartedAt) / 1000;
}

int TRowScheduler::Count(TRowState state) const {
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(),
                                          [state](const TRowResult& r) { return r.State == state; }));
}

double TRowScheduler::TotalSeconds() const {
    double total = 0;
    for (const TRowResult& r : rows_) total += std::max(0.0, r.Row.LengthSeconds);
    return total;
}

double TRowScheduler::DoneSeconds() const {
    double done = 0;
    for (const TRowResult& r : rows_) {
        const double length = std::max(0.0, r.Row.LengthSeconds);
        if (r.State == TRowState::Running) {
            done += std::min(length, r.Encoded);
        } else if (r.State != TRowState::Waiting && r.State != TRowState::NotSubmitted) {
            done += length;
        }
    }
    return done;
}
