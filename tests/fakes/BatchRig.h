#pragma once

#include <string>
#include <vector>

#include "conversion/BatchConversion.h"
#include "fakes/ConversionRig.h"
#include "fakes/FakeEncoders.h"
#include "fakes/ManualScheduler.h"
#include "fakes/MemoryCheckBox.h"
#include "fakes/MemoryFileSystem.h"
#include "fakes/MemoryProgressBar.h"
#include "fakes/RecordingBatchSides.h"
#include "fakes/RecordingMessageBoxes.h"

// A batch over an in-memory program folder "/prog", sources in "/videos", output to "/out",
// fake encoders on a virtual clock.
struct BatchRig {
    BatchRig()
        : rig("/prog/", NativeNaming(), fs, "/out"),
          progress(TProgressView{fileBar, totalBar, counter, info, fileName, status}),
          runner(table),
          sys(table),
          stopper(sys, rig.appFunc, scheduler, NativeNaming()),
          windows(progress),
          batch(TBatchContext{rig.proc, progress, fileBar, runner, sys, stopper, scheduler, boxes,
                              windows, afterJob, chkShowOutputDirectory, chkShutdown}) {
        fs.AddFolder("/prog");
        fs.AddFolder("/videos");
    }

    // A checked row of a 100 s source whose segment runs from `start` to `end`.
    // Returns its row index.
    int AddRow(const std::string& name, const std::string& start = "00:00:00",
               const std::string& end = "00:01:30") {
        return rig.list.AddFile("/videos/" + name, "00:01:40", start, end);
    }
    // Runs the current row: its encoder starts, writes its output and ends after `seconds`.
    void RunRow(int seconds = 4) {
        scheduler.RunFor(2000);
        scheduler.RunFor(seconds * 1000);
        if (!batch.Row().OutputFile.empty()) fs.AddFile(batch.Row().OutputFile, "converted");
        runner.EndLatest();
        scheduler.RunFor(3200);
    }
    // The messages of the log, without their date and time.
    std::vector<std::string> LogLines() {
        std::vector<std::string> lines;
        const std::string log = fs.ReadFile("/prog/log.txt").value_or("");
        size_t begin = 0;
        for (size_t end; (end = log.find("\r\n", begin)) != std::string::npos; begin = end + 2) {
            const size_t bar = log.find('|', begin);
            lines.push_back(log.substr(bar + 1, end - bar - 1));
        }
        return lines;
    }

    MemoryFileSystem fs;
    ConversionRig rig;
    MemoryProgressBar fileBar, totalBar;
    MemoryTextBox counter, info, fileName, status;
    TConvertingProgress progress;
    FakeProcessTable table;
    FakeEncoderRunner runner;
    TSysFunc sys;
    ManualScheduler scheduler;
    TEncoderStopper stopper;
    RecordingMessageBoxes boxes;
    RecordingBatchWindows windows;
    RecordingAfterJob afterJob;
    MemoryCheckBox chkShowOutputDirectory{false}, chkShutdown{false};
    TBatchConversion batch;
};
