#include "cli/BatchRun.h"

#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>

#include "cli/BatchDisplay.h"
#include "cli/BatchUsageError.h"
#include "cli/slurm/SlurmBackend.h"
#include "cli/slurm/SlurmClient.h"
#include "conversion/LocalRowBackend.h"
#include "conversion/RowJudge.h"
#include "conversion/RowVerdict.h"
#include "conversion/SteadyClock.h"
#include "platform/EncoderPlatform.h"
#include "platform/RealTimeLoop.h"
#include "storage/Errors.h"

namespace {

void Complain(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", kBatchProgramName, text.c_str());
}

// Where the backend's words go: standard error, above a terminal's progress lines while they
// are drawn, and a "notice" event with --json.
using TNotice = std::function<void(const std::string&)>;

double SecondsSince(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// The exit code; the report written and the totals said.
int Finish(const TBatchRunParts& parts, const TRowScheduler& batch, double seconds) {
    const TBatchArguments& args = parts.args;
    int code = kExitDone;
    if (!batch.Refusal().empty()) Complain(batch.Refusal());
    if (batch.Interrupted()) {
        code = kExitInterrupted;
    } else if (!batch.Refusal().empty()) {
        code = kExitUsage;
    } else if (!parts.refused.empty() ||
               batch.Count(TRowState::Converted) + batch.Count(TRowState::SkippedExists) !=
                   static_cast<int>(batch.Rows().size())) {
        code = kExitSomeFailed;
    }
    if (!args.Report.empty()) {
        try {
            WriteReport(args.Report, ReportJson(parts.context, &batch, parts.refused,
                                                parts.notProbed, seconds, code));
        } catch (const FileError& error) {
            Complain(error.what());
            if (code == kExitDone) code = kExitSomeFailed;
        }
    }
    if (!args.Quiet && (batch.Refusal().empty() || batch.Interrupted())) {
        const nlohmann::json totals = TotalsJson(&batch, parts.refused, seconds, parts.notProbed.size());
        const int exists = batch.Count(TRowState::SkippedExists);
        const int notStarted = totals["skipped"].get<int>() - exists + totals["not_submitted"].get<int>();
        std::string more;
        if (exists > 0) more += ", " + std::to_string(exists) + " skipped (output exists)";
        if (code == kExitInterrupted)
            more += ", " + std::to_string(totals["stopped"].get<int>()) + " stopped, " +
                    std::to_string(notStarted) + " not started";
        std::fprintf(stderr, "%d rows: %d converted, %d failed, %d refused%s in %s\n",
                     totals["rows"].get<int>(), totals["converted"].get<int>(),
                     totals["failed"].get<int>(), totals["refused"].get<int>(), more.c_str(),
                     DurationText(seconds).c_str());
    }
    return code;
}

// Shows the batch's progress as asked, starts it and runs the loop until it has ended; each
// interrupt (SIGINT, SIGTERM, SIGHUP) is handed to the batch on the loop's thread, those that
// came while the sources were probed first.
void Follow(TBatchRunParts& parts, TRowScheduler& batch, TBatchEventsFan& fan, RealTimeLoop& loop,
            TNotice* notice = nullptr) {
    const TBatchArguments& args = parts.args;
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    TTerminalProgress terminalProgress(batch, stderr);
    TPlainProgress plainProgress(batch, stderr);
    TJsonEvents json(batch, stdout, parts.refused);
    if (!args.Quiet) fan.Add(terminal ? static_cast<IBatchEvents&>(terminalProgress) : plainProgress);
    if (args.Json) {
        fan.Add(json);
        json.Refusals();
    }
    if (notice != nullptr) {
        *notice = [&](const std::string& text) {
            if (terminal && !args.Quiet) {
                terminalProgress.Interject(std::string(kBatchProgramName) + ": " + text);
            } else {
                Complain(text);
            }
            if (args.Json) json.Notice(text);
        };
    }

    auto interrupt = [&] { batch.Interrupt(); };
    int ticks = 0;
    std::function<void()> watch = [&] {
        parts.signals.Serve(interrupt);
        if (terminal && !args.Quiet && ++ticks % (TTerminalProgress::kRedrawMilliseconds / 50) == 0)
            terminalProgress.Tick();
        if (!batch.Finished()) loop.After(50, watch);
    };
    parts.signals.Serve(interrupt);
    batch.Start();
    loop.After(50, watch);
    while (!loop.RunUntil([&] { return batch.Finished(); }, std::chrono::hours(24))) {
    }
    if (notice != nullptr) *notice = Complain;
}

}  // namespace

int RunLocalBatch(TBatchRunParts& parts, int jobs) {
    auto loop = std::make_shared<RealTimeLoop>();
    // A short pause after each piece of an encoder's output, so that a row's end is seen soon
    // after its encoder's; the displays keep to their own pace.
    TEncoderPlatform encoders(loop, *loop, parts.appPath, parts.naming, parts.log,
                              AdvanceSystemTiming{std::chrono::milliseconds(100),
                                                  std::chrono::milliseconds(20)});
    // Should the command be killed, its encoders finish their files rather than write on
    // unsupervised. A hang-up, which the encoders take as a stop however often it comes: Linux
    // sends the signal again as each of the command's threads ends, and a second SIGTERM would
    // end an encoder at once, its file unfinished.
    encoders.runner.EndWithParent(SIGHUP);
    TLocalRowBackend backend(encoders.runner, encoders.stopper, parts.appPath + parts.naming.RavcName,
                             [&encoders] { encoders.KillAllNow(); });
    TRowVerdictJudge judge(parts.real, &parts.examiner, parts.log);
    SystemSteadyClock clock;
    TBatchEventsFan fan;
    TRowScheduler batch(std::move(parts.rows), parts.build,
                        TRowSchedulerParts{backend, judge, *loop, clock, parts.log, fan, {}, parts.settle}, jobs);
    Follow(parts, batch, fan, *loop);
    return Finish(parts, batch, SecondsSince(parts.started));
}

namespace {

// The whole number in the environment variable `name` when it is one within [low, high], else
// `fallback`.
int WholeNumberFromEnvironment(const char* name, int low, int high, int fallback) {
    const char* text = std::getenv(name);
    int value = 0;
    if (text != nullptr && *text != '\0') {
        const char* end = text + std::char_traits<char>::length(text);
        const auto [stop, error] = std::from_chars(text, end, value);
        if (error == std::errc() && stop == end && value >= low && value <= high) return value;
    }
    return fallback;
}

}  // namespace

int SlurmPatienceSeconds() {
    return WholeNumberFromEnvironment("KESTRAVA_SLURM_PATIENCE", 0, std::numeric_limits<int>::max(),
                                      TSlurmBackend::kPatienceSeconds);
}

int SlurmPollMilliseconds() {
    return WholeNumberFromEnvironment("KESTRAVA_SLURM_POLL_MS", kLeastSlurmPollMilliseconds,
                                      kMostSlurmPollMilliseconds, TSlurmBackend::kPollMilliseconds);
}

int RunSlurmBatch(TBatchRunParts& parts, const std::string& outputFolder,
                  const std::string& programFolder) {
    const TBatchArguments& args = parts.args;
    SlurmArraySpec spec;
    spec.Concurrency = args.Jobs;
    spec.Partition = args.Partition;
    spec.ExtraArguments = args.SlurmArguments;
    spec.ProgramFolder = programFolder;
    spec.TaskProgram = kBatchProgramName;
    spec.WorkFolder = SlurmWorkFolderIn(outputFolder);
    spec.JobName = SlurmJobNameFor(spec.WorkFolder);
    // Options Slurm cannot take, and an output folder the batch cannot write to, are said
    // before any row is built.
    try {
        SlurmArraySpec one = spec;
        one.Tasks = 1;
        BuildSlurmScript(one);
    } catch (const std::invalid_argument& error) {
        throw BatchUsageError(std::string("--slurm: ") + error.what());
    }
    if (!args.DryRun) {
        try {
            parts.files.CreateDirectories(spec.WorkFolder);
        } catch (const FileError& error) {
            throw BatchUsageError("the batch's working files cannot be written beside the outputs (" +
                                  std::string(error.what()) +
                                  "): the output folder must be writable, by this machine and by "
                                  "every node");
        }
    }

    auto loop = std::make_shared<RealTimeLoop>();
    // A squeue that is still running when an interrupt comes is given up on, so that the cancel
    // goes out at once.
    CommandSlurmClient client([&parts] { return parts.signals.Pending(); });
    SystemSteadyClock clock;
    TNotice notice = Complain;
    TSlurmBackend backend(client, spec, parts.files, clock,
                          [&notice](const std::string& text) { notice(text); },
                          SlurmPatienceSeconds(), SlurmPollMilliseconds());
    TRowVerdictJudge judge(parts.real, &parts.examiner, parts.log);
    TBatchEventsFan fan;
    // Every row is built before the array is submitted, but a row's lines reach the log only
    // once Slurm holds it: the build's own lines wait beside the row until then. A build that
    // failed says so at once.
    std::map<int, std::vector<std::pair<std::string, std::string>>> held;
    auto release = [&parts](const std::vector<std::pair<std::string, std::string>>& lines) {
        for (const auto& [path, bytes] : lines) parts.files.AppendFile(path, bytes);
    };
    TRowBuild build = [&](const TRowResult& row) {
        parts.files.Hold(true);
        try {
            TConversionRow built = parts.build(row);
            parts.files.Hold(false);
            held[row.Number] = parts.files.TakeHeld();
            return built;
        } catch (...) {
            parts.files.Hold(false);
            release(parts.files.TakeHeld());
            throw;
        }
    };
    TRowLog logRow = [&](const TRowResult& row) {
        release(held[row.Number]);
        held.erase(row.Number);
        LogRowCommand(parts.log, row.Row);
    };
    TRowScheduler batch(std::move(parts.rows), build,
                        TRowSchedulerParts{backend, judge, *loop, clock, parts.log, fan, logRow, parts.settle},
                        args.Jobs);
    if (args.DryRun) {
        const std::vector<std::size_t> runnable = batch.BuildAll();
        if (!runnable.empty()) std::fputs(backend.Script(runnable.size()).c_str(), stdout);
        std::fflush(stdout);
        for (const TRowResult& row : batch.Rows())
            if (row.State == TRowState::Failed) Complain(LogText(row.Row.Source + ": " + row.Reason));
        return parts.refused.empty() && batch.Count(TRowState::Failed) == 0 ? kExitDone
                                                                           : kExitSomeFailed;
    }
    Follow(parts, batch, fan, *loop, &notice);
    const int code = Finish(parts, batch, SecondsSince(parts.started));
    // The working files are kept for a look at what went wrong, and only then: not when every
    // row converted, nor when nothing was submitted.
    if (backend.JobId().empty() ||
        batch.Count(TRowState::Converted) + batch.Count(TRowState::SkippedExists) ==
            static_cast<int>(batch.Rows().size())) {
        std::error_code ignored;
        std::filesystem::remove_all(spec.WorkFolder, ignored);
    } else if (!args.Quiet) {
        Complain("the tasks' encoder output is kept in " + spec.WorkFolder);
    }
    return code;
}
