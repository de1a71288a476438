/*
 * Runs one batch from the command line. The arguments are parsed first. Convert then checks
 * everything that can fail as a usage error before anything is converted: the encoder, the
 * settings and profile, the output folder, the segment, the sources, the log and the report path.
 * It then scans and probes the sources and hands the rows to a Slurm submission, a dry-run
 * printout or a local run. A BatchUsageError or FileError escaping Convert becomes one line on
 * standard error and exit status kExitUsage.
 */
#include "cli/BatchCommand.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "cli/BatchArguments.h"
#include "cli/BatchChoices.h"
#include "cli/BatchFileSystem.h"
#include "cli/BatchJobs.h"
#include "cli/BatchReport.h"
#include "cli/BatchRun.h"
#include "cli/BatchSignals.h"
#include "cli/BatchSources.h"
#include "cli/BatchUsageError.h"
#include "cli/HeadlessBatch.h"
#include "cli/ReportPath.h"
#include "conversion/CommonLib.h"
#include "media/TimeCode.h"
#include "conversion/KnownSourceExaminer.h"
#include "platform/AvMediaExaminer.h"
#include "platform/AvMediaProbe.h"
#include "platform/ProgramResolution.h"
#include "profiles/ProfileFiles.h"
#include "storage/AppFunc.h"
#include "storage/Errors.h"
#include "storage/UserSettings.h"
#include "text/ShellQuote.h"

namespace {

// A line on standard error; the names in it have their control bytes escaped as the log does.
void Complain(const std::string& text) {
    // LogText escapes control bytes, so a source name cannot move the cursor or break the line.
    std::fprintf(stderr, "%s: %s\n", kBatchProgramName, LogText(text).c_str());
}

// On an error the folder is kept as given. Trailing slashes are dropped, except that "/" stays
// "/". Run from /home/u, "out/" gives "/home/u/out".
std::string AbsoluteFolder(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    std::string text = error ? folder : absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// A time code as the window's cell editor takes it; empty stays empty.
std::string TimeOption(const std::string& option, const std::string& text) {
    // An empty option means the segment has no bound on that side.
    if (text.empty()) return text;
    std::string code;
    if (!ReadEditedTimeCode(text, code))
        throw BatchUsageError(option + ": '" + text + "' is no time code hh:mm:ss");
    return code;
}

// Makes sure the report can be written before anything is converted, leaving nothing behind.
void ProbeReport(const std::string& path) {
    // No --report, nothing to check.
    if (path.empty()) return;
    if (!ReportWritable(path)) throw BatchUsageError("--report: " + path + " cannot be written");
}

// The settings the rows are built with, for the report: the options as the options dialog
// shows them.
nlohmann::json UsedSettings(const TConversionSettings& settings) {
    nlohmann::json options = nlohmann::json::object();
    for (const TDialogOption& option : DialogOptions())
        options[option.Name.substr(2)] = settings.Options[option.Kind];
    return {{"type", settings.OutputType},
            {"quality", settings.Quality},
            {"profile", settings.CustomProfile},
            {"options", options},
            {"out", settings.OutputFolder},
            {"start", settings.SegmentStart},
            {"end", settings.SegmentEnd}};
}

int Convert(const TBatchArguments& args, const std::string& appPath, const std::string& homeFolder,
            std::vector<std::string> arguments) {
    // From here on an interrupt (or the terminal's hang-up) is heard: during the probing and
    // the builds too, which it cuts short, and the report is written all the same.
    TBatchSignals signals;
    // Gathers the start time, argv, settings and totals for the report as the run goes on.
    TReportContext context;
    context.Started = LocalTimeText();
    context.Arguments = std::move(arguments);
    const auto started = std::chrono::steady_clock::now();
    const TPathNaming naming = NativeNaming();
    IFileSystem& real = DefaultFileSystem();
    // Checked first, so a missing encoder is reported even when other arguments are also wrong.
    if (!real.FileExists(appPath + naming.FavcName))
        throw BatchUsageError("the encoder " + appPath + naming.FavcName + " is missing");

    // The wrapper gets the dry-run flag, while `real` is used directly for the checks that must
    // touch the disk even in a dry run: log, output folder, report.
    TBatchFileSystem files(real, args.DryRun);
    TAppFunc appFunc(appPath, files);
    TCommonLib lib(appPath, naming, files, appFunc);
    TBatchRows rows{{}, {}, lib};
    // One batch: each output folder is listed once, and the names taken are kept.
    lib.OutputNames().Open();
    try {
        // A damaged stored profile surfaces as ConvertError and is turned into a usage error, so
        // it exits with 2.
        rows.Settings = ChooseSettings(args, TProfileFiles(appPath, real, naming.Separator));
    } catch (const ConvertError& error) {
        throw BatchUsageError(std::string("--profile: the stored profile is damaged: ") + error.what());
    }
    // Without -o, the folder the window last saved is used; when none is stored, it falls back to
    // the home folder plus the default folder name.
    rows.Settings.OutputFolder =
        args.OutputFolder.empty()
            ? TUserSettings(appPath, real).ReadOutputFolder(homeFolder + kDefaultOutputFolderName)
            : AbsoluteFolder(args.OutputFolder);

    const std::string start = TimeOption("--start", args.Start);
    const std::string end = TimeOption("--end", args.End);
    // ReadTimeCode's results go unchecked because TimeOption has already validated both. For
    // example, --end 00:00:30 alone gives 0 to 30 and passes, while --start 00:01:00 --end
    // 00:00:30 is refused.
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
            // Appending empty text checks that the log can be written without changing it. A dry
            // run writes no log and skips this check.
            real.AppendFile(appFunc.LogFile(), "");
        } catch (const FileError& error) {
            throw BatchUsageError("the log " + appFunc.LogFile() + " cannot be written (" + error.what() +
                                  "): the program folder must be writable");
        }
    }

    // With --list -, the list is read from standard input here.
    TSourceScan scan = ScanSources(args, std::cin);
    // Compares the report path with the sources, the list file and the outputs the chosen type's
    // extension would give, so the report cannot overwrite one of them.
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

    // The check reads each source as the probe did: what the probe read is kept for it.
    AvMediaExaminer outputs;
    TKnownSourceExaminer examiner(outputs);
    AvMediaProbe probe;
    // Each probed source's facts are handed to the examiner, so the check after conversion uses
    // what the probe saw rather than reading the source again.
    probe.KeepFacts([&examiner](const std::string& name, const TMediaFacts& facts) { examiner.Remember(name, facts); });
    // The predicate turns true once any signal has been counted, which cuts the probing short.
    rows.Sources = ListSources(scan, probe, real, start, [&signals] { return signals.Count() > 0; });
    for (const TRefusedSource& refused : scan.Refused) Complain(refused.Path + ": " + refused.Reason);
    // --quiet hides the notes about links to folders; the refusals above are printed in any case.
    if (!args.Quiet)
        for (const TRefusedSource& link : scan.LinksNotFollowed)
            Complain(link.Path + ": a link to a folder, not followed: it " + link.Reason);

    // Without -j, the number comes from DefaultJobs for the output type.
    const int jobs = args.Jobs > 0 ? args.Jobs : DefaultJobs(OutputTypeIndex(rows.Settings.OutputType));
    context.Settings = UsedSettings(rows.Settings);
    // With --slurm, the report records -j as given, 0 when it was absent, not the local default.
    context.Settings["jobs"] = args.Slurm ? args.Jobs : jobs;
    if (args.Slurm) {
        context.Settings["slurm"] = {{"partition", args.Partition}, {"sbatch", args.SlurmArguments}};
    }
    // The lambdas capture `rows` and `lib` by reference; both run functions are called before
    // Convert returns, while they still exist.
    TBatchRunParts parts{args,
                         appPath,
                         naming,
                         ListedRows(rows),
                         [&rows](const TRowResult& row) { return BuildListedRow(rows, row); },
                         [&lib](TRowResult& row) { SettleRow(row, lib); },
                         files,
                         real,
                         appFunc,
                         scan.Refused,
                         scan.NotProbed,
                         signals,
                         context,
                         started,
                         examiner};
    if (args.Slurm) return RunSlurmBatch(parts, rows.Settings.OutputFolder, AbsoluteFolder(appPath));

    // Each row is built as a real run would build it. Skipped rows and rows with no command line
    // are noted on standard error, and only the rest are printed.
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
                // Counted among the refused, so the dry run exits with 1.
                scan.Refused.push_back(TRefusedSource{built.Source, "no command line could be made"});
                continue;
            }
            if (built.UsesScript)
                Complain(built.Source + ": its encoder reads the source's name from " + appPath +
                         kScriptName + ", which a dry run does not write");
            std::printf("%s\n", ShellCommand(argv).c_str());
        }
        std::fflush(stdout);
        // Any source refused during the scan or while building makes the exit status
        // kExitSomeFailed.
        return scan.Refused.empty() ? kExitDone : kExitSomeFailed;
    }

    return RunLocalBatch(parts, jobs);
}

}  // namespace

// When parsing ends the command (help, version or usage error), its code is returned at once. The
// full argv is kept for the report. Exceptions other than the two caught here propagate to the
// caller.
int RunBatchCommand(int argc, const char* const* argv, const std::string& appPath,
                    const std::string& homeFolder) {
    const TParsedArguments parsed = ParseBatchArguments(argc, argv, appPath, std::cout, std::cerr);
    if (!parsed.Arguments) return parsed.ExitCode;
    try {
        return Convert(*parsed.Arguments, appPath, homeFolder,
                       std::vector<std::string>(argv, argv + argc));
    } catch (const BatchUsageError& error) {
        Complain(error.what());
        return kExitUsage;
    } catch (const FileError& error) {
        Complain(error.what());
        return kExitUsage;
    }
}
