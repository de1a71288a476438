#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli/slurm/SlurmClient.h"
#include "cli/slurm/SlurmScript.h"
#include "conversion/RowBackend.h"
#include "conversion/SteadyClock.h"
#include "storage/FileSystem.h"

// "<output folder>/.kestrava-batch-<date>-<time>-<pid>": the batch's working files beside its
// outputs, so that every node that can write those sees them too.
std::string SlurmWorkFolderIn(const std::string& outputFolder);
// The job name of the batch whose working folder is `workFolder`: "kestrava-batch-<date>-
// <time>-<pid>-<random>", so that a submission whose answer never came can be found.
std::string SlurmJobNameFor(const std::string& workFolder);

// The rows as one Slurm job array: every row, built, is one task that runs the row's command
// line on a node, at most the array's limit at once. The controller's record of each task, one
// squeue call for the whole array a poll, gives its start, its end, its exit code and its node;
// the encoder output each task writes into the working folder gives its progress.
//
// A task Slurm ended (time limit, node failure, a cancel by someone else) fails with Slurm's
// reason, a pending task that left the queue as cancelled; a task that never reached its encoder
// (exit codes 125-127 of the task mode) fails with the node's own words. A controller that cannot be reached is waited for, up to `patience`; then
// the array is cancelled where possible and every row not ended is judged by its output file,
// and the notice names what may still run. A task the controller no longer reports is judged
// by its output file too.
class TSlurmBackend : public IRowBackend {
public:
    static constexpr int kPollMilliseconds = 1000;
    // Polls in a row that must miss a task, while the controller answers, before it counts as
    // forgotten.
    static constexpr int kForgottenPolls = 10;
    // The same for a task last seen pending: Slurm keeps no record of a pending task that was
    // cancelled (scancel JOB_TASK), it leaves the array's pending list.
    static constexpr int kCancelledPolls = 3;
    // How long an unreachable controller is waited for, by default.
    static constexpr int kPatienceSeconds = 600;

    // `files` writes the working files; `notice` tells the user what the rows cannot (a cancel
    // that failed, what may still run). `spec.WorkFolder` is made by the caller.
    // `pollMilliseconds` is the time between two squeue calls; the rules above count polls, so
    // they scale with it.
    TSlurmBackend(ISlurmClient& slurm, SlurmArraySpec spec, IFileSystem& files,
                  const ISteadyClock& clock, std::function<void(const std::string&)> notice,
                  int patienceSeconds = kPatienceSeconds, int pollMilliseconds = kPollMilliseconds);

    int PollMilliseconds() const override { return pollMs_; }
    bool TakesAllRows() const override { return true; }
    std::string Refusal(const TConversionRow& row) const override;
    // Writes the working files and submits the array. RowBackendError when they cannot be
    // written or Slurm refuses the array.
    void Start(const std::vector<std::size_t>& indices, const std::vector<TRowResult>& rows,
               IRowReports& reports) override;
    void Poll(IRowReports& reports) override;
    void Stop() override;
    void Kill() override;

    // The batch script for these rows (a dry run's).
    std::string Script(std::size_t tasks) const;
    const std::string& JobId() const { return job_; }
    const std::string& WorkFolder() const { return spec_.WorkFolder; }

private:
    struct Task {
        std::size_t row = 0;
        std::string source;
        bool running = false;
        bool pending = false;  // last seen pending
        bool ended = false;
        int missed = 0;  // polls in a row that did not list it
        std::string tail;
    };

    void Follow(Task& task, std::size_t id, const SlurmTaskRecord& record, IRowReports& reports);
    void ReadProgress(Task& task, std::size_t id, IRowReports& reports);
    void End(Task& task, const SlurmTaskRecord& record, IRowReports& reports);
    void Lose(Task& task, const std::string& why, IRowReports& reports);
    void Unreachable(const std::string& words, IRowReports& reports);
    void Cancel(bool now);
    std::string TaskName(std::size_t id) const;

    ISlurmClient& slurm_;
    SlurmArraySpec spec_;
    IFileSystem& files_;
    const ISteadyClock& clock_;
    std::function<void(const std::string&)> notice_;
    std::int64_t patienceMs_;
    int pollMs_;
    std::vector<Task> tasks_;
    std::string job_;
    bool stopping_ = false;
    bool killed_ = false;  // a second interrupt: an unreachable controller is not waited for
    bool gaveUp_ = false;
    std::int64_t unreachableSince_ = -1;
};
