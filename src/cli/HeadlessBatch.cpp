#include "cli/HeadlessBatch.h"

#include <algorithm>
#include <exception>

#include "conversion/BatchConversion.h"
#include "text/EncoderStatusLine.h"
#include "conversion/OutputCheck.h"
#include "conversion/RowVerdict.h"
#include "storage/Errors.h"
#include "storage/NumberReading.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

std::vector<TRowResult> ListedRows(const TBatchRows& batch) {
    std::vector<TRowResult> rows;
    for (const TConversionSource& source : batch.Sources) {
        TRowResult result;
        result.Number = static_cast<int>(rows.size()) + 1;
        result.Row.Source = source.Path;
        try {
            result.Row.LengthSeconds = RowLength(batch.Settings, source);
        } catch (const ConvertError&) {
            // A segment that is no time code: the row's build fails with the reason.
        }
        rows.push_back(std::move(result));
    }
    return rows;
}

bool BuildListedRow(TBatchRows& batch, TBatchFileSystem& names, TRowResult& result) {
    try {
        result.Row = batch.Build(static_cast<std::size_t>(result.Number - 1));
        if (!result.Row.OutputFile.empty()) names.Reserve(result.Row.OutputFile);
        LogRowCommand(batch.Lib.AppFunc(), result.Row);
        return true;
    } catch (const std::exception& error) {
        result.Reason = error.what();
        result.State = TRowState::Failed;
        return false;
    }
}

bool TakeEncoderOutput(TRowResult& result, const std::string& text) {
    result.Notes.Take(text);
    const std::string line = TBatchConversion::LastLine(text);
    if (line.empty()) return false;
    result.LastMessage = line;
    const auto field = kestrava::status::StatusTimeField(line, result.Row.AudioOnly);
    if (!field) return false;
    try {
        result.Encoded = TextToNumber(*field);
    } catch (const ConvertError&) {
        return false;
    }
    return true;
}

void JudgeRow(TRowResult& result, const IFileSystem& files, IMediaExaminer* examiner,
              const TAppFunc& log) {
    try {
        result.Reason = RunFailure(result.Row, result.ExitCode, result.LastMessage, files);
        if (!result.Reason.empty()) {
            LogRunFailure(log, result.Row, result.Reason);
        } else {
            result.Reason = JudgeLosses(log, result.Row, result.Notes);
            if (examiner != nullptr) {
                const std::string check = CheckRowOutput(*examiner, result.Row, log);
                result.Check = check.empty() ? "passed" : "failed";
                if (result.Reason.empty()) result.Reason = check;
            }
        }
    } catch (const std::exception& error) {
        if (result.Reason.empty()) result.Reason = error.what();
    }
    result.State = result.Reason.empty() ? TRowState::Converted : TRowState::Failed;
}

THeadlessBatch::THeadlessBatch(TBatchRows& batch, TBatchFileSystem& names,
                               const IFileSystem& files, IRowBackend& backend,
                               IScheduler& scheduler, IMediaExaminer* examiner, int jobs,
                               IBatchEvents& events)
    : batch_(batch),
      names_(names),
      files_(files),
      backend_(backend),
      scheduler_(scheduler),
      examiner_(examiner),
      jobs_(std::max(1, jobs)),
      events_(events) {
    rows_ = ListedRows(batch_);
}

// A run still going when the batch goes is waited for: nothing it reports to has gone yet.
THeadlessBatch::~THeadlessBatch() { slots_.clear(); }

void THeadlessBatch::Start() {
    started_ = Clock::now();
    Fill();
    CheckFinished();
    if (!finished_) scheduler_.After(kPollMilliseconds, [this] { Poll(); });
}

bool THeadlessBatch::ScriptRowRunning() const {
    return std::any_of(slots_.begin(), slots_.end(),
                       [this](const Slot& s) { return rows_[s.row].Row.UsesScript; });
}

// Every build rewrites the program folder's script, which a RealMedia encoder reads when it
// starts: while one runs, no other row is built.
void THeadlessBatch::Fill() {
    while (interrupts_ == 0 && static_cast<int>(slots_.size()) < jobs_ &&
           next_ < static_cast<int>(rows_.size()) && !ScriptRowRunning()) {
        StartRow(next_++);
    }
}

void THeadlessBatch::StartRow(int index) {
    TRowResult& result = rows_[index];
    result.StartedAt = Clock::now();
    result.State = TRowState::Running;
    if (!BuildListedRow(batch_, names_, result)) {
        events_.RowStarted(result);
        events_.RowEnded(result);
        return;
    }
    events_.RowStarted(result);
    if (result.Row.CommandLine.empty()) {
        Conclude(result);
        return;
    }
    Slot slot;
    slot.row = index;
    slot.run = backend_.Runner().Start(result.Row.CommandLine, [this, index](const std::string& text) {
        TRowResult& r = rows_[index];
        if (TakeEncoderOutput(r, text) && r.State == TRowState::Running) events_.RowProgress(r);
    });
    slots_.push_back(std::move(slot));
}

void THeadlessBatch::Poll() {
    for (size_t i = 0; i < slots_.size();) {
        if (slots_[i].run && !slots_[i].run->Finished()) {
            ++i;
            continue;
        }
        Slot slot = std::move(slots_[i]);
        slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(i));
        EndRow(slot);
    }
    Fill();
    CheckFinished();
    if (!finished_) scheduler_.After(kPollMilliseconds, [this] { Poll(); });
}

void THeadlessBatch::EndRow(Slot& slot) {
    TRowResult& result = rows_[slot.row];
    result.ExitCode = slot.run ? slot.run->ExitCode() : IEncoderRun::kNoExitCode;
    slot.run.reset();
    if (interrupts_ > 0) {
        // As in the window, a row stopped on the way is not judged; its output, as far as it
        // got, stays.
        result.State = TRowState::Stopped;
        result.Seconds = SecondsSince(result.StartedAt);
        events_.RowEnded(result);
        return;
    }
    Conclude(result);
}

void THeadlessBatch::Conclude(TRowResult& result) {
    JudgeRow(result, files_, examiner_, batch_.Lib.AppFunc());
    result.Seconds = SecondsSince(result.StartedAt);
    events_.RowEnded(result);
}

void THeadlessBatch::CheckFinished() {
    if (finished_ || !slots_.empty()) return;
    if (interrupts_ == 0 && next_ < static_cast<int>(rows_.size())) return;
    for (TRowResult& result : rows_)
        if (result.State == TRowState::Waiting) result.State = TRowState::Skipped;
    finished_ = true;
    events_.BatchEnded();
}

void THeadlessBatch::Interrupt() {
    if (finished_) return;
    if (++interrupts_ == 1) {
        backend_.StopAll({});
    } else {
        backend_.KillAll();
    }
}

int IBatchRun::Count(TRowState state) const {
    return static_cast<int>(std::count_if(Rows().begin(), Rows().end(),
                                          [state](const TRowResult& r) { return r.State == state; }));
}

double THeadlessBatch::Elapsed() const { return SecondsSince(started_); }

double IBatchRun::TotalSeconds() const {
    double total = 0;
    for (const TRowResult& r : Rows()) total += std::max(0.0, r.Row.LengthSeconds);
    return total;
}

double IBatchRun::DoneSeconds() const {
    double done = 0;
    for (const TRowResult& r : Rows()) {
        const double length = std::max(0.0, r.Row.LengthSeconds);
        if (r.State == TRowState::Running) {
            done += std::min(length, r.Encoded);
        } else if (r.State != TRowState::Waiting) {
            done += length;
        }
    }
    return done;
}
