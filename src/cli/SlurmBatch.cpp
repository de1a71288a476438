/*
 * Runs the batch's rows as one Slurm job array and follows them by polling. The constructor lists
 * the rows. Prepare builds them, settles those that cannot or need not run, and writes each
 * remaining row's command line and the script to the working folder. Start submits the script and
 * reports rows that already ended, then Poll reschedules itself through the scheduler. taskRows_
 * maps a task index to a row index and SlurmTask maps back. Follow, EndTask and Conclude carry a
 * row from Waiting to its end. CheckFinished raises BatchEnded once, and Interrupt cancels the
 * job.
 */
#include "cli/SlurmBatch.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <unistd.h>

#include "cli/BatchUsageError.h"
#include "conversion/RowVerdict.h"
#include "storage/Errors.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The last bytes of a task's output file: enough for its newest status line.
std::string TailOf(const std::string& path) {
    constexpr std::streamoff kTail = 4096;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    // Reads from 4096 bytes before the end, or from the start of a smaller file: a 10000-byte file
    // yields bytes 5904 to 9999. gcount trims the text if fewer bytes arrive than the size
    // measured at open.
    in.seekg(std::max<std::streamoff>(0, size - kTail));
    std::string text(static_cast<std::size_t>(std::min(size, kTail)), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

}  // namespace

// Combines local time to the second with the process id, so two batches started in the same second
// get different folders; the leading dot hides the folder.
std::string SlurmWorkFolderIn(const std::string& outputFolder) {
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string folder = outputFolder;
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + ".kestrava-batch-" + stamp + "-" + std::to_string(::getpid());
}

TSlurmBatch::TSlurmBatch(TBatchRows& batch, TBatchFileSystem& names, const IFileSystem& files,
                         ISlurmClient& slurm, IScheduler& scheduler, IMediaExaminer* examiner,
                         SlurmArraySpec spec, IBatchEvents& events)
    : batch_(batch),
      names_(names),
      files_(files),
      slurm_(slurm),
      scheduler_(scheduler),
      examiner_(examiner),
      spec_(std::move(spec)),
      events_(events) {
    // Rows are listed once here, so a row's index in rows_ equals its source's index, which
    // BuildListedRow relies on.
    rows_ = ListedRows(batch_);
}

std::string TSlurmBatch::Prepare() {
    // The working folder first: an output folder the batch cannot write to is said before any
    // row is built.
    if (!names_.DryRun()) {
        try {
            names_.CreateDirectories(spec_.WorkFolder);
        } catch (const FileError& error) {
            throw BatchUsageError("the batch's working files cannot be written beside the outputs (" +
                                  std::string(error.what()) +
                                  "): the output folder must be writable, by this machine and by "
                                  "every node");
        }
    }
    // taskRows_ holds only rows that become tasks, so task indices start at 0 and have no gaps.
    taskRows_.clear();
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        TRowResult& result = rows_[index];
        if (!BuildListedRow(batch_, result)) continue;
        if (result.Row.UsesScript) {
            // The RealMedia encoder reads its source's name from the program folder's one
            // script, which every build rewrites: such rows run one at a time, on this machine.
            result.Reason = "RealMedia sources are read through the program folder's one script "
                            "and cannot run on a cluster; convert them without --slurm";
            result.State = TRowState::Failed;
            SettleRow(result, batch_.Lib);
            continue;
        }
        // With no command line there is nothing for a task to run: the row's verdict is reached at
        // once from its files.
        if (result.Row.CommandLine.empty()) {
            JudgeRow(result, files_, examiner_, batch_.Lib.AppFunc());
            SettleRow(result, batch_.Lib);
            continue;
        }
        // Task numbers skip rows that were settled: if row 1 failed, rows 0 and 2 become tasks 0
        // and 1.
        result.SlurmTask = static_cast<int>(taskRows_.size());
        taskRows_.push_back(static_cast<int>(index));
    }
    spec_.Tasks = taskRows_.size();
    // With no task there is no script to write or submit, and Start submits nothing.
    if (spec_.Tasks == 0) return {};
    const std::string script = BuildSlurmScript(spec_);
    // A dry run returns the script before any file is written.
    if (names_.DryRun()) return script;

    try {
        // The command files are written before the script that refers to them.
        for (std::size_t task = 0; task < taskRows_.size(); ++task)
            names_.ReplaceFile(SlurmRowCommandPath(spec_.WorkFolder, task),
                               rows_[taskRows_[task]].Row.CommandLine);
        names_.ReplaceFile(spec_.WorkFolder + "/batch.sh", script);
    } catch (const FileError& error) {
        throw BatchUsageError("the batch's working files cannot be written beside the outputs (" +
                              std::string(error.what()) + ")");
    }
    return script;
}

void TSlurmBatch::Start() {
    started_ = Clock::now();
    for (TRowResult& result : rows_) {
        // Every row starts from the submission time, so a task that never reports still has a
        // StartedAt for its Seconds.
        result.StartedAt = started_;
        if (result.State == TRowState::Failed) {
            events_.RowStarted(result);
            events_.RowEnded(result);
        } else if (result.State == TRowState::SkippedExists) {
            // A row skipped because its output exists gets only RowEnded, never RowStarted.
            events_.RowEnded(result);
        }
    }
    if (!taskRows_.empty()) {
        try {
            job_ = slurm_.Submit(spec_.WorkFolder + "/batch.sh");
        } catch (const SlurmError&) {
            // Nothing will write the outputs whose names the builds took.
            for (int row : taskRows_) {
                // The settling is done on a copy, so the rows in rows_ stay Waiting while the
                // error goes to the caller.
                TRowResult unsubmitted = rows_[row];
                unsubmitted.State = TRowState::Skipped;
                SettleRow(unsubmitted, batch_.Lib);
            }
            throw;
        }
        for (int row : taskRows_) rows_[row].SlurmJob = job_;
    }
    // With no task, or every row already ended, the batch ends here and no poll is scheduled.
    CheckFinished();
    if (!finished_) scheduler_.After(kPollMilliseconds, [this] { Poll(); });
}

void TSlurmBatch::Poll() {
    std::vector<SlurmTaskRecord> records;
    try {
        records = slurm_.Tasks(job_);
    } catch (const SlurmError& error) {
        // The controller may be busy for a moment; a task it has forgotten is judged below.
        records.clear();
    }
    std::vector<bool> seen(taskRows_.size(), false);
    for (const SlurmTaskRecord& record : records) {
        // A task index outside the array matches no row and is ignored.
        if (record.Task >= taskRows_.size()) continue;
        seen[record.Task] = true;
        Follow(rows_[taskRows_[record.Task]], record);
    }
    // A task the controller no longer reports for several polls, and whose end was never seen,
    // cannot be judged by its record any more.
    const bool anyMissing = std::any_of(taskRows_.begin(), taskRows_.end(), [&](int row) {
        const TRowResult& r = rows_[row];
        return !seen[r.SlurmTask] && (r.State == TRowState::Waiting || r.State == TRowState::Running);
    });
    // Counts consecutive polls with any unseen unfinished task and resets to 0 on a poll with
    // none. Ten such polls in a row, controller errors included, fail every unseen unfinished
    // task.
    missingPolls_ = anyMissing ? missingPolls_ + 1 : 0;
    if (missingPolls_ >= 10) {
        for (int row : taskRows_) {
            TRowResult& r = rows_[row];
            if (seen[r.SlurmTask] || (r.State != TRowState::Waiting && r.State != TRowState::Running))
                continue;
            // A row still Waiting is announced first, so each RowEnded follows a RowStarted.
            if (r.State == TRowState::Waiting) events_.RowStarted(r);
            r.State = TRowState::Failed;
            r.Reason = "Slurm no longer reports the task " + job_ + "_" + std::to_string(r.SlurmTask);
            r.Seconds = SecondsSince(r.StartedAt);
            events_.RowEnded(r);
        }
    }
    CheckFinished();
    if (!finished_) scheduler_.After(kPollMilliseconds, [this] { Poll(); });
}

void TSlurmBatch::Follow(TRowResult& result, const SlurmTaskRecord& record) {
    // Records for rows already ended are ignored, so repeated reports of a finished task change
    // nothing.
    if (result.State != TRowState::Waiting && result.State != TRowState::Running) return;
    if (!record.Node.empty()) result.Node = record.Node;
    if (!record.JobId.empty()) result.SlurmTaskJob = record.JobId;
    if (result.State == TRowState::Waiting && record.Ended() && record.Node.empty()) {
        // Ended without ever running: cancelled before its turn, or refused by Slurm.
        if (interrupts_ > 0) {
            result.State = TRowState::Skipped;
            SettleRow(result, batch_.Lib);
            return;
        }
        events_.RowStarted(result);
        result.State = TRowState::Failed;
        result.Reason = record.SlurmEnding();
        LogRunFailure(batch_.Lib.AppFunc(), result.Row, result.Reason);
        events_.RowEnded(result);
        return;
    }
    // A task first seen already ended on a node passes through Running here, so the same call
    // reads its output and ends it.
    if (result.State == TRowState::Waiting && (record.Running() || record.Ended())) {
        result.State = TRowState::Running;
        result.StartedAt = Clock::now();
        events_.RowStarted(result);
    }
    if (result.State != TRowState::Running) return;
    ReadProgress(result);
    if (record.Ended()) EndTask(result, record);
}

void TSlurmBatch::ReadProgress(TRowResult& result) {
    const std::string before = result.LastMessage;
    // RowProgress fires only when the newest status line differs from the previous one.
    if (TakeEncoderOutput(result, TailOf(SlurmTaskOutputPath(spec_.WorkFolder, result.SlurmTask))) &&
        result.LastMessage != before)
        events_.RowProgress(result);
}

void TSlurmBatch::EndTask(TRowResult& result, const SlurmTaskRecord& record) {
    result.Seconds = SecondsSince(result.StartedAt);
    if (record.EndedBySlurm()) {
        // Cancelled by this batch's interrupt: stopped as in the window, its output as far as it
        // got kept and not judged. Ended by Slurm for any other reason: failed, with Slurm's.
        if (interrupts_ > 0 && record.State.rfind("CANCELLED", 0) == 0) {
            result.State = TRowState::Stopped;
            SettleRow(result, batch_.Lib);
        } else {
            result.State = TRowState::Failed;
            result.Reason = record.SlurmEnding();
            LogRunFailure(batch_.Lib.AppFunc(), result.Row, result.Reason);
        }
        events_.RowEnded(result);
        return;
    }
    const std::optional<int> code = record.ExitCode();
    // A record with no exit code gives kNoExitCode.
    result.ExitCode = code ? *code : IEncoderRun::kNoExitCode;
    // After an interrupt, a task that did not exit 0 counts as stopped and is not judged.
    if (interrupts_ > 0 && result.ExitCode != 0) {
        result.State = TRowState::Stopped;
        SettleRow(result, batch_.Lib);
        events_.RowEnded(result);
        return;
    }
    // These exit codes with the task's own message mean the node lacked a folder, so the message
    // becomes the reason.
    if (code && (*code == kTaskNoProgramFolder || *code == kTaskNoWorkFolder) &&
        result.LastMessage.rfind("kestrava-batch: the node", 0) == 0) {
        // The task never reached the encoder: its own words name the node and what it missed.
        result.State = TRowState::Failed;
        result.Reason = result.LastMessage;
        LogRunFailure(batch_.Lib.AppFunc(), result.Row, result.Reason);
        events_.RowEnded(result);
        return;
    }
    // The same codes with no message are explained from the node's name and the working folder.
    if (code && (*code == kTaskNoProgramFolder || *code == kTaskNoWorkFolder) && result.LastMessage.empty()) {
        result.State = TRowState::Failed;
        result.Reason = "the task ended with " + std::to_string(*code) + " on node " + record.Node +
                        " without a word: the node cannot see the batch's working folder " +
                        spec_.WorkFolder;
        LogRunFailure(batch_.Lib.AppFunc(), result.Row, result.Reason);
        events_.RowEnded(result);
        return;
    }
    // A task that ended normally is judged on its output like a local row.
    Conclude(result);
}

void TSlurmBatch::Conclude(TRowResult& result) {
    JudgeRow(result, files_, examiner_, batch_.Lib.AppFunc());
    SettleRow(result, batch_.Lib);
    events_.RowEnded(result);
}

void TSlurmBatch::CheckFinished() {
    // finished_ makes BatchEnded fire only once, however often this is called.
    if (finished_) return;
    for (int row : taskRows_) {
        const TRowState state = rows_[row].State;
        if (state == TRowState::Waiting || state == TRowState::Running) {
            // After an interrupt, tasks Slurm never started are not started at all.
            return;
        }
    }
    finished_ = true;
    events_.BatchEnded();
}

void TSlurmBatch::Interrupt() {
    // Before submission or after the end there is no job to cancel, and the interrupt is not
    // counted.
    if (finished_ || job_.empty()) return;
    // The first interrupt asks for a regular cancel; the second and later ones pass `now` as true.
    const bool now = ++interrupts_ > 1;
    try {
        slurm_.Cancel(job_, now);
    } catch (const SlurmError& error) {
        // The interrupt stays counted even when cancelling fails, so later task endings are read
        // as interrupted.
        std::fprintf(stderr, "kestrava-batch: %s\n", error.what());
    }
}

// Measured from Start; before Start, started_ holds its default time point.
double TSlurmBatch::Elapsed() const { return SecondsSince(started_); }
