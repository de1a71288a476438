#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "cli/BatchArguments.h"
#include "cli/BatchFileSystem.h"
#include "cli/BatchReport.h"
#include "cli/BatchSignals.h"
#include "cli/BatchSources.h"
#include "conversion/RowScheduler.h"
#include "storage/AppFunc.h"
#include "storage/PathNaming.h"

// What the batch command hands to its run once the sources are listed and the settings made.
struct TBatchRunParts {
    const TBatchArguments& args;
    const std::string& appPath;           // the program folder, with its trailing "/"
    const TPathNaming& naming;
    std::vector<TRowResult> rows;          // the listed rows, waiting
    TRowBuild build;                       // one row with the window's builder and unique names
    TRowSettle settle;                     // a row's output put where its end says
    TBatchFileSystem& files;               // the builds' file system
    IFileSystem& real;
    const TAppFunc& log;
    const std::vector<TRefusedSource>& refused;
    const std::vector<std::string>& notProbed;  // sources an interrupt kept from being probed
    TBatchSignals& signals;
    TReportContext context;
    std::chrono::steady_clock::time_point started;
};

// Runs the rows on this machine, `jobs` at once; shows, reports and logs them. The exit code.
int RunLocalBatch(TBatchRunParts& parts, int jobs);

// Runs the rows as one Slurm job array, its working files in a hidden folder of `outputFolder`,
// each task running the batch program of `programFolder` (absolute); with --dry-run prints the
// batch script instead. The exit code. Throws BatchUsageError for options Slurm cannot take and
// when the working folder cannot be made.
int RunSlurmBatch(TBatchRunParts& parts, const std::string& outputFolder,
                  const std::string& programFolder);

// How long an unreachable Slurm controller is waited for: KESTRAVA_SLURM_PATIENCE seconds when
// set to a whole number, else TSlurmBackend::kPatienceSeconds.
int SlurmPatienceSeconds();

// How often the controller is asked how the tasks stand: KESTRAVA_SLURM_POLL_MS milliseconds
// when set to a whole number within the bounds, else TSlurmBackend::kPollMilliseconds. A busy
// controller is spared by a longer period; the counted-poll rules (a forgotten or cancelled task)
// scale with it.
constexpr int kLeastSlurmPollMilliseconds = 100;
constexpr int kMostSlurmPollMilliseconds = 60000;
int SlurmPollMilliseconds();
