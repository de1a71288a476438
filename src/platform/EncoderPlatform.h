#pragma once

#include <memory>
#include <string>

#include "conversion/EncoderStopper.h"
#include "conversion/OwnProcessTable.h"
#include "conversion/Scheduler.h"
#include "conversion/SysFunc.h"
#include "platform/PosixEncoderRunner.h"
#include "platform/Poster.h"
#include "platform/ProcProcessTable.h"
#include "platform/TAdvanceSystem.h"
#include "storage/AppFunc.h"
#include "storage/PathNaming.h"

// The encoders of one program folder as the window, the batch command and the tests use them:
// the runner, the table of the encoders it started (out of all the user's processes) and the
// stopper over that table, so that waiting for and stopping encoders only ever reaches this
// runner's own. `poster` and `scheduler` are the caller's loop, which outlives every run.
struct TEncoderPlatform {
    TEncoderPlatform(std::shared_ptr<IPoster> poster, IScheduler& scheduler,
                     const std::string& programFolder, const TPathNaming& naming,
                     const TAppFunc& appFunc, AdvanceSystemTiming runnerTiming = {});

    // Ends every process of this runner's encoders at once (SIGKILL), without the stopper's
    // request to finish the file first; the number of processes signalled.
    int KillAllNow();

    PosixEncoderRunner runner;
    ProcProcessTable all;
    TOwnProcessTable table;
    TSysFunc sys;
    TEncoderStopper stopper;
};
