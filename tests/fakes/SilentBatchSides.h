#pragma once

#include <string>

#include "conversion/BatchConversion.h"

// Windows and after-job actions that do nothing, for batches whose dialog and end nobody watches.
struct SilentBatchWindows : IBatchWindows {
    void ShowProgressDialog() override {}
    void HideProgressDialog() override {}
    void SetMainWindowEnabled(bool) override {}
};

struct SilentAfterJob : IAfterJob {
    void OpenFolder(const std::string&) override {}
    void ShutdownComputer() override {}
    void EndProgram() override {}
};
