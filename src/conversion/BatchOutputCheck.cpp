// The batch's check of a row that converted: its source and output examined, away from the GUI
// thread when the batch has a work thread, and the output judged.
#include <atomic>

#include "conversion/BatchConversion.h"
#include "conversion/OutputCheck.h"
#include "conversion/RowVerdict.h"

// What the work thread hands back; it outlives the wait when the batch stops waiting.
struct TPendingOutputCheck {
    TOutputExpectation Expected;  // filled from the source once examined
    TMediaFacts Output;
    std::atomic<bool> Done{false};
};

void TBatchConversion::CheckOutput() {
    if (examiner_ == nullptr) return;
    auto pending = std::make_shared<TPendingOutputCheck>();
    check_ = pending;
    checkWaited_ = 0;
    auto work = [pending, examiner = examiner_, row = row_] {
        pending->Expected = TOutputCheck::Expect(row.AudioOnly, examiner->ExamineSource(row.Source),
                                                 row.StartSeconds, row.LengthSeconds);
        pending->Output = examiner->Examine(row.OutputFile);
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
    failed_.push_back(TFailedRow{rowFile_, why});
    LogOutputCheckFailure(c_.proc.Lib().AppFunc(), row_, why);
}
