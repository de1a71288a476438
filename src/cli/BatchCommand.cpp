#include "cli/BatchCommand.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "cli/BatchArguments.h"
#include "cli/BatchChoices.h"
#include "cli/BatchDisplay.h"
#include "cli/BatchFileSystem.h"
#include "cli/BatchJobs.h"
#include "cli/BatchReport.h"
#include "cli/BatchSources.h"
#include "cli/BatchUsageError.h"
#include "cli/HeadlessBatch.h"
#include "cli/LocalRowBackend.h"
#include "cli/ReportPath.h"
#include "cli/ShellQuote.h"
#include "cli/SlurmBatch.h"
#include "cli/slurm/SlurmClient.h"
#include "conversion/CommonLib.h"
#include "conversion/RowVerdict.h"
#include "media/TimeCode.h"
#include "platform/AvMediaExaminer.h"
#include "platform/AvMediaProbe.h"
#include "platform/EncoderPlatform.h"
#include "platform/ProgramResolution.h"
#include "platform/RealTimeLoop.h"
#include "profiles/ProfileFiles.h"
#include "storage/AppFunc.h"
#include "storage/Errors.h"
#include "storage/UserSettings.h"

namespace {

std::atomic<int> g_interrupts{0};

extern "C" void OnInterrupt(int) { g_interrupts.fetch_add(1); }

// SIGINT and SIGTERM counted while a batch runs; the default actions again afterwards.
class InterruptCounter {
public:
    InterruptCounter() {
        g_interrupts.store(0);
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~InterruptCounter() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    int Count() const { return g_interrupts.load(); }

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

void Complain(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", kBatchProgramName, text.c_str());
}

std::string AbsoluteFolder(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    std::string text = error ? folder : absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// A time code as the window's cell editor takes it; empty stays empty.
std::string TimeOption(const std::string& option, const std::string& text) {
    if (text.empty()) return text;
    std::string code;
    if (!ReadEditedTimeCode(text, code))
        throw BatchUsageError(option + ": '" + text + "' is no time code hh:mm:ss");
    return code;
}

// Makes sure the report can be written before anything is converted.
void ProbeReport(const std::string& path) {
    if (path.empty()) return;
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) throw BatchUsageError("--report: " + path + " cannot be written");
}

int Finish(const TBatchArguments& args, const IBatchRun* batch,
           const std::vector<TRefusedSource>& refused, double seconds) {
    int code = kExitDone;
    const auto count = [batch](TRowState state) { return batch != nullptr ? batch->Count(state) : 0; };
    if (batch != nullptr && batch->Interrupted()) {
        code = kExitInterrupted;
    } else if (!refused.empty() ||
               (batch != nullptr && count(TRowState::Converted) + count(TRowState::SkippedExists) !=
                                        static_cast<int>(batch->Rows().size()))) {
        code = kExitSomeFailed;
    }
    if (!args.Report.empty()) {
        try {
            WriteReport(args.Report, ReportJson(batch, refused, seconds, code));
        } catch (const FileError& error) {
            Complain(error.what());
            if (code == kExitDone) code = kExitSomeFailed;
        }
    }
    if (!args.Quiet) {
        const nlohmann::json totals = TotalsJson(batch, refused, seconds);
        std::string more;
        if (count(TRowState::SkippedExists) > 0)
            more += ", " + std::to_string(count(TRowState::SkippedExists)) + " skipped (output exists)";
        if (code == kExitInterrupted)
            more += ", " + std::to_string(totals["stopped"].get<int>()) + " stopped, " +
                    std::to_string(count(TRowState::Skipped)) + " not started";
        std::fprintf(stderr, "%d rows: %d converted, %d failed, %d refused%s in %s\n",
                     totals["rows"].get<int>(), totals["converted"].get<int>(),
                     totals["failed"].get<int>(), totals["refused"].get<int>(), more.c_str(),
                     DurationText(seconds).c_str());
    }
    return code;
}

// Shows the batch's progress as asked, starts it and runs the loop until it has ended; an
// interrupt (SIGINT, SIGTERM) is handed to the batch on the loop's thread.
void Follow(IBatchRun& batch, TBatchEventsFan& fan, RealTimeLoop& loop, const TBatchArguments& args,
            const std::vector<TRefusedSource>& refused) {
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    TTerminalProgress terminalProgress(batch, stderr);
    TPlainProgress plainProgress(batch, stderr);
    TJsonEvents json(batch, stdout, refused);
    if (!args.Quiet) fan.Add(terminal ? static_cast<IBatchEvents&>(terminalProgress) : plainProgress);
    if (args.Json) {
        fan.Add(json);
        json.Refusals();
    }

    InterruptCounter interrupts;
    int handled = 0;
    int ticks = 0;
    std::function<void()> watch = [&] {
        while (handled < interrupts.Count()) {
            ++handled;
            batch.Interrupt();
        }
        if (terminal && !args.Quiet && ++ticks % (TTerminalProgress::kRedrawMilliseconds / 50) == 0)
            terminalProgress.Tick();
        if (!batch.Finished()) loop.After(50, watch);
    };
    batch.Start();
    loop.After(50, watch);
    while (!loop.RunUntil([&] { return batch.Finished(); }, std::chrono::hours(24))) {
    }
}

// The batch as one Slurm job array: every row built first, its working files beside the
// outputs, the array submitted and followed until its last task has ended and been checked.
int ConvertOnSlurm(const TBatchArguments& args, const std::string& appPath, TBatchRows& rows,
                   TBatchFileSystem& files, IFileSystem& real,
                   const std::vector<TRefusedSource>& refused,
                   std::chrono::steady_clock::time_point started) {
    SlurmArraySpec spec;
    spec.Concurrency = args.Jobs;
    spec.Partition = args.Partition;
    spec.ExtraArguments = args.SlurmArguments;
    spec.ProgramFolder = AbsoluteFolder(appPath);
    spec.TaskProgram = kBatchProgramName;
    spec.WorkFolder = SlurmWorkFolderIn(rows.Settings.OutputFolder);

    auto loop = std::make_shared<RealTimeLoop>();
    CommandSlurmClient client;
    AvMediaExaminer examiner;
    TBatchEventsFan fan;
    TSlurmBatch batch(rows, files, real, client, *loop, &examiner, spec, fan);
    std::string script;
    try {
        script = batch.Prepare();
    } catch (const std::invalid_argument& error) {
        throw BatchUsageError(std::string("--slurm: ") + error.what());
    }
    if (args.DryRun) {
        std::fputs(script.c_str(), stdout);
        std::fflush(stdout);
        for (const TRowResult& row : batch.Rows())
            if (row.State == TRowState::Failed) Complain(row.Row.Source + ": " + row.Reason);
        return refused.empty() && batch.Count(TRowState::Failed) == 0 ? kExitDone : kExitSomeFailed;
    }
    try {
        Follow(batch, fan, *loop, args, refused);
    } catch (const SlurmError& error) {
        throw BatchUsageError(std::string("the batch could not be submitted to Slurm: ") + error.what());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const int code = Finish(args, &batch, refused, seconds);
    // The working files are kept for a look at what went wrong, and only then.
    if (batch.Count(TRowState::Converted) == static_cast<int>(batch.Rows().size())) {
        std::error_code ignored;
        std::filesystem::remove_all(batch.WorkFolder(), ignored);
    } else if (!batch.JobId().empty() && !args.Quiet) {
        std::fprintf(stderr, "%s: the tasks' encoder output is kept in %s\n", kBatchProgramName,
                     batch.WorkFolder().c_str());
    }
    return code;
}

int Convert(const TBatchArguments& args, const std::string& appPath, const std::string& homeFolder) {
    const auto started = std::chrono::steady_clock::now();
    const TPathNaming naming = NativeNaming();
    IFileSystem& real = DefaultFileSystem();
    if (!real.FileExists(appPath + naming.FavcName))
        throw BatchUsageError("the encoder " + appPath + naming.FavcName + " is missing");

    TBatchFileSystem files(real, args.DryRun);
    TAppFunc appFunc(appPath, files);
    TCommonLib lib(appPath, naming, files, appFunc);
    TBatchRows rows{{}, {}, lib};
    // One batch: each output folder is listed once, and the names taken are kept.
    lib.OutputNames().Open();
    try {
        rows.Settings = ChooseSettings(args, TProfileFiles(appPath, real, naming.Separator));
    } catch (const ConvertError& error) {
        throw BatchUsageError(std::string("--profile: the stored profile is damaged: ") + error.what());
    }
    rows.Settings.OutputFolder =
        args.OutputFolder.empty()
            ? TUserSettings(appPath, real).ReadOutputFolder(homeFolder + kDefaultOutputFolderName)
            : AbsoluteFolder(args.OutputFolder);

    const std::string start = TimeOption("--start", args.Start);
    const std::string end = TimeOption("--end", args.End);
    if (!end.empty()) {
        // Without --start the segment starts at the source's beginning.
        std::int64_t from = 0, to = 0;
        if (!start.empty()) ReadTimeCode(start, from);
        ReadTimeCode(end, to);
        if (to <= from)
            throw BatchUsageError(start.empty() ? "--end must come after --start (00:00:00 when not given)"
                                                : "--end must come after --start");
    }
    rows.Settings.SegmentStart = start;
    rows.Settings.SegmentEnd = end;
    if (args.Sources.empty() && args.ListFile.empty())
        throw BatchUsageError("no sources given (files, folders or --list FILE); see --help");
    // Every row logs: a log that cannot be written is said once, before anything starts.
    if (!args.DryRun) {
        try {
            real.AppendFile(appFunc.LogFile(), "");
        } catch (const FileError& error) {
            throw BatchUsageError("the log " + appFunc.LogFile() + " cannot be written (" + error.what() +
                                  "): the program folder must be writable");
        }
    }

    TSourceScan scan = ScanSources(args, std::cin);
    const std::string conflict =
        ReportPathConflict(args.Report, scan.Files, args.ListFile, rows.Settings.OutputFolder,
                           lib.GetOutputExt(OutputTypeIndex(rows.Settings.OutputType)), real);
    if (!conflict.empty()) throw BatchUsageError(conflict);
    ProbeReport(args.Report);
    // Made in a dry run too, so that its command lines can be run as they are.
    try {
        real.CreateDirectories(rows.Settings.OutputFolder);
    } catch (const FileError&) {
        throw BatchUsageError("the output folder " + rows.Settings.OutputFolder + " cannot be made");
    }

    AvMediaProbe probe;
    rows.Sources = ListSources(scan, probe, real, start);
    for (const TRefusedSource& refused : scan.Refused) Complain(refused.Path + ": " + refused.Reason);
    if (!args.Quiet)
        for (const TRefusedSource& link : scan.LinksNotFollowed)
            Complain(link.Path + ": a link to a folder, not followed: it " + link.Reason);

    if (args.Slurm) return ConvertOnSlurm(args, appPath, rows, files, real, scan.Refused, started);

    if (args.DryRun) {
        const EncoderPrograms programs{appPath, {naming.FavcName, naming.RavcName}};
        for (std::size_t index = 0; index < rows.Sources.size(); ++index) {
            const TConversionRow built = rows.Build(index);
            if (built.Skipped) {
                Complain(built.Source + ": skipped, its output " + built.OutputFile + " exists");
                continue;
            }
            const std::vector<std::string> argv = ResolveEncoderArguments(built.CommandLine, programs);
            if (argv.empty()) {
                Complain(built.Source + ": no command line could be made");
                scan.Refused.push_back(TRefusedSource{built.Source, "no command line could be made"});
                continue;
            }
            if (built.UsesScript)
                Complain(built.Source + ": its encoder reads the source's name from " + appPath +
                         kScriptName + ", which a dry run does not write");
            std::printf("%s\n", ShellCommand(argv).c_str());
        }
        std::fflush(stdout);
        return scan.Refused.empty() ? kExitDone : kExitSomeFailed;
    }

    const int jobs = args.Jobs > 0 ? args.Jobs : DefaultJobs(OutputTypeIndex(rows.Settings.OutputType));
    auto loop = std::make_shared<RealTimeLoop>();
    // A short pause after each piece of an encoder's output, so that a row's end is seen soon
    // after its encoder's; the displays keep to their own pace.
    TEncoderPlatform encoders(loop, *loop, appPath, naming, appFunc,
                              AdvanceSystemTiming{std::chrono::milliseconds(100),
                                                  std::chrono::milliseconds(20)});
    TLocalRowBackend backend(encoders, appPath, naming);
    AvMediaExaminer examiner;
    TBatchEventsFan fan;
    THeadlessBatch batch(rows, real, backend, *loop, &examiner, jobs, fan);
    Follow(batch, fan, *loop, args, scan.Refused);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return Finish(args, &batch, scan.Refused, seconds);
}

}  // namespace

int RunBatchCommand(int argc, const char* const* argv, const std::string& appPath,
                    const std::string& homeFolder) {
    const TParsedArguments parsed = ParseBatchArguments(argc, argv, appPath, std::cout, std::cerr);
    if (!parsed.Arguments) return parsed.ExitCode;
    try {
        return Convert(*parsed.Arguments, appPath, homeFolder);
    } catch (const BatchUsageError& error) {
        Complain(error.what());
        return kExitUsage;
    } catch (const FileError& error) {
        Complain(error.what());
        return kExitUsage;
    }
}
