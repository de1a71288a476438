/*
 * Runs one favc conversion up to a chosen moment, stops it the way the program's Stop does, and
 * sorts what the stop left into an outcome kind. Parts keeps the program folder with a uniquely
 * named favc copy, the conversion rig that builds command lines, a real time loop, and the wiring
 * that runs and stops encoders. Stop and TimeWholeRun both get their row from RowFor, start the
 * runner and find the encoder by its name. While they wait, Until serves the loop. PlayableProblem
 * checks an output through Capture and the ffprobe program, and KindName gives outcomes readable
 * names.
 */
#include "platform/EncoderStopHarness.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "fakes/ConversionRig.h"
#include "media/TimeCode.h"
#include "platform/AvMediaProbe.h"
#include "platform/ProcProcessTable.h"
#include "fakes/MediaCache.h"
#include "platform/ProcStat.h"
#include "platform/RealBatchWiring.h"
#include "platform/RealTimeLoop.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Wraps the text in single quotes and turns each quote into '\'' (close, escaped quote, reopen),
// so it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a shell command; its standard output and standard error, and its exit status.
int Capture(const std::string& command, std::string& text) {
    text.clear();
    // Errors are merged into stdout so one text carries both.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
    const int status = ::pclose(pipe);
    // Gives -1 when popen fails or the command did not exit normally, for example when a signal
    // ended it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::chrono::milliseconds Since(Clock::time_point from) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from);
}

// The process has ended (it may wait to be reaped) or is gone.
bool Ended(pid_t pid, std::uint64_t startTime) {
    // A different start time means the pid now belongs to another process; Z and X are the ended
    // and dead states.
    const auto stat = ReadProcStat(pid);
    return !stat || stat->StartTime != startTime || stat->State == 'Z' || stat->State == 'X';
}

}  // namespace

const char* KindName(StopOutcome::Kind kind) {
    switch (kind) {
    case StopOutcome::Kind::Playable: return "playable";
    case StopOutcome::Kind::NoOutput: return "no output";
    case StopOutcome::Kind::Finished: return "finished before the stop";
    case StopOutcome::Kind::Broken: return "broken";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

std::string PlayableProblem(const std::string& path) {
    if (!fs::exists(path)) return "no file";
    std::string text;
    // ffprobe decodes every stream and prints one "codec_type,frame count" line per stream.
    const int code = Capture("ffprobe -v error -count_frames -show_entries stream=codec_type,nb_read_frames "
                             "-of csv=p=0 " + ShellQuoted(path), text);
    if (code != 0) return "ffprobe ended with " + std::to_string(code) + ": " + text;
    static const std::regex kStreamLine("(video|audio),([0-9]+)");
    std::istringstream lines(text);
    int streams = 0;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        // Any other line fails the check, for example another stream type or a message; the whole
        // output is returned.
        if (!std::regex_match(line, m, kStreamLine)) return "ffprobe said: " + text;
        // A stream that decodes to zero frames does not play.
        if (std::stol(m[2]) == 0) return "a stream without a frame: " + text;
        ++streams;
    }
    // An empty result means playable; no lines at all means no stream was found.
    return streams > 0 ? "" : "no stream: " + text;
}

bool MakeClip(const std::string& path, int seconds, const std::string& size, const std::string& codecs) {
    // Made once per build (fakes/MediaCache.h), copied in under its name.
    const std::string s = std::to_string(seconds);
    // Any exception from making or copying the clip becomes false.
    try {
        media_cache::CopyTo(media_cache::Ffmpeg("-f lavfi -i testsrc2=size=" + size + ":rate=30:duration=" + s +
                                                    " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=" + s +
                                                    " -ac 2 " + codecs,
                                                std::filesystem::path(path).extension().string()),
                            path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

struct EncoderStopHarness::Parts {
    // rig reads program and naming, so the member declarations must keep program and naming before
    // rig.
    Parts(const fs::path& folder, const std::string& favcPath, std::chrono::milliseconds handOffPause)
        : program(folder / "program"),
          naming(MakeNaming()),
          rig(program.string() + "/", naming, DefaultFileSystem(), (folder / "out").string()),
          loop(std::make_shared<RealTimeLoop>()),
          encoders(loop, program.string(), naming, rig, AdvanceSystemTiming{handOffPause}) {
        // The favc copy carries the unique name and is made executable by its owner.
        fs::create_directories(program / "Config");
        fs::copy_file(favcPath, program / naming.FavcName);
        fs::permissions(program / naming.FavcName, fs::perms::owner_all);
    }

    // A name no other program on the machine has: the stopper looks encoders up by name.
    static TPathNaming MakeNaming() {
        // The pid keeps names apart across test processes, and the counter keeps them apart across
        // harnesses in one process.
        static std::atomic<int> counter{0};
        TPathNaming n = NativeNaming();
        n.FavcName = "kestrava-stop-favc-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        return n;
    }

    // Serves the loop until `done` holds, looking every 10 ms; false on timeout.
    bool Until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        // Each tick queues the next one 10 ms later, so RunUntil keeps rechecking `done`. The flag
        // is shared because a tick still queued after return must see false and stop.
        auto active = std::make_shared<bool>(true);
        Tick(active);
        const bool ok = loop->RunUntil(done, timeout);
        *active = false;
        return ok;
    }
    void Tick(const std::shared_ptr<bool>& active) {
        loop->After(10, [this, active] {
            if (*active) Tick(active);
        });
    }

    // The row the batch would build for `source` with the given output type.
    TConversionRow RowFor(const std::string& source, int outputType) {
        // The duration is probed as the batch list would show it; clearing the rows leaves this
        // source as the only one BuildRow sees.
        const std::string duration = SecondsToTimeCode(probe.GetMediaDuration(source));
        rig.list.rows.clear();
        rig.list.AddFile(source, duration);
        rig.sel.outputType.SetItemIndex(outputType);
        rig.proc.ApplyQualityProfile();
        return rig.proc.BuildRow(source);
    }

    fs::path program;
    TPathNaming naming;
    ConversionRig rig;
    std::shared_ptr<RealTimeLoop> loop;
    OwnEncoderWiring encoders;
    AvMediaProbe probe;
};

EncoderStopHarness::EncoderStopHarness(const fs::path& folder, const std::string& favcPath,
                                       std::chrono::milliseconds handOffPause)
    : parts_(std::make_unique<Parts>(folder, favcPath, handOffPause)) {}

EncoderStopHarness::~EncoderStopHarness() = default;

StopOutcome EncoderStopHarness::Stop(const std::string& source, int outputType, std::chrono::milliseconds moment) {
    Parts& p = *parts_;
    StopOutcome outcome;
    const TConversionRow row = p.RowFor(source, outputType);
    const std::string& line = row.CommandLine;
    outcome.output = row.OutputFile;
    auto said = std::make_shared<std::string>();
    // Keeps only the latest piece favc printed, held by the callback through shared ownership.
    std::unique_ptr<IEncoderRun> run = p.encoders.runner.Start(line, [said](const std::string& piece) { *said = piece; });

    // The moment counts from when the encoder can be seen, as the stopper looks for it.
    std::uint32_t pid = 0;
    // pid is set inside the predicate; if the run finishes before favc is ever seen, pid stays 0.
    p.Until([&] { return (pid = p.encoders.sys.GetProcessIdByName(p.naming.FavcName)) != 0 || run->Finished(); }, 30s);
    // The start time, read once, lets Ended tell the encoder's end from a reused pid.
    const auto stat = pid != 0 ? ReadProcStat(static_cast<pid_t>(pid)) : std::nullopt;
    const auto appeared = Clock::now();
    // Waits until `moment` has passed since favc appeared, unless the run finishes first.
    p.Until([&] { return Since(appeared) >= moment || run->Finished(); }, moment + 120s);

    // As the dialog's Stop does: the command line's program, then the favc name.
    bool stopped = false;
    const auto stopAt = Clock::now();
    outcome.stopAt = Since(appeared);
    const std::string exePath = p.rig.proc.Lib().ConvertParam.ExePath;
    TEncoderStopper& stopper = p.encoders.stopper;
    // Stops first by the command line's program path, then, from that call's completion, by the
    // favc name; `stopped` is set only after both.
    stopper.StopEncoder(exePath, [&] { stopper.StopEncoder(p.naming.FavcName, [&] { stopped = true; }); });
    // When favc was never seen there is no process to wait for.
    p.Until([&] { return !stat || Ended(static_cast<pid_t>(pid), stat->StartTime); }, 30s);
    outcome.endedAfter = Since(stopAt);
    // The run counts as ended only when both stops completed and the runner reports it finished.
    const bool ended = p.Until([&] { return stopped && run->Finished(); }, 30s);
    outcome.exitCode = run->ExitCode();
    run.reset();
    outcome.favcSaid = *said;

    const std::string problem = PlayableProblem(outcome.output);
    using Kind = StopOutcome::Kind;
    // Example: exit code -1 within kDefaultKillDelay with no output, or an empty one, is NoOutput;
    // -1 after that only sets `why`.
    if (!ended) {
        outcome.why = "the run did not end";
    } else if (outcome.exitCode == -1 && outcome.endedAfter < ProcProcessTable::kDefaultKillDelay &&
               (!fs::exists(outcome.output) || fs::file_size(outcome.output) == 0)) {
        // The SIGTERM came while favc was still being loaded, before it could take the signal:
        // it ended without having begun, leaving at most the empty file that reserved the name
        // (which the batch removes).
        outcome.kind = Kind::NoOutput;
    } else if (outcome.exitCode == -1) {
        outcome.why = "favc was ended by a signal (" + (problem.empty() ? "its output plays" : problem) + ")";
    } else if (outcome.exitCode == 0) {
        // A normal exit is Finished when the output plays and Broken otherwise.
        outcome.kind = problem.empty() ? Kind::Finished : Kind::Broken;
        outcome.why = problem;
    } else if (outcome.exitCode != 255) {
        // Any exit code other than 0, -1 and 255 only sets `why`.
        outcome.why = "favc ended with " + std::to_string(outcome.exitCode);
    } else if (!fs::exists(outcome.output)) {
        // Nothing converted yet: no file is left, and favc says so.
        const bool said = outcome.favcSaid.find("stopped") != std::string::npos;
        // Exit 255 with no file is NoOutput only when favc's last words mention "stopped".
        outcome.kind = said ? Kind::NoOutput : Kind::Broken;
        outcome.why = said ? "" : "no output file";
    } else {
        // Exit 255 with a file left is Playable only if ffprobe finds frames in every stream.
        outcome.kind = problem.empty() ? Kind::Playable : Kind::Broken;
        outcome.why = problem;
    }
    // A broken output stays for a look; the others would only fill the folder.
    if (outcome.kind != Kind::Broken) {
        // The error_code form keeps a missing output from throwing.
        std::error_code ignored;
        fs::remove(outcome.output, ignored);
    }
    return outcome;
}

// Measures from favc's appearance to the end of its process, with up to 600 s for the whole
// conversion.
std::chrono::milliseconds EncoderStopHarness::TimeWholeRun(const std::string& source, int outputType) {
    Parts& p = *parts_;
    const TConversionRow row = p.RowFor(source, outputType);
    std::unique_ptr<IEncoderRun> run = p.encoders.runner.Start(row.CommandLine, [](const std::string&) {});
    std::uint32_t pid = 0;
    p.Until([&] { return (pid = p.encoders.sys.GetProcessIdByName(p.naming.FavcName)) != 0 || run->Finished(); }, 30s);
    const auto stat = pid != 0 ? ReadProcStat(static_cast<pid_t>(pid)) : std::nullopt;
    const auto appeared = Clock::now();
    p.Until([&] { return !stat || Ended(static_cast<pid_t>(pid), stat->StartTime); }, 600s);
    const auto took = Since(appeared);
    p.Until([&] { return run->Finished(); }, 30s);
    std::error_code ignored;
    fs::remove(row.OutputFile, ignored);
    // 0 stands for a run that did not finish or did not exit with 0.
    return run->Finished() && run->ExitCode() == 0 ? took : std::chrono::milliseconds(0);
}
