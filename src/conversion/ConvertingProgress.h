#pragma once

#include <functional>
#include <string>

#include "conversion/BatchState.h"
#include "conversion/ProgressView.h"

// The progress dialog's arithmetic: the counter line, the two bars read from the encoder's
// status text, and the spinner. The counters and the row (its input, its kind of output, its
// segment) are the followed batch's (BatchState.h); until it follows one, no row is checked and
// the row has none.
class TConvertingProgress {
public:
    explicit TConvertingProgress(TProgressView view);

    // The batch whose counters and row the dialog shows; kept, not owned. The batch follows
    // itself when it is made.
    void Follow(const IBatchState& batch) { batch_ = &batch; }

    int SpinnerStep = 0;
    // Told the time field ("12.34 bitrate") of every status text the file bar reads.
    std::function<void(const std::string& field)> TimeFieldRead;

    // The dialog goes from hidden to shown (once per batch).
    void FormShow();
    // Every 500 ms.
    void tmrChangingTimer();
    // A row's encoder is about to start: its first piece of text is again the banner.
    void RowStarting() { refreshCount_ = 0; }
    // The pieces of encoder text refreshed since the row started.
    int RefreshCount() const { return refreshCount_; }
    // After each piece of encoder text: the first piece of a row (the banner) is not parsed.
    void actRefreshProgressExecute();
    // The runner's output callback: status text, file label, refresh.
    void ShowConvertOutput(const std::string& text);
    // A row has converted (the batch's ConvertedCount already counts it): the file bar at its end and the
    // overall bar at the finished rows' share, which the trailing refresh never shows.
    void RowFinished();
    // Back to the idle texts after a stop.
    void ResetAfterStop();

    static std::string SpinnerText(int step, bool converting);

private:
    int CheckedCount() const { return batch_ ? batch_->CheckedCount() : 0; }
    int ConvertedCount() const { return batch_ ? batch_->ConvertedCount() : 0; }
    // What the row's encoder reads: the source, or the script for a RealMedia source.
    std::string InputFile() const { return batch_ ? batch_->Row().Param.InputFile : std::string(); }

    TProgressView view_;
    const IBatchState* batch_ = nullptr;
    int refreshCount_ = 0;
};
