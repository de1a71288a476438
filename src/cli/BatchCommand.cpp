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
#include "cli/ShellQuote.h"
#include "cli/SlurmBatch.h"
#include "cli/slurm/SlurmClient.h"
#include "cli/SourceRows.h"
#include "conversion/CommonLib.h"
#include "conversion/CustomProc.h"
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

class MemoryCheck : public ICheckBox {
public:
    bool Checked() const override { return checked_; }
    void SetChecked(bool checked) override { checked_ = checked; }

private:
    bool checked_ = false;
};

class MemoryText : public ITextBox {
public:
    std::string Text() const override { return text_; }
    void SetText(const std::string& text) override { text_ = text; }

private:
    std::string text_;
};

// The eleven selectors of the window, in memory.
struct Selectors {
    MemorySelector outputType, quality, videoSize, videoBitrate, frameRate, aspect, audioBitrate,
        sampleRate, volume, channels, customProfile;
    TSelectors Refs() {
        return TSelectors{outputType, quality,      videoSize,  videoBitrate, frameRate, aspect,
                          audioBitrate, sampleRate, volume,     channels,     customProfile};
    }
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
    if (batch != nullptr && batch->Interrupted()) {
        code = kExitInterrupted;
    } else if (!refused.empty() ||
               (batch != nullptr && batch->Count(TRowState::Converted) !=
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
        std::fprintf(stderr, "%d rows: %d converted, %d failed, %d refused%s in %s\n",
                     totals["rows"].get<int>(), totals["converted"].get<int>(),
                     totals["failed"].get<int>(), totals["refused"].get<int>(),
                     code == kExitInterrupted
                         ? (", " + std::to_string(totals["stopped"].get<int>()) + " stopped, " +
                            std::to_string(totals["skipped"].get<int>()) + " not started")
                               .c_str()
                         : "",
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
int ConvertOnSlurm(const TBatchArguments& args, const std::string& appPath, TCustomProc& proc,
                   const std::string& outputFolder, TBatchFileSystem& files, IFileSystem& real,
                   const std::vector<TRefusedSource>& refused,
                   std::chrono::steady_clock::time_point started) {
    SlurmArraySpec spec;
    spec.Concurrency = args.Jobs;
    spec.Partition = args.Partition;
    spec.ExtraArguments = args.SlurmArguments;
    spec.ProgramFolder = AbsoluteFolder(appPath);
    spec.TaskProgram = kBatchProgramName;
    spec.WorkFolder = SlurmWorkFolderIn(outputFolder);

    auto loop = std::make_shared<RealTimeLoop>();
    CommandSlurmClient client;
    AvMediaExaminer examiner;
    TBatchEventsFan fan;
    TSlurmBatch batch(proc, files, real, client, *loop, &examiner, spec, fan);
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
    TProfileFiles profiles(appPath, real, naming.Separator);
    Selectors selectors;
    TSourceRows rows;
    MemoryText outputFolder;
    outputFolder.SetText(homeFolder + kDefaultOutputFolderName);
    TCustomProc proc(selectors.Refs(), profiles, lib, rows, outputFolder);
    proc.FillAllSelectors([&] {
        MemoryCheck showFolder, shutdown;
        TUserSettings(appPath, real).LoadUserSettings(showFolder, shutdown, outputFolder);
    });
    try {
        ApplyChoices(proc, args);
    } catch (const ConvertError& error) {
        throw BatchUsageError(std::string("--profile: the stored profile is damaged: ") + error.what());
    }
    if (!args.OutputFolder.empty()) outputFolder.SetText(AbsoluteFolder(args.OutputFolder));

    const std::string start = TimeOption("--start", args.Start);
    const std::string end = TimeOption("--end", args.End);
    if (!start.empty() && !end.empty()) {
        std::int64_t from = 0, to = 0;
        ReadTimeCode(start, from);
        ReadTimeCode(end, to);
        if (to <= from) throw BatchUsageError("--end must come after --start");
    }
    if (args.Sources.empty() && args.ListFile.empty())
        throw BatchUsageError("no sources given (files, folders or --list FILE); see --help");
    ProbeReport(args.Report);
    // Made in a dry run too, so that its command lines can be run as they are.
    try {
        real.CreateDirectories(outputFolder.Text());
    } catch (const FileError&) {
        throw BatchUsageError("the output folder " + outputFolder.Text() + " cannot be made");
    }

    TSourceScan scan = ScanSources(args, std::cin);
    AvMediaProbe probe;
    ListSources(scan, rows, probe, real, start, end);
    for (const TRefusedSource& refused : scan.Refused) Complain(refused.Path + ": " + refused.Reason);

    if (args.Slurm) return ConvertOnSlurm(args, appPath, proc, outputFolder.Text(), files, real, scan.Refused, started);

    if (args.DryRun) {
        const EncoderPrograms programs{appPath, {naming.FavcName, naming.RavcName}};
        for (int row = 0; row < rows.RowCount(); ++row) {
            const TConversionRow built = proc.BuildRow(rows.Cell(row, colFileName));
            if (!built.OutputFile.empty()) files.Reserve(built.OutputFile);
            const std::vector<std::string> argv = ResolveEncoderArguments(built.CommandLine, programs);
            if (argv.empty()) {
                Complain(built.Source + ": no command line could be made");
                scan.Refused.push_back(TRefusedSource{built.Source, "no command line could be made"});
                continue;
            }
            if (built.UsesScript)
                Complain(built.Source + ": its encoder reads the source's name from " + appPath +
                         TCustomProc::kScriptName + ", which a dry run does not write");
            std::printf("%s\n", ShellCommand(argv).c_str());
        }
        std::fflush(stdout);
        return scan.Refused.empty() ? kExitDone : kExitSomeFailed;
    }

    const int jobs = args.Jobs > 0 ? args.Jobs : DefaultJobs();
    auto loop = std::make_shared<RealTimeLoop>();
    // A short pause after each piece of an encoder's output, so that a row's end is seen soon
    // after its encoder's; the displays keep to their own pace.
    TEncoderPlatform encoders(loop, *loop, appPath, naming, appFunc,
                              AdvanceSystemTiming{std::chrono::milliseconds(100),
                                                  std::chrono::milliseconds(20)});
    TLocalRowBackend backend(encoders, appPath, naming);
    AvMediaExaminer examiner;
    TBatchEventsFan fan;
    THeadlessBatch batch(proc, files, real, backend, *loop, &examiner, jobs, fan);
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
