#pragma once

#include <memory>
#include <string>

#include "conversion/BatchConversion.h"
#include "conversion/BatchTimings.h"
#include "fakes/ConversionRig.h"
#include "platform/EncoderPlatform.h"
#include "platform/RealTimeLoop.h"
#include "storage/PathNaming.h"

// The real encoder runner of a program folder, the table of the encoders it started and the stopper
// over them, made by the platform's one factory as the program makes them.
struct OwnEncoderWiring : TEncoderPlatform {
    OwnEncoderWiring(const std::shared_ptr<RealTimeLoop>& loop, const std::string& programFolder,
                     const TPathNaming& naming, ConversionRig& rig, AdvanceSystemTiming runnerTiming = {})
        : TEncoderPlatform(loop, *loop, programFolder, naming, rig.appFunc, runnerTiming) {}
};

// What the batch reports to and reads from besides the encoders: the window's side.
struct BatchSurroundings {
    TConvertingProgress& progress;
    IProgressBar& fileBar;
    IMessageBoxes& boxes;
    IBatchWindows& windows;
    IAfterJob& afterJob;
    ICheckBox& showOutputDirectory;
    ICheckBox& shutdown;
};

// The batch over the real runner, own-process table and stopper, on the caller's loop and rig.
struct RealBatchWiring {
    RealBatchWiring(const std::shared_ptr<RealTimeLoop>& loop, const std::string& programFolder,
                    const TPathNaming& naming, ConversionRig& rig, const BatchSurroundings& around,
                    AdvanceSystemTiming runnerTiming = {}, TBatchTimings batchTimings = {})
        : encoders(loop, programFolder, naming, rig, runnerTiming),
          batch(TBatchContext{rig.proc, around.progress, around.fileBar, encoders.runner, encoders.sys,
                              encoders.stopper, *loop, around.boxes, around.windows, around.afterJob,
                              around.showOutputDirectory, around.shutdown},
                batchTimings) {}

    OwnEncoderWiring encoders;
    TBatchConversion batch;
};
