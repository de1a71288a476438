#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "conversion/AfterJob.h"
#include "conversion/BatchConversion.h"
#include "conversion/BatchObserver.h"
#include "conversion/CustomProc.h"
#include "conversion/EncoderRunner.h"
#include "conversion/EncoderStopper.h"
#include "conversion/LocalRowBackend.h"
#include "conversion/RowJudge.h"
#include "conversion/RowResults.h"
#include "conversion/RowScheduler.h"
#include "conversion/Scheduler.h"
#include "conversion/SteadyClock.h"
#include "storage/Controls.h"
#include "storage/MessageBoxes.h"

class IMediaExaminer;
class TShutdownCountdown;

// One running row as the progress window shows it.
struct TRunningRowLine {
    std::string Name;  // the source's file name
    int Percent = 0;
};

// The progress window of a batch of several rows at once: one line per running row, the
// batch's total and its time left.
class IRowsProgressView {
public:
    virtual ~IRowsProgressView() = default;
    // Shown without being modal, with room for `rowsAtOnce` lines.
    virtual void ShowRows(int rowsAtOnce) = 0;
    virtual void HideRows() = 0;
    // `done` of `rows` rows ended; `percent` of the batch's seconds written; `timeLeft` empty
    // while unknown.
    virtual void ShowProgress(const std::vector<TRunningRowLine>& running, int done, int rows, int percent,
                              const std::string& timeLeft) = 0;
};

// Everything a batch of several rows at once reaches; all outlive it.
struct TRowsBatchContext {
    TCustomProc& proc;
    IEncoderRunner& runner;
    TEncoderStopper& stopper;
    // Ends every encoder of the runner at once.
    std::function<void()> killAll;
    IScheduler& scheduler;
    const ISteadyClock& clock;
    IFileSystem& files;
    IMediaExaminer* examiner;
    IMessageBoxes& boxes;
    IBatchWindows& windows;  // the main window disabled while the batch runs
    IRowsProgressView& view;
    IAfterJob& afterJob;
    ICheckBox& chkShowOutputDirectory;
    ICheckBox& chkShutdown;
};

// The window's batch when more than one row may run at once: the checked rows, in list order,
// run through the same row scheduler and local backend as the batch command, as soon as a slot
// is free, with no fixed waits; their lines reach the log as the command writes them. Each
// row's result goes to the list as it changes. Stop asks as the progress dialog's Stop does
// and then stops every running row (each encoder finishes its file) and starts no other; the
// close request asks its own question and keeps the after-job actions. A batch that ran to its
// end shows the failed rows as the one-row-at-a-time batch does, then the after-job actions.
class TRowsBatch : private IBatchEvents {
public:
    // How often the progress window is brought up to date.
    static constexpr int kRefreshMilliseconds = 250;

    explicit TRowsBatch(TRowsBatchContext context) : c_(context) {}
    ~TRowsBatch() override;

    // Nothing while a batch (or the end of a stopped one) is still running.
    void Convert(int rowsAtOnce);
    bool Running() const { return running_; }
    void btnStopClick();
    bool FormCloseQuery();

    void SetRowResults(IRowResults* results) { results_ = results; }
    void SetShutdownCountdown(TShutdownCountdown* countdown) { countdown_ = countdown; }
    // Told when the batch starts and ends (BatchObserver.h); kept, not owned.
    void AddObserver(IBatchObserver& observer) { observers_.push_back(&observer); }

    // The batch in progress or the last one; null before the first.
    const TRowScheduler* Rows() const { return scheduler_.get(); }
    const std::vector<TFailedRow>& FailedRows() const { return failed_; }

private:
    void RowStarted(const TRowResult& row) override;
    void RowProgress(const TRowResult& row) override;
    void RowEnded(const TRowResult& row) override;
    void BatchEnded() override;

    void Stop(bool skipAfterJob);
    void Refresh();
    void Finish();
    void AfterBatch();
    void EndBatch(bool byItself);
    void Show(const TRowResult& row, const TRowOutcome& outcome);

    TRowsBatchContext c_;
    IRowResults* results_ = nullptr;
    TShutdownCountdown* countdown_ = nullptr;
    std::vector<IBatchObserver*> observers_;
    std::unique_ptr<TLocalRowBackend> backend_;
    std::unique_ptr<TRowVerdictJudge> judge_;
    std::unique_ptr<TRowScheduler> scheduler_;
    std::vector<int> listRows_;  // the list row of each batch row, when the batch started
    std::vector<TFailedRow> failed_;
    std::string outputFolder_;   // of the last row built
    int jobs_ = 1;
    bool namesOpen_ = false;  // the batch holds the output names open
    bool running_ = false;
    bool told_ = false;     // the observers know of a batch whose end they have not been told
    bool stopped_ = false;  // by Stop or the close request
};
