#pragma once

#include "cli/slurm/SlurmTaskRecord.h"

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Raised when a Slurm command cannot be run or refuses; the text is the command's own words.
class SlurmError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised when a query was given up on because the batch was interrupted meanwhile.
class SlurmInterrupted : public SlurmError {
public:
    using SlurmError::SlurmError;
};

// The cluster as the batch sees it: submit one array, ask after its tasks, cancel it.
class ISlurmClient {
public:
    virtual ~ISlurmClient() = default;
    // Submits the script at `scriptPath`, whose job name is `jobName` (unique to the batch);
    // the array's job id. Throws SlurmError when nothing was submitted, or when it is unsure
    // whether the controller took it: then whatever job of that name it took is cancelled.
    virtual std::string Submit(const std::string& scriptPath, const std::string& jobName) = 0;
    // Every task of the array the controller still knows, one squeue call for the whole array.
    // Empty when the controller answered that it knows no such job any more. Throws SlurmError
    // when it did not answer (unreachable, or squeue failed), SlurmInterrupted when the query
    // was given up on.
    virtual std::vector<SlurmTaskRecord> Tasks(const std::string& jobId) = 0;
    // Cancels every task of the array (Slurm sends SIGTERM, then SIGKILL after its KillWait).
    // With `now`, SIGKILL at once.
    virtual void Cancel(const std::string& jobId, bool now) = 0;
};

// The real cluster through Slurm's own commands (sbatch, squeue, scancel) found on PATH, with
// the caller's environment (SLURM_CONF and the like). Each runs in a session of its own, so a
// Ctrl-C at the terminal never cuts a submission short, and within a time limit, so a
// controller that does not answer never holds the batch.
class CommandSlurmClient : public ISlurmClient {
public:
    // How long each command may take.
    static constexpr std::chrono::seconds kSubmitLimit{60};
    static constexpr std::chrono::seconds kQueryLimit{30};
    static constexpr std::chrono::seconds kCancelLimit{30};

    // `interrupted`, when given, is asked while squeue runs: true gives up on the answer, so
    // that an interrupt is served at once.
    explicit CommandSlurmClient(std::function<bool()> interrupted = {})
        : interrupted_(std::move(interrupted)) {}

    std::string Submit(const std::string& scriptPath, const std::string& jobName) override;
    std::vector<SlurmTaskRecord> Tasks(const std::string& jobId) override;
    void Cancel(const std::string& jobId, bool now) override;

private:
    std::function<bool()> interrupted_;
};
