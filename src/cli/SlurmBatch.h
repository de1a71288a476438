#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "cli/BatchFileSystem.h"
#include "cli/HeadlessBatch.h"
#include "cli/slurm/SlurmClient.h"
#include "cli/slurm/SlurmScript.h"
#include "conversion/Scheduler.h"

class IMediaExaminer;

// "<output folder>/.kestrava-batch-<date>-<time>-<pid>": the batch's working files beside its
// outputs, so that every node that can write those sees them too.
std::string SlurmWorkFolderIn(const std::string& outputFolder);

// The batch command's rows as one Slurm job array. Every row is built before submission, with
// the window's builder, unique names and log lines, so that no two tasks write one file; each
// task runs its row's command line on a node; the controller's record of each task gives its
// end, its exit code and its node, and the output check then runs here, as for a local row.
// An interrupt cancels the array (Slurm's SIGTERM reaches the encoders, which finish their
// files); a second one has Slurm kill them at once.
class TSlurmBatch : public IBatchRun {
public:
    // How often the controller is asked about the array: one squeue call for all of its tasks,
    // however many, and the output files of the running tasks read from their ends.
    static constexpr int kPollMilliseconds = 1000;

    TSlurmBatch(TBatchRows& batch, TBatchFileSystem& names, const IFileSystem& files,
                ISlurmClient& slurm, IScheduler& scheduler, IMediaExaminer* examiner,
                SlurmArraySpec spec, IBatchEvents& events);  // spec.WorkFolder set

    // Builds every row and writes the working folder; the script that would be submitted.
    // Throws BatchUsageError when the working folder cannot be written.
    std::string Prepare();
    // Submits the array and follows it. Throws SlurmError when sbatch refuses.
    void Start() override;
    void Interrupt() override;
    bool Finished() const override { return finished_; }
    bool Interrupted() const override { return interrupts_ > 0; }
    const std::vector<TRowResult>& Rows() const override { return rows_; }
    int Jobs() const override { return spec_.Concurrency; }
    double Elapsed() const override;
    const std::string& JobId() const { return job_; }
    const std::string& WorkFolder() const { return spec_.WorkFolder; }

private:
    void Poll();
    void Follow(TRowResult& result, const SlurmTaskRecord& record);
    void ReadProgress(TRowResult& result);
    void EndTask(TRowResult& result, const SlurmTaskRecord& record);
    void Conclude(TRowResult& result);
    void CheckFinished();

    TBatchRows& batch_;
    TBatchFileSystem& names_;
    const IFileSystem& files_;
    ISlurmClient& slurm_;
    IScheduler& scheduler_;
    IMediaExaminer* examiner_;
    SlurmArraySpec spec_;
    IBatchEvents& events_;
    std::vector<TRowResult> rows_;
    std::vector<int> taskRows_;  // the row of each array task
    std::string job_;
    int interrupts_ = 0;
    int missingPolls_ = 0;
    bool finished_ = false;
    std::chrono::steady_clock::time_point started_{};
};
