#pragma once

#include <string>

#include "conversion/BatchObserver.h"
#include "conversion/DesktopNotifier.h"

// The word on the desktop when a batch of at least one checked row ends by itself; nothing
// after Stop or the close request.
class TDoneNotice : public IBatchObserver {
public:
    static constexpr const char* kSummary = "Kestrava";

    explicit TDoneNotice(IDesktopNotifier& notifier) : notifier_(notifier) {}
    void BatchStarted() override { skipped_ = 0; }
    void RowSkipped() override { ++skipped_; }
    void BatchEnded(bool byItself, int converted, int failed) override;

    // "N files converted", or "N files converted, M failed" ("1 file converted" for one);
    // ", K skipped" after them when rows were skipped because their outputs exist.
    static std::string DoneText(int converted, int failed, int skipped = 0);

private:
    IDesktopNotifier& notifier_;
    int skipped_ = 0;
};
