/*
 * Runs a batch's rows as one Slurm job array and turns the controller's answers into row reports.
 * Start writes one command file per task and batch.sh into the working folder, then submits. After
 * that, each Poll asks squeue once for every task and hands each record to Follow, which reports
 * placement, running, output tails (through ReadProgress) and the end (through End). Tasks missing
 * from several answers in a row are ended or lost. An unreachable controller is waited for until
 * the patience runs out; then Unreachable cancels the array and loses every open task. Stop and
 * Kill set flags and send scancel, and the flags shape how later ends are reported.
 */
#include "cli/slurm/SlurmBackend.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <random>
#include <stdexcept>
#include <unistd.h>

#include "conversion/BatchConversion.h"
#include "storage/Errors.h"

namespace {

constexpr const char* kWorkPrefix = ".kestrava-batch-";

// The last bytes of a task's output file: enough for its newest status line.
std::string TailOf(const std::string& path) {
    // Only the last 4096 bytes are read: a file of 10000 bytes is read from offset 5904, one of
    // 100 bytes whole from 0.
    constexpr std::streamoff kTail = 4096;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    in.seekg(std::max<std::streamoff>(0, size - kTail));
    std::string text(static_cast<std::size_t>(std::min(size, kTail)), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // The text is cut to the bytes the read actually delivered.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// The exit codes of the task mode that never reached the encoder (SlurmTask.h).
bool NeverReachedTheEncoder(int code) {
    // These are the codes the task mode returns before an encoder starts; End then takes the
    // reason from the task's own last output line.
    return code == kTaskNoWorkFolder || code == kTaskNoProgramFolder || code == kTaskNoEncoder;
}

std::string SecondsText(std::int64_t milliseconds) {
    // Rounds up to whole seconds: 1 ms and 1000 ms both give "1 s", 1001 ms gives "2 s".
    return std::to_string((milliseconds + 999) / 1000) + " s";
}

}  // namespace

std::string SlurmWorkFolderIn(const std::string& outputFolder) {
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The stamp is local time as yyyymmdd-hhmmss, 15 characters, well within the 32-byte buffer.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string folder = outputFolder;
    // An empty output folder becomes "/", so the working folder is then made at the root.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + kWorkPrefix + stamp + "-" + std::to_string(::getpid());
}

std::string SlurmJobNameFor(const std::string& workFolder) {
    // When there is no slash, rfind returns npos and npos + 1 is 0, so the whole text is the name.
    std::string name = workFolder.substr(workFolder.rfind('/') + 1);
    // The dotted prefix is stripped here and "kestrava-batch-" is put back without the dot.
    if (name.rfind(kWorkPrefix, 0) == 0) name = name.substr(std::string(kWorkPrefix).size());
    // Machines that share the output folder may share a pid and a second too.
    std::random_device random;
    static const char kHex[] = "0123456789abcdef";
    std::string salt;
    // Six random hex digits, each picked by random() % 16 from kHex.
    for (int i = 0; i < 6; ++i) salt += kHex[random() % 16];
    return "kestrava-batch-" + name + "-" + salt;
}

TSlurmBackend::TSlurmBackend(ISlurmClient& slurm, SlurmArraySpec spec, IFileSystem& files,
                             const ISteadyClock& clock,
                             std::function<void(const std::string&)> notice, int patienceSeconds,
                             int pollMilliseconds)
    : slurm_(slurm),
      spec_(std::move(spec)),
      files_(files),
      clock_(clock),
      notice_(std::move(notice)),
      patienceMs_(static_cast<std::int64_t>(std::max(0, patienceSeconds)) * 1000),
      pollMs_(std::max(1, pollMilliseconds)) {}

std::string TSlurmBackend::Refusal(const TConversionRow& row) const {
    // Only rows that read their source through the program folder's script are refused; an empty
    // answer accepts the row.
    if (!row.UsesScript) return {};
    // The RealMedia encoder reads its source's name from the program folder's one script, which
    // every build rewrites: such rows run one at a time, on this machine.
    return "RealMedia sources are read through the program folder's one script and cannot run "
           "on a cluster; convert them without --slurm";
}

std::string TSlurmBackend::Script(std::size_t tasks) const {
    // Works on a copy, so spec_ keeps its own task count until Start has submitted.
    SlurmArraySpec spec = spec_;
    spec.Tasks = tasks;
    return BuildSlurmScript(spec);
}

void TSlurmBackend::Start(const std::vector<std::size_t>& indices,
                          const std::vector<TRowResult>& rows, IRowReports& reports) {
    std::string script;
    try {
        // BuildSlurmScript rejects zero rows and line breaks with invalid_argument, which callers
        // of the backend see as RowBackendError.
        script = Script(indices.size());
    } catch (const std::invalid_argument& error) {
        throw RowBackendError(std::string("--slurm: ") + error.what());
    }
    try {
        // The task number is the position in `indices`, not the row's index: task 0 runs
        // rows[indices[0]]. Records, output files and tasks_ are all looked up by that task
        // number.
        for (std::size_t task = 0; task < indices.size(); ++task)
            files_.ReplaceFile(SlurmRowCommandPath(spec_.WorkFolder, task),
                               rows[indices[task]].Row.CommandLine);
        // batch.sh is written last, after every command file it will read.
        files_.ReplaceFile(spec_.WorkFolder + "/batch.sh", script);
    } catch (const FileError& error) {
        throw RowBackendError("the batch's working files cannot be written beside the outputs (" +
                              std::string(error.what()) + ")");
    }
    try {
        // job_ is set only when Submit returns, so a refused submission leaves job_ and tasks_ as
        // they were.
        job_ = slurm_.Submit(spec_.WorkFolder + "/batch.sh", spec_.JobName);
    } catch (const SlurmError& error) {
        throw RowBackendError(std::string("the batch could not be submitted to Slurm: ") + error.what());
    }
    spec_.Tasks = indices.size();
    tasks_.clear();
    for (std::size_t task = 0; task < indices.size(); ++task) {
        Task entry;
        entry.row = indices[task];
        entry.source = rows[indices[task]].Row.Source;
        tasks_.push_back(entry);
        TRowPlacement placement;
        placement.Job = job_;
        placement.Task = static_cast<int>(task);
        // This first placement carries the array job and the task number; Follow's later
        // placements add the task's own job id and its node.
        reports.RowPlaced(entry.row, placement);
    }
}

std::string TSlurmBackend::TaskName(std::size_t id) const { return job_ + "_" + std::to_string(id); }

void TSlurmBackend::Poll(IRowReports& reports) {
    // There is nothing to ask before a submission, and nothing after giving up: the ends decided
    // by Unreachable stay final.
    if (job_.empty() || gaveUp_) return;
    std::vector<SlurmTaskRecord> records;
    try {
        records = slurm_.Tasks(job_);
    } catch (const SlurmInterrupted&) {
        return;  // the interrupt is served first; the next poll asks again
    } catch (const SlurmError& error) {
        Unreachable(error.what(), reports);
        return;
    }
    // Any answer ends an outage: the next failure starts a fresh wait, and the user is told once
    // that the controller is back.
    if (unreachableSince_ >= 0) {
        unreachableSince_ = -1;
        notice_("the Slurm controller answers again");
    }
    std::vector<bool> seen(tasks_.size(), false);
    for (const SlurmTaskRecord& record : records) {
        // Records whose task number lies beyond the array are ignored.
        if (record.Task >= tasks_.size()) continue;
        seen[record.Task] = true;
        Follow(tasks_[record.Task], record.Task, record, reports);
    }
    // The controller answered and no longer lists the task: a task that ended long ago (past
    // the controller's MinJobAge) while its end was not seen.
    for (std::size_t id = 0; id < tasks_.size(); ++id) {
        Task& task = tasks_[id];
        if (task.ended) continue;
        // `missed` counts answers in a row that did not list the task; one listing resets it to 0.
        // The empty answer to a forgotten array counts as a miss for every task.
        task.missed = seen[id] ? 0 : task.missed + 1;
        // With kCancelledPolls 3 and kForgottenPolls 10, a task last seen pending and absent from
        // three answers in a row ends as cancelled. Any other open task is absent for ten answers,
        // then its output is read once more and it is lost.
        if (!task.running && task.pending && task.missed >= kCancelledPolls) {
            task.ended = true;
            TRowEnding ending;
            ending.Reason = "Slurm: cancelled before it started (the task " + TaskName(id) +
                            " left the queue while pending)";
            ending.Stopped = stopping_;
            reports.RowEnded(task.row, ending);
        } else if (task.missed >= kForgottenPolls) {
            ReadProgress(task, id, reports);
            Lose(task, "Slurm no longer reports the task " + TaskName(id), reports);
        }
    }
}

void TSlurmBackend::Follow(Task& task, std::size_t id, const SlurmTaskRecord& record,
                           IRowReports& reports) {
    if (task.ended) return;
    // Set on every listing, so the cancelled-while-pending rule applies only to a task whose last
    // listing was PENDING.
    task.pending = record.State.rfind("PENDING", 0) == 0;
    // Reported whenever the record carries a task job id or a node, possibly on every poll.
    if (!record.JobId.empty() || !record.Node.empty()) {
        TRowPlacement placement;
        placement.TaskJob = record.JobId;
        placement.Node = record.Node;
        reports.RowPlaced(task.row, placement);
    }
    // An ended task with no node never ran: it is reported with Slurm's ending and never as
    // running.
    if (!task.running && record.Ended() && record.Node.empty()) {
        // Ended without ever running: cancelled before its turn, or refused by Slurm.
        task.ended = true;
        TRowEnding ending;
        ending.Reason = record.SlurmEnding();
        ending.Stopped = stopping_;
        reports.RowEnded(task.row, ending);
        return;
    }
    // A task first seen already ended still goes through RowRunning, so each row that ran is
    // reported running before its end.
    if (!task.running && (record.Running() || record.Ended())) {
        task.running = true;
        reports.RowRunning(task.row);
    }
    if (!task.running) return;
    // The output is read before End, so the tail End takes its words from is the latest one.
    ReadProgress(task, id, reports);
    if (record.Ended()) End(task, record, reports);
}

void TSlurmBackend::ReadProgress(Task& task, std::size_t id, IRowReports& reports) {
    std::string tail = TailOf(SlurmTaskOutputPath(spec_.WorkFolder, id));
    // Only a change is reported; an unchanged tail, or a file still missing (read as empty), sends
    // nothing.
    if (tail == task.tail) return;
    task.tail = std::move(tail);
    reports.RowOutput(task.row, task.tail);
}

void TSlurmBackend::End(Task& task, const SlurmTaskRecord& record, IRowReports& reports) {
    task.ended = true;
    TRowEnding ending;
    ending.Node = record.Node;
    if (record.EndedBySlurm()) {
        // Cancelled by this batch's stop: stopped, its output as far as it got kept. Ended by
        // Slurm for any other reason: failed, with Slurm's.
        if (stopping_ && record.State.rfind("CANCELLED", 0) == 0) {
            ending.Stopped = true;
        } else {
            ending.Reason = record.SlurmEnding();
        }
        reports.RowEnded(task.row, ending);
        return;
    }
    const std::optional<int> code = record.ExitCode();
    // A record with no exit code is kept as kNoExitCode.
    ending.ExitCode = code ? *code : IEncoderRun::kNoExitCode;
    // While stopping, any nonzero exit counts as stopped, whatever its code; a zero exit ends as
    // it would otherwise.
    if (stopping_ && ending.ExitCode != 0) {
        ending.Stopped = true;
    } else if (code && NeverReachedTheEncoder(*code)) {
        // The task's own words name the node and what it missed; without them the node could
        // not even write into the working folder.
        const std::string words = TBatchConversion::LastLine(task.tail);
        ending.Reason = !words.empty()
                            ? words
                            : "the task ended with " + std::to_string(*code) + " on node " +
                                  record.Node + " without a word: the node cannot see the batch's "
                                  "working folder " + spec_.WorkFolder;
    }
    reports.RowEnded(task.row, ending);
}

void TSlurmBackend::Lose(Task& task, const std::string& why, IRowReports& reports) {
    task.ended = true;
    TRowEnding ending;
    ending.Lost = why;
    // A task lost while stopping is marked stopped too.
    ending.Stopped = stopping_;
    reports.RowEnded(task.row, ending);
}

void TSlurmBackend::Unreachable(const std::string& words, IRowReports& reports) {
    const std::int64_t now = clock_.NowMilliseconds();
    // The first failure of an outage starts the clock and, when any wait is allowed, tells the
    // user how long it will wait.
    if (unreachableSince_ < 0) {
        unreachableSince_ = now;
        if (patienceMs_ > 0 && !killed_)
            notice_("the Slurm controller cannot be reached (" + words + "); waiting up to " +
                    SecondsText(patienceMs_) + " for it");
    }
    // With a patience of 600 s, failures at 0 ms and 599999 ms return, and one at 600000 ms gives
    // up. After Kill, the first failure gives up at once.
    if (now - unreachableSince_ < patienceMs_ && !killed_) return;

    // gaveUp_ makes every later Poll return at once, so this part runs at most once.
    gaveUp_ = true;
    const std::string waited = SecondsText(now - unreachableSince_);
    std::string cancelled;
    try {
        // After a second interrupt the cancel sends SIGKILL at once; otherwise it is the ordinary
        // cancel.
        slurm_.Cancel(job_, killed_);
        cancelled = "the array " + job_ + " was cancelled";
    } catch (const SlurmError& error) {
        cancelled = "the array " + job_ + " could not be cancelled (" + std::string(error.what()) +
                    "): cancel it with scancel " + job_;
    }
    std::string open;
    for (std::size_t id = 0; id < tasks_.size(); ++id) {
        if (tasks_[id].ended) continue;
        // Lists each open task as "<job>_<task> (<source>)", separated by commas, so the user
        // knows which outputs may still appear.
        open += (open.empty() ? "" : ", ") + TaskName(id) + " (" + tasks_[id].source + ")";
    }
    notice_("the Slurm controller could not be reached for " + waited + " (" + words + "); " +
            cancelled + "; these tasks may still run and write their outputs: " + open);
    for (std::size_t id = 0; id < tasks_.size(); ++id) {
        Task& task = tasks_[id];
        if (task.ended) continue;
        // Each open task's last output is read before it is lost.
        ReadProgress(task, id, reports);
        Lose(task,
             "the Slurm controller could not be reached for " + waited + ": the task " +
                 TaskName(id) + " may still run",
             reports);
    }
}

void TSlurmBackend::Cancel(bool now) {
    // Before a submission there is nothing to cancel.
    if (job_.empty()) return;
    try {
        slurm_.Cancel(job_, now);
    } catch (const SlurmError& error) {
        // A failed cancel is only told to the user; polling goes on, and the tasks' ends decide
        // their rows.
        notice_(error.what());
    }
}

void TSlurmBackend::Stop() {
    // stopping_ is set before the cancel, so every end reported from now on counts as stopped
    // where End allows it.
    stopping_ = true;
    Cancel(false);
}

void TSlurmBackend::Kill() {
    stopping_ = true;
    // killed_ also makes Unreachable give up on the next failure without waiting.
    killed_ = true;
    Cancel(true);
}
