#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "conversion/AfterJob.h"
#include "conversion/BatchTimings.h"
#include "conversion/BatchObserver.h"
#include "conversion/BatchState.h"
#include "conversion/ConvertingProgress.h"
#include "conversion/CustomProc.h"
#include "conversion/EncoderNotes.h"
#include "conversion/EncoderRunner.h"
#include "conversion/EncoderStopper.h"
#include "conversion/RowResults.h"
#include "conversion/Scheduler.h"
#include "conversion/SysFunc.h"
#include "storage/Controls.h"
#include "storage/MessageBoxes.h"

class IMediaExaminer;
class IWorkThread;
struct TPendingOutputCheck;
class TShutdownCountdown;

// The windows a batch shows and disables.
class IBatchWindows {
public:
    virtual ~IBatchWindows() = default;
    // Shows the progress dialog without making it modal; going from hidden to shown runs the
    // dialog's FormShow.
    virtual void ShowProgressDialog() = 0;
    virtual void HideProgressDialog() = 0;
    virtual void SetMainWindowEnabled(bool enabled) = 0;
};

// Everything a batch reaches.
struct TBatchContext {
    TCustomProc& proc;
    TConvertingProgress& progress;
    IProgressBar& ProgressBar1;
    IEncoderRunner& runner;
    TSysFunc& sys;
    TEncoderStopper& stopper;
    IScheduler& scheduler;
    IMessageBoxes& boxes;
    IBatchWindows& windows;
    IAfterJob& afterJob;
    ICheckBox& chkShowOutputDirectory;
    ICheckBox& chkShutdown;
};

// A row that did not convert: its source, and the encoder's last message (or why there was none).
struct TFailedRow {
    std::string FileName;
    std::string Message;
};

// Converts every checked row, one after another, as a chain of scheduled steps on the GUI
// thread: build and log the command line, show the dialog, wait 2000 ms, start the encoder,
// wait 3000 ms, look every 100 ms until no encoder process is left, free the run, go on. Stop
// and the dialog's close request end the chain after the row in progress. The encoder
// processes are those the process table lists: the program gives it only the encoders its own
// runner started (TOwnProcessTable), so no other program's are waited for or stopped.
//
// A row whose encoder exits with a non-zero code (or cannot be started), that leaves no
// output file, or whose output fails its check (OutputCheck.h), has failed; each is logged. A batch that ran to its end with failed rows shows
// one warning listing them before the after-job actions; a stopped batch shows none.
class TBatchConversion : public IBatchState {
public:
    explicit TBatchConversion(TBatchContext context, TBatchTimings timings = {});

    // Convert: nothing happens while a batch (or the end of a stopped row) is still running.
    void btnConvertClick();
    void ConvertAll();
    bool Running() const { return running_; }
    // Each row that converted has its output opened and checked (OutputCheck.h); none: not.
    // With a work thread the files are examined there while the GUI thread goes on serving,
    // and the batch waits for the verdict at most TOutputCheck::kWaitMilliseconds; without
    // one they are examined at once.
    void SetOutputExaminer(IMediaExaminer* examiner, IWorkThread* thread = nullptr) {
        examiner_ = examiner;
        checkThread_ = thread;
    }
    // Told of the batch's steps (BatchObserver.h), in the order added; kept, not owned.
    void AddObserver(IBatchObserver& observer) { observers_.push_back(&observer); }
    // "Shutdown computer when job is finished." starts this countdown instead of powering off
    // at once; none: at once.
    void SetShutdownCountdown(TShutdownCountdown* countdown) { countdown_ = countdown; }
    // Told what became of each row (RowResults.h); none: nothing is told.
    void SetRowResults(IRowResults* results) { results_ = results; }

    // The dialog's Stop button. Asks first; Yes stops the batch without the after-job actions
    // and empties the dialog's bars once the encoders have ended.
    void btnStop1Click();
    // The dialog's close request. Asks first; Yes stops the batch but keeps the after-job
    // actions. The result is whether the dialog may close.
    bool FormCloseQuery();


    // The failed rows of the batch in progress or of the last one.
    const std::vector<TFailedRow>& FailedRows() const { return failed_; }
    // The rows not converted because their output exists ("Skip the row"), each with that
    // output (in Message).
    const std::vector<TFailedRow>& SkippedRows() const { return skipped_; }
    static std::string FailureReport(const std::vector<TFailedRow>& rows);
    // The last non-blank line of a piece of encoder output, trimmed.
    static std::string LastLine(const std::string& text);
    // The row in progress, or the last one, as its build made it.
    const TConversionRow& Row() const override { return row_; }
    int CheckedCount() const override { return checkedCount_; }
    int ConvertedCount() const override { return convertedCount_; }
    int CurrentRow() const override { return currentRow_; }

private:
    void NextRow();
    void StartRow();
    void StartRunner();
    void PollEncoders();
    void WaitForRunEnd();
    void FinishRow();
    void EndRow();
    // Puts the row's output where its end says (SettleRowOutput, RowOutput.h).
    void SettleOutput();
    void CheckRowResult();
    void CheckOutput();
    void AwaitOutputCheck();
    bool OutputCheckDone() const;
    std::string OutputCheckVerdict() const;
    void RecordCheck(const std::string& why);
    void Tell(void (IBatchObserver::*event)());
    void TellStarted();
    void TellEnded(bool byItself);
    void AfterLoop();
    void Finish();
    // What both ways of stopping do after a Yes: hide the dialog, enable the main window, end
    // the loop after the row in progress, abandon that row and end its encoder.
    void Stop(bool skipAfterJob);
    void ShowResult(int row, const TRowOutcome& outcome);
    // The row in progress has ended: its result from how it went.
    void ShowRowEnd();
    bool EncoderRunning() const;
    template <typename Step>
    void Guarded(Step step);

    TBatchContext c_;
    TBatchTimings timings_;
    std::unique_ptr<IEncoderRun> ConvertThread;
    bool running_ = false;
    // The batch was stopped, by either way: what the row in progress still says is not shown,
    // the row is not judged, and no failure report follows. (Whether the after-job actions
    // are skipped is TCustomProc::StopRequested, set by Stop alone.)
    bool rowAbandoned_ = false;
    int checkedCount_ = 0;
    int convertedCount_ = 0;
    int currentRow_ = 0;
    std::string rowFile_;
    TConversionRow row_;
    std::string lastMessage_;
    TEncoderNotes notes_;  // what the row's encoder skipped or filled in
    std::vector<TFailedRow> failed_;
    bool rowStopped_ = false;  // the row in progress was stopped before its encoder ended
    std::vector<TFailedRow> skipped_;
    bool namesOpen_ = false;  // the batch holds the output names open
    IMediaExaminer* examiner_ = nullptr;
    IWorkThread* checkThread_ = nullptr;
    // The output check of the row in progress, while it is examined; how long it was waited for.
    std::shared_ptr<TPendingOutputCheck> check_;
    int checkWaited_ = 0;
    std::vector<IBatchObserver*> observers_;
    TShutdownCountdown* countdown_ = nullptr;
    IRowResults* results_ = nullptr;
    int rowIndex_ = -1;           // the list row in progress, as it was when the row started
    std::size_t failedBefore_ = 0;  // failed_'s size when the row started
    double encoded_ = 0;          // seconds the row's encoder has told it wrote
    std::string shownProgress_;   // the row's last "Converting" text, not told again
    bool told_ = false;  // the observers know of a batch whose end they have not been told
};
