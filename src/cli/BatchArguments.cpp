/*
 * Builds the batch command's command-line parser, ties each option to a field of one
 * TBatchArguments, and runs it over argv. The help texts are built from the option tables and from
 * the custom profile names stored in the program folder. After CLI11 has parsed, two checks it
 * cannot make are applied: --jobs must be a whole number of at least 1, and the Slurm-only options
 * need --slurm. The caller gets either the filled arguments or the exit code the command ends
 * with; --help and --version end it with kExitDone, and any usage error ends it with kExitUsage.
 */
#include "cli/BatchArguments.h"

#include <ostream>

#include <CLI/CLI.hpp>

#include "cli/BatchChoices.h"
#include "profiles/OptionTables.h"
#include "profiles/ProfileFiles.h"
#include "text/SplitText.h"

#ifndef KESTRAVA_FILE_VERSION
// Used when the build defines no version, so --version prints "kestrava-batch 0".
#define KESTRAVA_FILE_VERSION "0"
#endif

namespace {

// The digits of a whole number that an int holds; nothing for any other text.
std::optional<int> WholeNumber(const std::string& text) {
    // Nine digits at most, so std::stoi cannot overflow an int (999999999 fits). Signs, blanks and
    // any non-digit are refused, so "12" gives 12, "007" gives 7, and "-1", "+3" and "1e3" give
    // nothing.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(text);
}

// The output types of a family, as --type names them.
std::string FamilyTypes(TOutputFamily family) {
    // Keeps the order of OutputTypeIds, picking each type whose family matches.
    std::vector<std::string> types;
    for (const std::string& id : OutputTypeIds())
        if (OutputFamily(id) == family) types.push_back(id);
    return JoinText(types, ", ");
}

// Called by every parse, not only by --help, so both profile files in the program folder's Config
// are read each time the command starts.
std::string ProfileHelp(const std::string& programFolder) {
    const TProfileFiles files(programFolder);
    const std::vector<std::string> names = files.ReadProfileNames(kProfileFile);
    const std::vector<std::string> modern = files.ReadProfileNames(kModernProfileFile);
    std::string text = "A custom profile of the program folder's Config (the window's Add/Save); ";
    // With no stored profile in either family, the help says so instead of listing anything.
    if (names.empty() && modern.empty()) return text + "there are none yet";
    text += "one of: ";
    if (!names.empty()) text += JoinText(names, ", ") + " (for " + FamilyTypes(TOutputFamily::Portable) + ")";
    // The "; " separator appears only when both families have profiles, so a single list never
    // gets a dangling separator.
    if (!names.empty() && !modern.empty()) text += "; ";
    if (!modern.empty()) text += JoinText(modern, ", ") + " (for " + FamilyTypes(TOutputFamily::Modern) + ")";
    return text;
}

// The values of an option: each family's list with the types it serves, or one list that
// serves both.
std::string OptionHelp(const TDialogOption& option) {
    const std::vector<std::string> portable = OfferedValues(option, TOutputFamily::Portable);
    const std::vector<std::string> modern = OfferedValues(option, TOutputFamily::Modern);
    std::string text = "One of: " + JoinText(portable, " | ");
    // When both families offer the same list, it is printed once without types; otherwise the
    // portable list is tagged with its types and the modern list follows with its own, e.g. "One
    // of: a | b (t1, t2); c | d (t3) (default: the preset's)".
    if (modern != portable)
        text += " (" + FamilyTypes(TOutputFamily::Portable) + "); " + JoinText(modern, " | ") + " (" +
                FamilyTypes(TOutputFamily::Modern) + ")";
    return text + " (default: the preset's)";
}

// Printed after the option list by --help.
constexpr const char* kFooter =
    "Each source is probed as the window does; missing, unreadable, pipes and devices are refused\n"
    "with one line on standard error, and the rest go on. Command lines, output names and the\n"
    "lines appended to the program folder's log.txt are the window's own.\n"
    "\n"
    "Exit status: 0 every row converted and passed its check (or was skipped, its output there);\n"
    "1 some row failed or some source was refused; 2 usage or configuration error (nothing\n"
    "converted); 130 interrupted.\n"
    "Ctrl-C or SIGTERM stops the batch as the window's Stop does (the outputs so far stay\n"
    "playable, the report and the log are written); a second Ctrl-C ends the encoders at once.";

}  // namespace

// The help texts are built before parsing, so a profile file that is hard to read affects --help
// as well as normal runs.
TParsedArguments ParseBatchArguments(int argc, const char* const* argv,
                                     const std::string& programFolder, std::ostream& out,
                                     std::ostream& err) {
    TBatchArguments a;
    CLI::App app{"Converts media files as the Kestrava window does, from a terminal or a script.",
                 kBatchProgramName};
    app.footer(kFooter);
    app.set_version_flag("--version", std::string(kBatchProgramName) + " " + KESTRAVA_FILE_VERSION);
    app.get_formatter()->column_width(26);

    app.add_option("sources", a.Sources, "Media files and folders to convert (a folder: its files of the types the window opens)");
    app.add_flag("-r,--recursive", a.Recursive, "Search the folders' sub-folders too");
    app.add_option("--list", a.ListFile, "A file naming one source a line; - reads standard input")->type_name("FILE");
    app.add_option("-t,--type", a.Type, "Output type: " + JoinText(OutputTypeIds(), " | ") + " (default mp4)")
        ->type_name("TYPE");
    app.add_option("-q,--quality", a.Quality,
                   "Quality preset: " + JoinText(QualityIds(), " | ") + " (any letter case; default normal)")
        ->type_name("LEVEL");
    app.add_option("-p,--profile", a.Profile, ProfileHelp(programFolder))->type_name("NAME");
    // Each dialog option is bound through its pointer-to-member, so its value lands in the
    // TBatchArguments field the table names. Options a custom profile sets are marked as not
    // combining with --profile; ChooseSettings enforces that.
    for (const TDialogOption& option : DialogOptions()) {
        std::string help = OptionHelp(option);
        if (IsProfileField(option.Kind)) help += "; not with --profile";
        app.add_option(option.Name, a.*option.Value, help)->type_name("VALUE");
    }
    app.add_option("--start", a.Start, "Where every source's segment starts, hh:mm:ss")->type_name("TIME");
    app.add_option("--end", a.End, "Where every source's segment ends, hh:mm:ss")->type_name("TIME");
    app.add_option("-o,--out", a.OutputFolder,
                   "Output folder (default: the one the window last saved, else ~/Kestrava Output Folder)")
        ->type_name("DIR");
    app.add_option("--if-exists", a.IfExists,
                   "When a file holds an output's name: number (give the output the next free name, "
                   "clip_1.mp4, ...; the default), skip (do not convert the row) or replace (the new "
                   "output replaces the old file once it passed its check)")
        ->type_name("WHAT");
    // Taken as text and checked by WholeNumber after parsing, so the message is the command's own
    // and "0" or "-2" are refused; left empty, Jobs stays 0.
    std::string jobs;
    app.add_option("-j,--jobs", jobs,
                   "Rows converted at once (default: one per processor this command may use; one at a "
                   "time for h264, hevc, av1 and mkv, whose encoders use every processor)")
        ->type_name("N");
    app.add_flag("--quiet", a.Quiet, "No progress on standard error");
    app.add_flag("--json", a.Json, "One JSON object per event on standard output");
    app.add_option("--report", a.Report, "Write a JSON report of every row and the totals")->type_name("FILE");
    app.add_flag("-n,--dry-run", a.DryRun,
                 "Print the command lines, shell-quoted, one a line, and convert nothing (only the "
                 "output folder is made, so that the lines run as they are); with --slurm, the batch "
                 "script that would be submitted");
    app.add_flag("--slurm", a.Slurm,
                 "Convert the batch as one Slurm job array, a task per row, at most --jobs at once "
                 "(the program folder, the sources and the output folder must be seen by every node "
                 "at the same paths)");
    app.add_option("--partition", a.Partition, "With --slurm: the partition to submit to")
        ->type_name("P");
    app.add_option("--slurm-arg", a.SlurmArguments,
                   "With --slurm: a further sbatch option, such as --slurm-arg=--time=01:00:00 "
                   "(may be given several times)")
        ->type_name("ARG")
        ->allow_extra_args(false);

    TParsedArguments parsed;
    try {
        // CLI11 throws a ParseError for --help and --version too. app.exit prints those on `out`
        // and real errors on `err`, and returns 0 only for the first two; every other code is
        // reported as kExitUsage.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error, out, err);
        parsed.ExitCode = code == 0 ? kExitDone : kExitUsage;
        return parsed;
    }
    if (!jobs.empty()) {
        const std::optional<int> count = WholeNumber(jobs);
        // Covers text that is no number at all as well as "0".
        if (!count || *count < 1) {
            err << kBatchProgramName << ": --jobs: a whole number, 1 or more\n";
            parsed.ExitCode = kExitUsage;
            return parsed;
        }
        a.Jobs = *count;
    }
    // --partition or --slurm-arg without --slurm is a usage error rather than something silently
    // ignored.
    if (!a.Slurm && (!a.Partition.empty() || !a.SlurmArguments.empty())) {
        err << kBatchProgramName << ": --partition and --slurm-arg go with --slurm\n";
        parsed.ExitCode = kExitUsage;
        return parsed;
    }
    // Arguments are set only once every check has passed; ExitCode keeps its kExitDone default.
    parsed.Arguments = a;
    return parsed;
}
