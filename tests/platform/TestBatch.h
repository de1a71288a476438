#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "conversion/BatchConversion.h"
#include "conversion/BatchTimings.h"
#include "platform/TAdvanceSystem.h"

// Short waits for batches run in tests: the same steps in the same order as the program's
// 2000, 3000 and 100 ms, without seconds of sleep per row.
inline constexpr TBatchTimings kQuickBatch{50, 100, 20};
// The encoder's output handed over every 50 ms instead of every 500 ms.
inline constexpr AdvanceSystemTiming kQuickRunner{std::chrono::milliseconds(50), std::chrono::milliseconds(10)};

// The progress dialog shown and hidden as the window does: its FormShow runs when it goes
// from hidden to shown.
class ShownWindows : public IBatchWindows {
public:
    explicit ShownWindows(TConvertingProgress& progress) : progress_(progress) {}
    void ShowProgressDialog() override {
        if (!shown) progress_.FormShow();
        shown = true;
    }
    void HideProgressDialog() override { shown = false; }
    void SetMainWindowEnabled(bool enabled) override { mainEnabled = enabled; }
    bool shown = false;
    bool mainEnabled = true;

private:
    TConvertingProgress& progress_;
};

// Records the after-job actions instead of opening folders or powering off.
class RecordingAfterJob : public IAfterJob {
public:
    void OpenFolder(const std::string& folder) override { opened.push_back(folder); }
    void ShutdownComputer() override { ++powerOffs; }
    void EndProgram() override { ++ends; }
    std::vector<std::string> opened;
    int powerOffs = 0, ends = 0;
};
