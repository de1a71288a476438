#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What the Slurm controller says of one array task.
struct SlurmTaskRecord {
    std::size_t Task = 0;       // the array task id, which is the row's index
    std::string JobId;          // the task's own job id ("" while the task is still pending in the array)
    std::string State;          // PENDING, RUNNING, COMPLETED, FAILED, CANCELLED, TIMEOUT, NODE_FAIL, ...
    std::string Reason;         // the controller's reason ("None" when it gives none)
    std::string Node;           // the node it ran on ("" while pending)
    int WaitStatus = 0;         // the batch script's wait status, as waitpid gives it

    // The task has ended, for good or not.
    bool Ended() const;
    bool Running() const;
    // The program's exit code, or nullopt when it was ended by a signal or never ran.
    std::optional<int> ExitCode() const;
    // Slurm ended the task itself (time limit, node failure, cancel, preemption, out of memory...).
    bool EndedBySlurm() const;
    // Why a task Slurm ended did not finish, in words: "cancelled", "time limit reached",
    // "node failure", ..., with the controller's reason where it gives one.
    std::string SlurmEnding() const;
};

// The squeue format that ParseSlurmTaskRecords reads: one task a line, fields ended by "|".
inline constexpr const char* kSlurmTaskFormat =
    "ArrayTaskID:|,JobID:|,State:|,Reason:|,NodeList:|,exit_code:|";

// Reads squeue's lines in kSlurmTaskFormat (with -r, one line per task). A pending line that still
// stands for several tasks ("4-19%2", "3,5") gives one record per task. Lines that do not read are
// skipped.
std::vector<SlurmTaskRecord> ParseSlurmTaskRecords(const std::string& squeueOutput);
