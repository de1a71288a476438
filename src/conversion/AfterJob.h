#pragma once

#include <string>

// What happens after the last row: the desktop opens the output folder, the system powers off.
class IAfterJob {
public:
    virtual ~IAfterJob() = default;
    virtual void OpenFolder(const std::string& folder) = 0;
    virtual void ShutdownComputer() = 0;
    // Ends the program at once, without the main window's closing steps.
    virtual void EndProgram() = 0;
};
