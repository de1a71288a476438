#pragma once

#include <string>

class IAfterJob;
class ICheckBox;
class TShutdownCountdown;

// The after-job of a batch that was not stopped, as the main window's boxes ask: the output
// folder opened, then the machine shut down (by the countdown where the window has one), for the
// one-row-at-a-time batch and the rows-at-once batch alike.
void RunAfterJob(IAfterJob& afterJob, const ICheckBox& showOutputFolder, const ICheckBox& shutdown,
                 TShutdownCountdown* countdown, const std::string& outputFolder);
