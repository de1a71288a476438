#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace cli_test {

namespace fs = std::filesystem;

// A program folder of the test's own, under the temporary folder: kestrava-batch, favc and
// ravc copied from the build, and an empty Config folder; removed with all it holds.
class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const fs::path& Path() const { return path_; }
    // The folder with its trailing "/", as the program names it.
    std::string AppPath() const { return path_.string() + "/"; }
    fs::path Batch() const { return path_ / "kestrava-batch"; }
    // A folder of the test's own below this one.
    fs::path Folder(const std::string& relative) const;
    // The lines of log.txt, each without the date and time before "|" and without CR LF.
    std::vector<std::string> LogMessages() const;

private:
    fs::path path_;
};

// What a run of the command gave.
struct RunResult {
    int exitCode = -1;  // 128 + n for a program ended by signal n
    std::string out;
    std::string err;
    double seconds = 0;
};

// Runs the program with `arguments`, standard input from `input` (empty: /dev/null), and
// waits for it.
RunResult RunProgram(const fs::path& program, const std::vector<std::string>& arguments,
               const std::string& input = "");

// How a started run is set up beyond its arguments.
struct RunSetup {
    // In a process group of its own, as a terminal's foreground job: Group() reaches it and
    // whatever it started in its group, as the terminal's Ctrl-C and hang-up do.
    bool ownGroup = false;
    std::vector<std::pair<std::string, std::string>> environment;  // set in its environment
    int output = -1;  // its standard output, when not the file Out() reads
};

// A started run, for tests that signal it while it works.
class StartedRun {
public:
    StartedRun(const fs::path& program, const std::vector<std::string>& arguments,
               const RunSetup& setup = {});
    ~StartedRun();
    int Pid() const { return pid_; }
    // Its process group, when it has one of its own.
    int Group() const { return group_; }
    // Standard output and standard error so far.
    std::string Out() const;
    std::string Err() const;
    // Waits at most `seconds` for the end; false when it had not ended then.
    bool Wait(double seconds, RunResult& result);

private:
    int pid_ = -1;
    int group_ = -1;
    fs::path outFile_, errFile_;
    std::chrono::steady_clock::time_point started_;
};

// Clips made once per test program with the ffmpeg program (a moving test picture and a tone):
// `seconds` long, `size` pictures, in the container of `name`'s extension.
fs::path Clip(const std::string& name, double seconds = 2, const std::string& size = "160x120");
// Copies a clip to `path` (its folders made).
fs::path CopyClip(const fs::path& clip, const fs::path& path);

// The seconds the ffmpeg suite's prober reads from a file's header; negative when it cannot
// open it.
double ProbeSeconds(const fs::path& file);

// The processes whose program is `program`.
int ProcessesOf(const fs::path& program);
// Asks `done` every 50 ms until it holds; false when `seconds` passed first.
bool WaitFor(double seconds, const std::function<bool()>& done);
// Waits until a `--json` run's standard output holds a progress event of some output written
// (seconds above 0: the first status line of a loaded machine may come before any); false when
// `seconds` passed first.
bool WaitForOutputWritten(const StartedRun& run, double seconds);
// A file's bytes; empty when it cannot be read.
std::string ReadText(const fs::path& file);

// Every line of `text` parsed as JSON; fails the test for a line that is none.
std::vector<nlohmann::json> JsonLines(const std::string& text);
nlohmann::json ReadJson(const fs::path& file);

}  // namespace cli_test
