/*
 * Drives Slurm's sbatch, squeue and scancel as captured child runs and turns what they print into
 * a job id, task records or a SlurmError text built by Describe. Each command has its own time
 * limit, and only squeue can be abandoned when the batch is interrupted.
 */
#include "cli/slurm/SlurmClient.h"

#include "platform/CapturedRun.h"

namespace {

std::string FirstLine(const std::string& text) {
    // Keeps only the first line, with trailing carriage returns and blanks trimmed; a text without
    // a newline is taken whole.
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

std::string Seconds(std::chrono::seconds limit) { return std::to_string(limit.count()) + " s"; }

// The command's own words, or how it ended when it said none.
std::string Describe(const std::vector<std::string>& arguments, const CapturedRun& run,
                     std::chrono::seconds limit) {
    std::string words;
    // The words are chosen in this order: a failure to start, a timeout, an abandon, stderr's
    // first line, stdout's first line, and last the status, where a negative status means a
    // signal.
    if (!run.Started) {
        words = "cannot be started: " + run.StartError + " (is Slurm's client installed and on PATH?)";
    } else if (run.TimedOut) {
        words = "no answer within " + Seconds(limit);
    } else if (run.Abandoned) {
        words = "given up on after an interrupt";
    } else {
        words = FirstLine(run.Errors);
        if (words.empty()) {
            words = FirstLine(run.Output);
        }
        if (words.empty()) {
            words = run.Status < 0 ? "ended by a signal" : "exit code " + std::to_string(run.Status);
        }
    }
    // Every text starts with the command's name, as in "squeue: exit code 1".
    return arguments.front() + ": " + words;
}

CapturedRun Run(const std::vector<std::string>& arguments, std::chrono::seconds limit,
                std::function<bool()> abandon = {}) {
    CaptureLimits limits;
    limits.Limit = limit;
    limits.Abandon = std::move(abandon);
    return RunCaptured(arguments, limits);
}

}  // namespace

std::string CommandSlurmClient::Submit(const std::string& scriptPath, const std::string& jobName) {
    const std::vector<std::string> arguments = {"sbatch", "--parsable", scriptPath};
    const CapturedRun run = Run(arguments, kSubmitLimit);
    // --parsable prints "jobid" or "jobid;cluster".
    const std::string id = FirstLine(run.Output).substr(0, FirstLine(run.Output).find(';'));
    if (run.Status == 0 && !id.empty() && id.find_first_not_of("0123456789") == std::string::npos) {
        return id;
    }
    std::string why = Describe(arguments, run, kSubmitLimit);
    // A plain nonzero exit means nothing was taken. Only a timeout or a signal leaves it unsure,
    // and then the job is cancelled by its unique name.
    if (run.Started && (run.TimedOut || run.Status < 0)) {
        // Ended without its answer: the controller may hold the array all the same. It is found
        // by its name, which no other batch has, and cancelled.
        const std::vector<std::string> cancel = {"scancel", "--name=" + jobName};
        const CapturedRun cancelled = Run(cancel, kCancelLimit);
        why += cancelled.Status == 0
                   ? "; whatever the controller took of it (the job named " + jobName + ") was cancelled"
                   : "; the job named " + jobName + " may have been taken: cancel it with scancel --name=" +
                         jobName + " (" + Describe(cancel, cancelled, kCancelLimit) + ")";
    }
    throw SlurmError(why);
}

std::vector<SlurmTaskRecord> CommandSlurmClient::Tasks(const std::string& jobId) {
    const std::vector<std::string> arguments = {"squeue", "--noheader", "--array", "--states=all",
                                                "--jobs=" + jobId,
                                                std::string("--Format=") + kSlurmTaskFormat};
    const CapturedRun run = Run(arguments, kQueryLimit, interrupted_);
    if (run.Abandoned) {
        throw SlurmInterrupted(Describe(arguments, run, kQueryLimit));
    }
    // Only this error text counts as an answer; any other failure is thrown and treated as an
    // unreachable controller.
    if (run.Status != 0 && run.Errors.find("Invalid job id") != std::string::npos) {
        // The controller answered: it has forgotten the whole array.
        return {};
    }
    if (run.Status != 0) {
        throw SlurmError(Describe(arguments, run, kQueryLimit));
    }
    return ParseSlurmTaskRecords(run.Output);
}

void CommandSlurmClient::Cancel(const std::string& jobId, bool now) {
    std::vector<std::string> arguments = {"scancel"};
    if (now) {
        // With --full, the KILL signal reaches every step of each task, the batch shell included,
        // without waiting.
        arguments.push_back("--signal=KILL");
        arguments.push_back("--full");
    }
    arguments.push_back(jobId);
    const CapturedRun run = Run(arguments, kCancelLimit);
    // Any nonzero exit throws, with scancel's own words.
    if (run.Status != 0) {
        throw SlurmError(Describe(arguments, run, kCancelLimit));
    }
}
