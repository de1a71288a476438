#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What one batch submitted as a Slurm job array needs to know: each array task converts one row,
// by running the batch program of the program folder in its task mode, which reads the row's
// command line from the working folder and runs it exactly as the local batch would.
struct SlurmArraySpec {
    std::string JobName = "kestrava-batch";
    std::size_t Tasks = 0;             // rows, one task each: task ids 0 .. Tasks-1
    int Concurrency = 0;               // most tasks running at once; 0 for no limit
    std::string Partition;             // empty: the cluster's default partition
    std::vector<std::string> ExtraArguments;  // further sbatch options, one word each
    std::string WorkFolder;            // the batch's working files, seen by every node
    std::string ProgramFolder;         // the program folder, seen by every node at this path
    std::string TaskProgram = "kestrava-batch";  // its file name in the program folder
};

// The task mode's option, followed by the working folder and the task id.
inline constexpr const char* kSlurmTaskOption = "--slurm-task";

// Exit codes of a task that never reached the encoder.
inline constexpr int kTaskNoProgramFolder = 126;  // the node cannot run the program folder's batch program
inline constexpr int kTaskNoWorkFolder = 125;     // the task cannot read its row or write its output file
inline constexpr int kTaskNoEncoder = 127;        // the task cannot start its row's encoder

// The file a task's encoder output goes to: "task-<id>.txt" in the working folder.
std::string SlurmTaskOutputPath(const std::string& workFolder, std::size_t task);
// The file holding the command line of a row: "row-<id>.cmd" in the working folder.
std::string SlurmRowCommandPath(const std::string& workFolder, std::size_t task);

// The sbatch script for `spec`. Every path stands in the script body, shell-quoted, never in an
// #SBATCH line, so that any folder name works; the #SBATCH lines hold only the job's name, its
// array, the partition and the extra options. Throws std::invalid_argument for a spec that
// cannot be written (no tasks, or a partition or extra option holding a line break).
std::string BuildSlurmScript(const SlurmArraySpec& spec);
