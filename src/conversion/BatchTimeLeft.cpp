#include "conversion/BatchTimeLeft.h"

#include <algorithm>

#include "media/TimeCode.h"
#include "storage/Errors.h"

namespace {

// The row's segment in seconds: from its start to its end, the end cut to the duration.
double SegmentOf(ISourceList& list, int row) {
    std::int64_t start = 0, end = 0, duration = 0;
    try {
        if (!ReadTimeCode(list.Cell(row, colStartTime), start) ||
            !ReadTimeCode(list.Cell(row, colEndTime), end))
            return 0;
        if (ReadTimeCode(list.Cell(row, colDuration), duration) && duration > 0)
            end = std::min(end, duration);
    } catch (const ConvertError&) {
        return 0;
    }
    return static_cast<double>(std::max<std::int64_t>(0, end - start));
}

}  // namespace

TBatchTimeLeft::TBatchTimeLeft(TCustomProc& proc, TConvertingProgress& progress,
                               const ISteadyClock& clock, TTimeLeftView view,
                               TBatchTimings timings)
    : proc_(proc), clock_(clock), view_(view), timings_(timings) {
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
