#include "conversion/RowsBatch.h"

#include <algorithm>
#include <cmath>

#include "conversion/AfterBatch.h"
#include "conversion/RowOutput.h"
#include "conversion/RowVerdict.h"
#include "conversion/ShutdownCountdown.h"
#include "media/TimeCode.h"

namespace {

constexpr const char* kNoRowsWarning = "Please add media files you want to convert into the list.";
constexpr const char* kStopQuestion = "Are you sure you want to stop the work ? ";
constexpr const char* kCloseQuestion = "Are you sure to stop processing ?";

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TRowsBatch::~TRowsBatch() {
    // The scheduler's rows report to this object: it goes first, then the backend waits for
    // what still runs.
    scheduler_.reset();
    backend_.reset();
}

void TRowsBatch::Convert(int rowsAtOnce) {
    if (running_) return;
    ISourceList& list = c_.proc.SourceList();
    running_ = true;
    stopped_ = false;
    failed_.clear();
    listRows_.clear();
    outputFolder_.clear();
    jobs_ = std::max(1, rowsAtOnce);
    if (results_) results_->ClearRowResults();
    if (list.RowCount() == 0) {
        ShowMessageBox(c_.boxes, kNoRowsWarning, 1);
        running_ = false;
        return;
    }
    std::vector<TRowResult> rows;
    for (int index = 0; index < list.RowCount(); ++index) {
        if (list.Cell(index, colCheckStatus) != kChecked) continue;
        TRowResult row;
        row.Number = static_cast<int>(rows.size()) + 1;
        row.Row.Source = list.Cell(index, colFileName);
        rows.push_back(std::move(row));
        listRows_.push_back(index);
    }
    for (IBatchObserver* observer : observers_) observer->BatchStarted();
    told_ = true;
    // One batch: each output folder is listed once, and the names its rows take are kept.
    if (!namesOpen_) c_.proc.Lib().OutputNames().Open();
    namesOpen_ = true;
    // The previous batch's parts go only now: nothing of them runs any more.
    scheduler_.reset();
    backend_ = std::make_unique<TLocalRowBackend>(c_.runner, c_.stopper,
                                                  c_.proc.Lib().AppPath + c_.proc.Lib().Naming().RavcName, c_.killAll);
    judge_ = std::make_unique<TRowVerdictJudge>(c_.files, c_.examiner, c_.proc.Lib().AppFunc());
    TRowBuild build = [this](const TRowResult& row) {
        TConversionRow built = c_.proc.BuildRow(row.Row.Source);
        outputFolder_ = built.Param.OutputFolder;
        return built;
    };
    scheduler_ = std::make_unique<TRowScheduler>(
        std::move(rows), std::move(build),
        TRowSchedulerParts{*backend_, *judge_, c_.scheduler, c_.clock, c_.proc.Lib().AppFunc(), *this, {},
                           [this](TRowResult& row) { SettleRow(row, c_.proc.Lib()); }},
        jobs_);
    if (!listRows_.empty()) {
        c_.view.ShowRows(jobs_);
        c_.windows.SetMainWindowEnabled(false);
        c_.scheduler.After(kRefreshMilliseconds, [this] { Refresh(); });
    }
    scheduler_->Start();
}

void TRowsBatch::Show(const TRowResult& row, const TRowOutcome& outcome) {
    const std::size_t index = static_cast<std::size_t>(row.Number - 1);
    if (results_ && index < listRows_.size()) results_->ShowRowResult(listRows_[index], outcome);
}

void TRowsBatch::RowStarted(const TRowResult& row) { Show(row, ConvertingOutcome(0, 0)); }

void TRowsBatch::RowProgress(const TRowResult& row) {
    if (!stopped_) Show(row, ConvertingOutcome(row.Encoded, row.Row.LengthSeconds));
}

void TRowsBatch::RowEnded(const TRowResult& row) {
    switch (row.State) {
        case TRowState::Converted: Show(row, ConvertedOutcome(row.Row.OutputFile, row.Notes.Text())); break;
        case TRowState::Failed:
            failed_.push_back(TFailedRow{row.Row.Source, row.Reason});
            Show(row, FailedOutcome(row.Reason));
            break;
        case TRowState::Stopped: {
            const bool exists = !row.Row.OutputFile.empty() && c_.files.FileExists(row.Row.OutputFile);
            Show(row, StoppedOutcome(row.Row.OutputFile, exists, row.Encoded));
            break;
        }
        case TRowState::SkippedExists: Show(row, SkippedOutcome(row.Row.OutputFile)); break;
        default: Show(row, NotConvertedOutcome()); break;
    }
}

void TRowsBatch::BatchEnded() {
    // Told from inside the scheduler's own step: the batch is wound up on the next one.
    c_.scheduler.After(0, [this] { Finish(); });
}

void TRowsBatch::Refresh() {
    if (!running_ || !scheduler_ || scheduler_->Finished()) return;
    if (!stopped_) {
        std::vector<TRunningRowLine> lines;
        int done = 0;
        for (const TRowResult& row : scheduler_->Rows()) {
            if (row.State == TRowState::Running) {
                lines.push_back(
                    TRunningRowLine{FileNameOf(row.Row.Source), RowPercent(row.Encoded, row.Row.LengthSeconds)});
            } else if (row.State != TRowState::Waiting) {
                ++done;
            }
        }
        const double total = scheduler_->TotalSeconds();
        const double written = scheduler_->DoneSeconds();
        const int percent = total > 0 ? std::clamp(static_cast<int>(written * 100 / total), 0, 100) : 0;
        std::string timeLeft;
        const double elapsed = scheduler_->Elapsed();
        if (written > 0 && total > written && elapsed > 1) {
            timeLeft = SecondsToTimeCode(static_cast<long long>(std::ceil(elapsed * (total - written) / written)));
        }
        c_.view.ShowProgress(lines, done, static_cast<int>(scheduler_->Rows().size()), percent, timeLeft);
    }
    c_.scheduler.After(kRefreshMilliseconds, [this] { Refresh(); });
}

void TRowsBatch::btnStopClick() {
    if (running_ && !stopped_ && AskYesNo(c_.boxes, kStopQuestion)) Stop(true);
}

bool TRowsBatch::FormCloseQuery() {
    if (!running_ || stopped_) return true;
    if (!AskYesNo(c_.boxes, kCloseQuestion)) return false;
    Stop(false);
    return true;
}

void TRowsBatch::Stop(bool skipAfterJob) {
    if (skipAfterJob) c_.proc.StopRequested = true;
    stopped_ = true;
    EndBatch(false);
    c_.view.HideRows();
    c_.windows.SetMainWindowEnabled(true);
    if (scheduler_) scheduler_->Interrupt();
}

void TRowsBatch::EndBatch(bool byItself) {
    if (!told_) return;
    told_ = false;
    const int converted = scheduler_ ? scheduler_->Count(TRowState::Converted) : 0;
    const int failed = scheduler_ ? scheduler_->Count(TRowState::Failed) : 0;
    for (IBatchObserver* observer : observers_) observer->BatchEnded(byItself, converted, failed);
}

void TRowsBatch::Finish() {
    if (!running_) return;
    // Rows a stop kept from starting are not told of one by one.
    for (const TRowResult& row : scheduler_->Rows()) {
        if (row.State == TRowState::Skipped || row.State == TRowState::NotSubmitted) Show(row, NotConvertedOutcome());
    }
    if (namesOpen_) c_.proc.Lib().OutputNames().Close();
    namesOpen_ = false;
    EndBatch(!stopped_);
    c_.view.HideRows();
    c_.windows.SetMainWindowEnabled(true);
    running_ = false;
    AfterBatch();
}

void TRowsBatch::AfterBatch() {
    TCustomProc& proc = c_.proc;
    if (!proc.StopRequested) {
        if (!failed_.empty() && !stopped_) ShowMessageBox(c_.boxes, TBatchConversion::FailureReport(failed_), 1);
        RunAfterJob(c_.afterJob, c_.chkShowOutputDirectory, c_.chkShutdown, countdown_, outputFolder_);
    }
    proc.StopRequested = false;
}
