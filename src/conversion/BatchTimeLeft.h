#pragma once

#include "conversion/BatchObserver.h"
#include "conversion/ConvertingProgress.h"
#include "conversion/CustomProc.h"
#include "conversion/SteadyClock.h"
#include "conversion/TimeLeft.h"
#include "storage/Controls.h"

// The two lines of the progress dialog beside its bars: the current file's speed and the
// batch's time left.
struct TTimeLeftView {
    ITextBox& lblSpeed;
    ITextBox& lblTimeLeft;
};

// Follows a batch for its time left: the checked rows' segments when it starts (each cut to
// what its source holds after the start), the rows and encoders as they start and end, and
// the encoded time of every status text the progress dialog reads.
class TBatchTimeLeft : public IBatchObserver {
public:
    // `timings`: the batch's own waits, which every row spends.
    TBatchTimeLeft(TCustomProc& proc, TConvertingProgress& progress, const ISteadyClock& clock,
                   TTimeLeftView view, TBatchTimings timings = {});

    void BatchStarted() override;
    void RowStarted() override;
    void EncoderStarted() override;
    void RowEnded() override;
    void BatchEnded(bool byItself, int converted, int failed) override;

    // Writes both lines; the dialog's spinner tick calls it between status texts too.
    void Show();
    const TTimeLeft& Arithmetic() const { return timeLeft_; }

private:
    double Now() const;

    TCustomProc& proc_;
    const ISteadyClock& clock_;
    TTimeLeftView view_;
    TTimeLeft timeLeft_;
    TBatchTimings timings_;
    bool running_ = false;
};
