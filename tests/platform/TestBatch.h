#pragma once

#include <string>
#include <vector>

#include "conversion/BatchConversion.h"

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
