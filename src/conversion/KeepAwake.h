#pragma once

#include "conversion/BatchObserver.h"
#include "conversion/SleepInhibitor.h"

// Holds the sleep lock from the start of a batch to its end, however it ends.
class TKeepAwake : public IBatchObserver {
public:
    explicit TKeepAwake(ISleepInhibitor& inhibitor) : inhibitor_(inhibitor) {}
    void BatchStarted() override;
    void BatchEnded(bool byItself, int converted, int failed) override;

private:
    ISleepInhibitor& inhibitor_;
    bool held_ = false;
};
