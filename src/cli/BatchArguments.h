#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// What the batch command was asked to do, as its command line says it.
struct TBatchArguments {
    std::vector<std::string> Sources;  // files and folders
    bool Recursive = false;
    std::string ListFile;              // "-" for standard input
    std::string Type = "mp4";
    std::string Quality = "normal";
    std::string Profile;
    // The options dialog's choices, as it shows them; empty: the preset's.
    std::string VideoSize, FrameRate, VideoBitrate, AudioBitrate, Channels, SampleRate, Aspect, Volume;
    std::string Start, End;            // hh:mm:ss; empty: the whole file
    std::string OutputFolder;
    std::string IfExists = "number";   // when an output's name is taken: number, skip, replace
    int Jobs = 0;                      // 0: as many as the processors allow
    bool Quiet = false;
    bool Json = false;
    std::string Report;
    bool DryRun = false;
    // The batch as one Slurm job array instead of on this machine.
    bool Slurm = false;
    std::string Partition;
    std::vector<std::string> SlurmArguments;  // further sbatch options
};

// Exit codes of the batch command.
inline constexpr int kExitDone = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;

// Reads the command line. Help and the version are printed on `out`; a usage error on `err`.
// Returns the arguments, or the exit code when the command ends here (0 after --help or
// --version, kExitUsage after a usage error). `programFolder` names the custom profiles
// --help lists.
struct TParsedArguments {
    std::optional<TBatchArguments> Arguments;
    int ExitCode = kExitDone;
};
TParsedArguments ParseBatchArguments(int argc, const char* const* argv,
                                     const std::string& programFolder, std::ostream& out,
                                     std::ostream& err);

inline constexpr const char* kBatchProgramName = "kestrava-batch";
