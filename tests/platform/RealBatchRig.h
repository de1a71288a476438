#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "conversion/BatchTimings.h"
#include "fakes/ConversionRig.h"
#include "fakes/MemoryCheckBox.h"
#include "fakes/MemoryProgressBar.h"
#include "fakes/RecordingBatchSides.h"
#include "fakes/RecordingMessageBoxes.h"
#include "fakes/SilentBatchSides.h"
#include "platform/RealBatchWiring.h"

// A batch over the real runner, with in-memory progress controls and message boxes, and the
// windows and after-job of the caller's choice; both output-folder and shutdown boxes unticked.
template <class Windows, class AfterJob>
struct RealBatchRig {
    RealBatchRig(const std::shared_ptr<RealTimeLoop>& loop, const std::string& programFolder,
                 const TPathNaming& naming, ConversionRig& rig, AdvanceSystemTiming runnerTiming = {},
                 TBatchTimings batchTimings = {})
        : progress(TProgressView{fileBar, totalBar, counter, info, fileName, status}),
          windows(MakeWindows(progress)),
          wiring(loop, programFolder, naming, rig, {progress, fileBar, boxes, windows, afterJob, showFolder, shutdown},
                 runnerTiming, batchTimings) {}

    MemoryProgressBar fileBar, totalBar;
    MemoryTextBox counter, info, fileName, status;
    TConvertingProgress progress;
    RecordingMessageBoxes boxes;
    Windows windows;
    AfterJob afterJob;
    MemoryCheckBox showFolder{false}, shutdown{false};
    RealBatchWiring wiring;

private:
    static Windows MakeWindows(TConvertingProgress& progress) {
        if constexpr (std::is_constructible_v<Windows, TConvertingProgress&>)
            return Windows(progress);
        else
            return Windows();
    }
};

// The batch as the benchmarks time it: the program's runner timing and batch waits, and a dialog,
// boxes and end that nobody watches.
using UnwatchedRealBatch = RealBatchRig<SilentBatchWindows, SilentAfterJob>;
// The batch as the tests watch it: the dialog shown and hidden as the window does, the after-job
// actions recorded.
using RecordedRealBatch = RealBatchRig<RecordingBatchWindows, RecordingAfterJob>;
