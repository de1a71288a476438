#pragma once

#include <string>
#include <vector>

#include "conversion/BatchConversion.h"

// The batch's windows as a record: the dialog's FormShow runs when it goes from hidden to shown,
// as the window does.
class RecordingBatchWindows : public IBatchWindows {
public:
    explicit RecordingBatchWindows(TConvertingProgress& progress) : progress_(progress) {}
    void ShowProgressDialog() override {
        if (!dialogShown) progress_.FormShow();
        dialogShown = true;
        ++shows;
    }
    void HideProgressDialog() override { dialogShown = false; }
    void SetMainWindowEnabled(bool enabled) override { mainEnabled = enabled; }
    bool dialogShown = false;
    bool mainEnabled = true;
    int shows = 0;  // calls to ShowProgressDialog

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
    int powerOffs = 0;
    int ends = 0;
};
