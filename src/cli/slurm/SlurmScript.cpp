/*
 * Builds the sbatch script for a batch array and names the per-task files inside the working
 * folder. On each node the script checks the task program in the program folder, then execs it
 * with the working folder and the array task id. The file names made here and in the script must
 * stay in step with what the task mode reads and writes.
 */
#include "cli/slurm/SlurmScript.h"

#include "text/ShellQuote.h"

#include <stdexcept>

namespace {

bool HoldsLineBreak(const std::string& text) {
    // Carriage returns count too: any line break would end an #SBATCH line early, and the rest
    // would be read as a line of its own.
    return text.find_first_of("\r\n") != std::string::npos;
}

// An #SBATCH line's word: sbatch reads these lines with double quotes grouping blanks.
std::string SbatchWord(const std::string& text) {
    // A word without blanks, tabs or double quotes goes bare; a b becomes "a b", and a double
    // quote inside is written \".
    if (text.find_first_of(" \t\"") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') {
            quoted += "\\\"";
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string JoinFolder(const std::string& folder, const std::string& name) {
    // Avoids a doubled slash: "/w/" and "/w" both give "/w/task-0.txt".
    if (!folder.empty() && folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

}  // namespace

std::string SlurmTaskOutputPath(const std::string& workFolder, std::size_t task) {
    // Task 3 writes "task-3.txt"; the script builds the same name from $SLURM_ARRAY_TASK_ID, so
    // the two must change together.
    return JoinFolder(workFolder, "task-" + std::to_string(task) + ".txt");
}

std::string SlurmRowCommandPath(const std::string& workFolder, std::size_t task) {
    return JoinFolder(workFolder, "row-" + std::to_string(task) + ".cmd");
}

std::string BuildSlurmScript(const SlurmArraySpec& spec) {
    if (spec.Tasks == 0) {
        throw std::invalid_argument("a Slurm batch needs at least one row");
    }
    if (HoldsLineBreak(spec.Partition) || HoldsLineBreak(spec.JobName)) {
        throw std::invalid_argument("a Slurm partition or job name cannot hold a line break");
    }
    for (const std::string& argument : spec.ExtraArguments) {
        if (HoldsLineBreak(argument)) {
            throw std::invalid_argument("a Slurm option cannot hold a line break: " + argument);
        }
    }

    // Tasks 5 with Concurrency 2 gives "0-4%2"; a concurrency of zero or less sets no limit.
    std::string array = "0-" + std::to_string(spec.Tasks - 1);
    if (spec.Concurrency > 0) {
        array += "%" + std::to_string(spec.Concurrency);
    }

    std::string script = "#!/bin/sh\n";
    script += "#SBATCH --job-name=" + SbatchWord(spec.JobName) + "\n";
    script += "#SBATCH --array=" + array + "\n";
    // Slurm's own output files would need the working folder's path in an #SBATCH line; each
    // task writes its encoder output itself instead.
    script += "#SBATCH --output=/dev/null\n";
    script += "#SBATCH --error=/dev/null\n";
    // Tasks start in /, so no task depends on the submitting directory existing on its node.
    script += "#SBATCH --chdir=/\n";
    if (!spec.Partition.empty()) {
        script += "#SBATCH --partition=" + SbatchWord(spec.Partition) + "\n";
    }
    for (const std::string& argument : spec.ExtraArguments) {
        script += "#SBATCH " + SbatchWord(argument) + "\n";
    }
    script += "\n";
    script += "# One task converts one row of the batch: the batch program of the program folder reads\n";
    script += "# the row's command line from the working folder and runs it as a local batch would.\n";
    // The values are shell-quoted because paths may hold blanks or quotes.
    script += "work=" + ShellQuote(spec.WorkFolder) + "\n";
    script += "folder=" + ShellQuote(spec.ProgramFolder) + "\n";
    script += "program=" + ShellQuote(JoinFolder(spec.ProgramFolder, spec.TaskProgram)) + "\n";
    script += "task=\"$work/task-$SLURM_ARRAY_TASK_ID.txt\"\n";
    script += "if [ ! -x \"$program\" ]; then\n";
    // The message goes into the task's output file so the backend can report it as the task's own
    // words; a node that cannot write there leaves none.
    script += "  echo \"kestrava-batch: the node $(hostname) cannot see the program folder $folder\" >\"$task\" 2>/dev/null\n";
    script += "  exit " + std::to_string(kTaskNoProgramFolder) + "\n";
    script += "fi\n";
    // exec replaces the shell, so the task's exit code and the signals it receives are the
    // program's own.
    script += "exec \"$program\" " + std::string(kSlurmTaskOption) + " \"$work\" \"$SLURM_ARRAY_TASK_ID\"\n";
    return script;
}
