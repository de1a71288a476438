// The batch telling its observers of its steps.
#include "conversion/BatchConversion.h"

#include <algorithm>

// Forwards an event only while told_ is set, between TellStarted and TellEnded.
void TBatchConversion::Tell(void (IBatchObserver::*event)()) {
    if (!told_) return;
    for (IBatchObserver* observer : observers_) (observer->*event)();
}

void TBatchConversion::TellStarted() {
    told_ = true;
    for (IBatchObserver* observer : observers_) observer->BatchStarted();
}

void TBatchConversion::TellEnded(bool byItself) {
    // Clearing told_ makes BatchEnded go out once per BatchStarted.
    if (!told_) return;
    told_ = false;
    const int failed = static_cast<int>(failed_.size());
    // ConvertedCount counts every finished row, so failed and skipped rows come off: 10 finished,
    // 2 failed, 1 skipped gives 7, never below zero.
    const int converted = std::max(0, convertedCount_ - failed - static_cast<int>(skipped_.size()));
    for (IBatchObserver* observer : observers_) observer->BatchEnded(byItself, converted, failed);
}
