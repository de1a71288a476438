#pragma once

#include <memory>
#include <string>

#include "fakes/ConversionRig.h"
#include "fakes/MemoryCheckBox.h"
#include "fakes/MemoryProgressBar.h"
#include "fakes/RecordingMessageBoxes.h"
#include "fakes/SilentBatchSides.h"
#include "platform/RealBatchWiring.h"

// A batch over the real runner with the program's runner timing and batch waits, whose dialog,
// boxes and end nobody watches: what the benchmarks time.
struct UnwatchedRealBatch {
    UnwatchedRealBatch(const std::shared_ptr<RealTimeLoop>& loop, const std::string& programFolder,
                       const TPathNaming& naming, ConversionRig& rig)
        : progress(rig.proc, TProgressView{fileBar, totalBar, counter, info, fileName, status}),
          wiring(loop, programFolder, naming, rig,
                 {progress, fileBar, boxes, windows, afterJob, showFolder, shutdown}) {}

    MemoryProgressBar fileBar, totalBar;
    MemoryTextBox counter, info, fileName, status;
    TConvertingProgress progress;
    RecordingMessageBoxes boxes;
    SilentBatchWindows windows;
    SilentAfterJob afterJob;
    MemoryCheckBox showFolder{false}, shutdown{false};
    RealBatchWiring wiring;
};
