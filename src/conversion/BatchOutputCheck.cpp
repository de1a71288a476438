// The batch's check of a row that converted: its source and output examined, away from the GUI
// thread when the batch has a work thread, and the output judged.
#include <atomic>

#include "conversion/BatchConversion.h"
#include "conversion/OutputCheck.h"
#include "media/TimeCode.h"
#include "storage/Errors.h"

// What the work thread hands back; it outlives the wait when the batch stops waiting.
struct TPendingOutputCheck {
    TOutputExpectation Expected;  // filled from the source once examined
    bool AudioOnly = false;
    double Start = 0, Length = -1;
    TMediaFacts Output;
    std::atomic<bool> Done{false};
};

namespace {

// The row's start and length in seconds, as its command line gave them; a length that cannot
// be read is not judged.
void ReadSegment(const TCustomProc& proc, double& start, double& length) {
    start = 0;
    length = -1;
    try {
        std::int64_t seconds = 0;
        if (ReadTimeCode(proc.SegmentStart, seconds)) start = static_cast<double>(seconds);
        length = StrToIntStrict(proc.SegmentLength);
    } catch (const ConvertError&) {
    }
}

}  // namespace

void TBatchConversion::CheckOutput() {
    if (examiner_ == nullptr) return;
    TCustomProc& proc = c_.proc;
    auto pending = std::make_shared<TPendingOutputCheck>();
    ReadSegment(proc, pending->Start, pending->Length);
    pending->AudioOnly = TOutputCheck::AudioOnly(proc.Lib().ConvertParam);
    check_ = pending;
    checkWaited_ = 0;
    auto work = [pending, examiner = examiner_, source = rowFile_, output = proc.OutputFile] {
        pending->Expected = TOutputCheck::Expect(pending->AudioOnly, examiner->Examine(source),
                                                 pending->Start, pending->Length);
        pending->Output = examiner->Examine(output);
        pending->Done.store(true, std::memory_order_release);
    };
    if (checkThread_ != nullptr)
        checkThread_->Run(std::move(work));
    else
        work();
}

bool TBatchConversion::OutputCheckDone() const {
    return check_->Done.load(std::memory_order_acquire);
}

std::string TBatchConversion::OutputCheckVerdict() const {
    return TOutputCheck::Judge(check_->Expected, check_->Output);
}

void TBatchConversion::RecordCheck(const std::string& why) {
    if (why.empty()) return;
    TCustomProc& proc = c_.proc;
    failed_.push_back(TFailedRow{rowFile_, why});
    proc.Lib().AppFunc().WriteLog("Output check failed. ->" + proc.OutputFile + " " + why);
}
