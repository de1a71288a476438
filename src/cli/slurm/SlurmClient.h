#pragma once

#include "cli/slurm/SlurmTaskRecord.h"

#include <stdexcept>
#include <string>
#include <vector>

// Raised when a Slurm command cannot be run or refuses; the text is the command's own words.
class SlurmError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The cluster as the batch sees it: submit one array, ask after its tasks, cancel it.
class ISlurmClient {
public:
    virtual ~ISlurmClient() = default;
    // Submits the script at `scriptPath`; the array's job id.
    virtual std::string Submit(const std::string& scriptPath) = 0;
    // Every task of the array the controller still knows, one squeue call for the whole array.
    virtual std::vector<SlurmTaskRecord> Tasks(const std::string& jobId) = 0;
    // Cancels every task of the array (Slurm sends SIGTERM, then SIGKILL after its KillWait).
    // With `now`, SIGKILL at once.
    virtual void Cancel(const std::string& jobId, bool now) = 0;
};

// The real cluster through Slurm's own commands (sbatch, squeue, scancel) found on PATH, with
// the caller's environment (SLURM_CONF and the like).
class CommandSlurmClient : public ISlurmClient {
public:
    std::string Submit(const std::string& scriptPath) override;
    std::vector<SlurmTaskRecord> Tasks(const std::string& jobId) override;
    void Cancel(const std::string& jobId, bool now) override;
};

// Runs a program found on PATH with `arguments` and no standard input; its exit status, standard
// output and standard error. Throws SlurmError when the program cannot be started.
struct CapturedRun {
    int Status = -1;       // exit code, or -1 when ended by a signal
    std::string Output;
    std::string Errors;
};
CapturedRun RunCaptured(const std::vector<std::string>& arguments);
