/*
 * Feeds a TTimeLeft estimate from the batch's events and from the time fields the progress dialog
 * reads, and writes its speed and time left to two labels. BatchStarted gathers each checked row's
 * segment length and sets running_. The row and encoder events and each read field then advance
 * the estimate with the steady clock's seconds. BatchEnded clears running_ and both labels, after
 * which every event and Show do nothing.
 */
#include "conversion/BatchTimeLeft.h"

#include "media/SourceSegment.h"
#include "storage/Errors.h"
#include "storage/NumberReading.h"

namespace {

// The seconds of the row's segment the encoder will write: its length cut to what the source
// holds after the start.
double SegmentOf(ISourceList& list, int row) {
    // A row whose cells cannot be read counts as 0 seconds instead of failing the batch's start.
    try {
        return static_cast<double>(ReadRowSegment(RowCells(list, row)).HeldLength());
    } catch (const ConvertError&) {
        return 0;
    }
}

}  // namespace

TBatchTimeLeft::TBatchTimeLeft(TCustomProc& proc, TConvertingProgress& progress,
                               const ISteadyClock& clock, TTimeLeftView view,
                               TBatchTimings timings)
    : proc_(proc), clock_(clock), view_(view), timings_(timings) {
    // The callback captures this, so this object must outlive the dialog's calls to it.
    progress.TimeFieldRead = [this](const std::string& field) {
        if (!running_) return;
        try {
            // The whole field, its hundredths too, where the file bar takes the whole seconds.
            timeLeft_.Encoded(TextToNumber(field), Now());
        } catch (const ConvertError&) {
            return;
        }
        Show();
    };
}

// Milliseconds to seconds: 2500 gives 2.5.
double TBatchTimeLeft::Now() const { return static_cast<double>(clock_.NowMilliseconds()) / 1000.0; }

void TBatchTimeLeft::BatchStarted() {
    ISourceList& list = proc_.SourceList();
    std::vector<double> segments;
    for (int row = 0; row < list.RowCount(); ++row)
        if (list.Cell(row, colCheckStatus) == kChecked) segments.push_back(SegmentOf(list, row));
    timeLeft_.Start(std::move(segments), timings_);
    running_ = true;
    Show();
}

void TBatchTimeLeft::RowStarted() {
    if (!running_) return;
    timeLeft_.RowStarted(Now());
    Show();
}

void TBatchTimeLeft::EncoderStarted() {
    if (!running_) return;
    timeLeft_.EncoderStarted(Now());
    Show();
}

void TBatchTimeLeft::RowEnded() {
    if (!running_) return;
    timeLeft_.RowEnded(Now());
    Show();
}

void TBatchTimeLeft::BatchEnded(bool, int, int) {
    running_ = false;
    view_.lblSpeed.SetText("");
    view_.lblTimeLeft.SetText("");
}

void TBatchTimeLeft::Show() {
    if (!running_) return;
    view_.lblSpeed.SetText(TTimeLeft::SpeedText(timeLeft_.Speed()));
    view_.lblTimeLeft.SetText(TTimeLeft::TimeLeftText(timeLeft_.SecondsLeft(Now())));
}
