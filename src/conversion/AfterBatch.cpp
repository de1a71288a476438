/*
 * Opens the output folder when its box is checked, then, when shutdown is checked, starts the
 * countdown if there is one.
 */
#include "conversion/AfterBatch.h"

#include "conversion/AfterJob.h"
#include "conversion/ShutdownCountdown.h"
#include "storage/Controls.h"

void RunAfterJob(IAfterJob& afterJob, const ICheckBox& showOutputFolder, const ICheckBox& shutdown,
                 TShutdownCountdown* countdown, const std::string& outputFolder) {
    if (showOutputFolder.Checked()) afterJob.OpenFolder(outputFolder);
    if (shutdown.Checked() && countdown) {
        countdown->Start();
    } else if (shutdown.Checked()) {
        afterJob.ShutdownComputer();
        afterJob.EndProgram();
    }
}
