#include "conversion/BatchConversion.h"

#include <algorithm>
#include <exception>

#include "conversion/AfterBatch.h"
#include "conversion/OutputCheck.h"
#include "conversion/RowOutput.h"
#include "conversion/RowJudge.h"
#include "conversion/RowVerdict.h"
#include "conversion/ShutdownCountdown.h"
#include "storage/IniText.h"

namespace {

constexpr const char* kNoRowsWarning = "Please add media files you want to convert into the list.";
constexpr const char* kStopQuestion = "Are you sure you want to stop the work ? ";
constexpr const char* kCloseQuestion = "Are you sure to stop processing ?";

}  // namespace

TBatchConversion::TBatchConversion(TBatchContext context, TBatchTimings timings)
    : c_(context), timings_(timings) {
    c_.progress.Follow(*this);
}

// A step that fails (a log or script that cannot be written) must not leave the main window
// disabled behind a dialog that nothing drives any more: the batch ends, then the error goes on
// to be reported.
template <typename Step>
void TBatchConversion::Guarded(Step step) {
    try {
        step();
    } catch (...) {
        ConvertThread.reset();
        Finish();
        throw;
    }
}

void TBatchConversion::btnConvertClick() {
    if (running_) return;
    convertedCount_ = 0;
    ConvertAll();
}

void TBatchConversion::ConvertAll() {
    if (running_) return;
    TCustomProc& proc = c_.proc;
    ISourceList& list = proc.SourceList();
    convertedCount_ = 0;
    checkedCount_ = 0;
    for (int row = 0; row < list.RowCount(); ++row) {
        if (list.Cell(row, colCheckStatus) == kChecked) ++checkedCount_;
    }
    running_ = true;
    rowAbandoned_ = false;
    check_.reset();
    failed_.clear();
    skipped_.clear();
    // One batch: each output folder is listed once, and the names its rows take are kept.
    if (!namesOpen_) proc.Lib().OutputNames().Open();
    namesOpen_ = true;
    rowIndex_ = -1;
    if (results_) Guarded([&] { results_->ClearRowResults(); });
    if (list.RowCount() == 0) {
        Guarded([&] { ShowMessageBox(c_.boxes, kNoRowsWarning, 1); });
        Finish();
        return;
    }
    currentRow_ = 0;
    TellStarted();
    NextRow();
}

void TBatchConversion::NextRow() {
    ISourceList& list = c_.proc.SourceList();
    while (currentRow_ <= list.RowCount() - 1) {
        if (list.Cell(currentRow_, colCheckStatus) == kChecked) {
            StartRow();
            return;
        }
        ++currentRow_;
    }
    AfterLoop();
}

void TBatchConversion::StartRow() {
    bool skipped = false;
    Guarded([&] {
        TCustomProc& proc = c_.proc;
        const std::string file = proc.SourceList().Cell(currentRow_, colFileName);
        rowFile_ = file;
        rowIndex_ = currentRow_;
        failedBefore_ = failed_.size();
        encoded_ = 0;
        shownProgress_.clear();
        lastMessage_.clear();
        rowStopped_ = false;
        notes_.Clear();
        row_ = proc.BuildRow(file);
        if (row_.Skipped) {
            LogRowSkipped(proc.Lib().AppFunc(), row_);
            skipped_.push_back(TFailedRow{rowFile_, row_.OutputFile});
            ShowResult(rowIndex_, SkippedOutcome(row_.OutputFile));
            skipped = true;
            return;
        }
        ShowResult(rowIndex_, ConvertingOutcome(0, 0));
        LogRowCommand(proc.Lib().AppFunc(), row_);
        c_.progress.RowStarting();
        c_.ProgressBar1.SetPosition(0);
        c_.windows.ShowProgressDialog();
        c_.windows.SetMainWindowEnabled(false);
    });
    if (skipped) {
        // Decided before any encoder starts: no dialog, no waits; the next row in a moment, so
        // that a long run of skipped rows does not pile up on the stack.
        Tell(&IBatchObserver::RowStarted);
        Tell(&IBatchObserver::RowSkipped);
        ++convertedCount_;
        Tell(&IBatchObserver::RowEnded);
        ++currentRow_;
        c_.scheduler.After(0, [this] { NextRow(); });
        return;
    }
    Tell(&IBatchObserver::RowStarted);
    c_.scheduler.After(0, [this] {
        c_.scheduler.After(timings_.StartDelay, [this] { c_.scheduler.After(0, [this] { StartRunner(); }); });
    });
}

void TBatchConversion::StartRunner() {
    Guarded([&] {
        ConvertThread = c_.runner.Start(row_.CommandLine, [this](const std::string& text) {
            const std::string line = LastLine(text);
            if (!line.empty()) lastMessage_ = line;
            notes_.Take(text);
            TRowResult told;
            told.Row.AudioOnly = row_.AudioOnly;
            if (TakeEncoderOutput(told, text)) encoded_ = told.Encoded;
            // What a stopped encoder still says would undo the dialog's reset.
            if (!rowAbandoned_) {
                c_.progress.ShowConvertOutput(text);
                ShowResult(rowIndex_, ConvertingOutcome(encoded_, row_.LengthSeconds));
            }
        });
    });
    Tell(&IBatchObserver::EncoderStarted);
    c_.scheduler.After(0, [this] { c_.scheduler.After(timings_.FirstPollDelay, [this] { PollEncoders(); }); });
}

bool TBatchConversion::EncoderRunning() const {
    const TPathNaming& naming = c_.proc.Lib().Naming();
    return c_.sys.GetProcessIdByName(naming.FavcName) != 0 ||
           c_.sys.GetProcessIdByName(naming.RavcName) != 0;
}

void TBatchConversion::PollEncoders() {
    bool running = false;
    Guarded([&] { running = EncoderRunning(); });
    if (running) {
        c_.scheduler.After(timings_.PollInterval, [this] { PollEncoders(); });
        return;
    }
    WaitForRunEnd();
}

// The run ends about a second after its child; freeing it only then keeps the GUI thread from
// waiting on the worker.
void TBatchConversion::WaitForRunEnd() {
    if (ConvertThread && !(ConvertThread->Finished() && ConvertThread->OutputDelivered())) {
        c_.scheduler.After(timings_.PollInterval, [this] { WaitForRunEnd(); });
        return;
    }
    FinishRow();
}

void TBatchConversion::CheckRowResult() {
    TCustomProc& proc = c_.proc;
    const int code = ConvertThread ? ConvertThread->ExitCode() : IEncoderRun::kNoExitCode;
    const std::string why = RunFailure(row_, code, lastMessage_, proc.Lib().FileSystem());
    if (why.empty()) {
        // A source that lost too much fails its row, whose output stays; the check adds nothing.
        const std::string lost = JudgeLosses(proc.Lib().AppFunc(), row_, notes_);
        if (!lost.empty()) {
            failed_.push_back(TFailedRow{rowFile_, lost});
            return;
        }
        CheckOutput();
        return;
    }
    failed_.push_back(TFailedRow{rowFile_, why});
    LogRunFailure(proc.Lib().AppFunc(), row_, why);
}

void TBatchConversion::FinishRow() {
    // The output check, when one starts, ends the row itself once it has its verdict.
    if (!rowAbandoned_) Guarded([&] { CheckRowResult(); });
    if (check_) {
        AwaitOutputCheck();
        return;
    }
    EndRow();
}

// Polled while the row's files are examined on the work thread; the GUI thread serves meanwhile.
void TBatchConversion::AwaitOutputCheck() {
    if (!rowAbandoned_) {
        if (!OutputCheckDone()) {
            if (checkWaited_ < TOutputCheck::kWaitMilliseconds) {
                checkWaited_ += std::max(1, timings_.PollInterval);
                c_.scheduler.After(timings_.PollInterval, [this] { AwaitOutputCheck(); });
                return;
            }
            Guarded([&] { RecordCheck(TOutputCheck::kNotInTime); });
        } else {
            Guarded([&] { RecordCheck(OutputCheckVerdict()); });
        }
    }
    // A stop while the files are examined abandons the row: no verdict.
    check_.reset();
    EndRow();
}

void TBatchConversion::SettleOutput() {
    TRowEnd end = failed_.size() > failedBefore_ ? TRowEnd::Failed : TRowEnd::Converted;
    if (rowAbandoned_) {
        // An encoder that ended by itself before the stop reached it wrote its whole output.
        const int code = ConvertThread ? ConvertThread->ExitCode() : IEncoderRun::kNoExitCode;
        if (code == 0) return;
        end = TRowEnd::Stopped;
        rowStopped_ = true;
    }
    const TSettledOutput settled = SettleRowOutput(row_, end, c_.proc.Lib());
    row_.OutputFile = settled.Output;
    if (!settled.Failure.empty()) {
        failed_.push_back(TFailedRow{rowFile_, settled.Failure});
        LogRunFailure(c_.proc.Lib().AppFunc(), row_, settled.Failure);
    }
}

void TBatchConversion::EndRow() {
    Guarded([&] { SettleOutput(); });
    ConvertThread.reset();
    ShowRowEnd();
    ++convertedCount_;
    Tell(&IBatchObserver::RowEnded);
    if (!rowAbandoned_) c_.progress.RowFinished();
    ++currentRow_;
    NextRow();
}

void TBatchConversion::AfterLoop() {
    TCustomProc& proc = c_.proc;
    TellEnded(!rowAbandoned_);
    if (!proc.StopRequested) {
        Guarded([&] {
            if (!failed_.empty() && !rowAbandoned_) ShowMessageBox(c_.boxes, FailureReport(failed_), 1);
            RunAfterJob(c_.afterJob, c_.chkShowOutputDirectory, c_.chkShutdown, countdown_, row_.Param.OutputFolder);
        });
    }
    proc.StopRequested = false;
    Finish();
}

void TBatchConversion::Finish() {
    TellEnded(false);
    running_ = false;
    if (namesOpen_) c_.proc.Lib().OutputNames().Close();
    namesOpen_ = false;
    c_.windows.HideProgressDialog();
    c_.windows.SetMainWindowEnabled(true);
}

void TBatchConversion::btnStop1Click() {
    if (AskYesNo(c_.boxes, kStopQuestion)) Stop(true);
}

bool TBatchConversion::FormCloseQuery() {
    if (!AskYesNo(c_.boxes, kCloseQuestion)) return false;
    Stop(false);
    return true;
}

void TBatchConversion::Stop(bool skipAfterJob) {
    TCustomProc& proc = c_.proc;
    if (skipAfterJob) proc.StopRequested = true;
    rowAbandoned_ = true;
    TellEnded(false);
    c_.windows.HideProgressDialog();
    c_.windows.SetMainWindowEnabled(true);
    // The checked rows after the one in progress are told they were left.
    ISourceList& list = proc.SourceList();
    if (results_ && rowIndex_ >= 0) {
        for (int row = rowIndex_ + 1; row < list.RowCount(); ++row) {
            if (list.Cell(row, colCheckStatus) == kChecked) ShowResult(row, NotConvertedOutcome());
        }
    }
    currentRow_ = list.RowCount() + 10;
    // One pass for the row's encoder and one for favc (StopEncoder makes both); the dialog's
    // bars go back to empty once they are done, after Stop only.
    c_.stopper.StopEncoder(row_.Param.ExePath, [this, skipAfterJob] {
        if (skipAfterJob) c_.progress.ResetAfterStop();
    });
}

void TBatchConversion::ShowResult(int row, const TRowOutcome& outcome) {
    if (results_ == nullptr || row < 0) return;
    // The converting text is told again only when its percentage changed.
    if (outcome.Output.empty() && outcome.Tip.empty() && outcome.Text == shownProgress_) return;
    if (outcome.Text.rfind("Converting ", 0) == 0) shownProgress_ = outcome.Text;
    results_->ShowRowResult(row, outcome);
}

void TBatchConversion::ShowRowEnd() {
    if (results_ == nullptr || rowIndex_ < 0) return;
    if (rowStopped_) {
        const bool exists = !row_.OutputFile.empty() && c_.proc.Lib().FileSystem().FileExists(row_.OutputFile);
        ShowResult(rowIndex_, StoppedOutcome(row_.OutputFile, exists, encoded_));
    } else if (failed_.size() > failedBefore_) {
        ShowResult(rowIndex_, FailedOutcome(failed_.back().Message));
    } else {
        ShowResult(rowIndex_, ConvertedOutcome(row_.OutputFile, notes_.Text()));
    }
}

std::string TBatchConversion::LastLine(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t begin = text.find_last_of("\r\n", end - 1);
        begin = begin == std::string::npos ? 0 : begin + 1;
        const std::string line = IniText::Trim(text.substr(begin, end - begin));
        if (!line.empty()) return line;
        if (begin == 0) break;
        end = begin - 1;
    }
    return {};
}

std::string TBatchConversion::FailureReport(const std::vector<TFailedRow>& rows) {
    std::string text = rows.size() == 1 ? "1 file could not be converted:"
                                        : std::to_string(rows.size()) +
                                              " files could not be converted:";
    for (const TFailedRow& row : rows) text += "\n\n" + row.FileName + "\n" + row.Message;
    return text;
}
