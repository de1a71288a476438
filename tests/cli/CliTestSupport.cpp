/*
 * Runs the command-line program as a child process for tests, and reads back what it leaves
 * behind. ProgramFolder builds a throwaway folder with copies of the built programs. RunProgram or
 * StartedRun spawn its Batch() path through Spawn, with standard output and error sent to files in
 * a per-run temporary folder. RunProgram blocks until the child ends. StartedRun lets a test
 * signal the child mid-run and then reap it with Wait; a child that was never reaped is killed by
 * the destructor. Clip, ProbeSeconds, ProcessesOf, JsonLines and ReadJson make the inputs and
 * inspect the outputs, processes and events.
 */
#include "cli/CliTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "fakes/MediaCache.h"

namespace cli_test {

namespace {

// Streams the whole file through rdbuf. A file that cannot be opened gives no characters, so the
// result is an empty string, as ReadText promises.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path MakeTemp(const std::string& prefix) {
    // mkdtemp replaces the six X's in place, so the string's own buffer ends up naming the created
    // folder, e.g. prefix "kestrava-cli" becomes something like /tmp/kestrava-cli-a1B2c3.
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    return pattern;
}

std::string Quoted(const std::string& text) {
    // Quotes text for the shell by closing the quote around each embedded quote, so it's becomes
    // 'it'\''s'. This lets ProbeSeconds pass any file name through popen.
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// fork and exec with standard output and error to files; standard input from `inputFile`.
int Spawn(const fs::path& program, const std::vector<std::string>& arguments,
          const fs::path& inputFile, const fs::path& outFile, const fs::path& errFile,
          const RunSetup& setup = {}) {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // argv points into `words`, and both are built before fork. The pointers stay valid because
    // `words` is not changed afterwards.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // As a shell starts a command: default signal actions, whatever this program set.
        for (int signal : {SIGPIPE, SIGINT, SIGHUP, SIGTERM}) ::signal(signal, SIG_DFL);
        // The child sets its group too, as StartedRun does in the parent, so the group exists
        // whichever process runs first after fork.
        if (setup.ownGroup) ::setpgid(0, 0);
        for (const auto& [name, value] : setup.environment) ::setenv(name.c_str(), value.c_str(), 1);
        // When the setup supplies a standard output, it replaces the out file. That file is still
        // created below, but it stays empty.
        if (setup.output >= 0) ::dup2(setup.output, 1);
        const int in = ::open(inputFile.c_str(), O_RDONLY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Exit code 126 marks a redirection file that could not be opened and 127 an exec that
        // failed, so both come back through ExitCodeOf as ordinary exit codes.
        if (in < 0 || out < 0 || err < 0) ::_exit(126);
        ::dup2(in, 0);
        if (setup.output < 0) ::dup2(out, 1);
        ::dup2(err, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // A failed fork returns -1 here. StartedRun checks pid_ > 0 before it sets a group or kills.
    return pid;
}

// Folds a wait status into one number the way shells do: a normal exit with 3 gives 3, death by
// SIGKILL (9) gives 137, and any other status gives -1.
int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

ProgramFolder::ProgramFolder() : path_(MakeTemp("kestrava-cli")) {
    // Each program is copied under its own file name. Batch() and ProcessesOf(Path() / "favc")
    // therefore name these copies, not the build's files, so only this folder's encoders are
    // counted.
    for (const char* program : {KESTRAVA_BATCH, KESTRAVA_FAVC, KESTRAVA_RAVC})
        fs::copy_file(program, path_ / fs::path(program).filename());
    fs::create_directory(path_ / "Config");
}

ProgramFolder::~ProgramFolder() {
    // Removal errors are ignored so the destructor never throws.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

fs::path ProgramFolder::Folder(const std::string& relative) const {
    // Every test folder lives under work/ and is created with its parents on demand. Asking again
    // for the same name returns the same path.
    const fs::path folder = path_ / "work" / relative;
    fs::create_directories(folder);
    return folder;
}

std::vector<std::string> ProgramFolder::LogMessages() const {
    // A missing log.txt reads as empty and gives no messages. Only the first '|' splits a line, so
    // "12:00|a|b" gives "a|b", and a line with no '|' is kept whole.
    std::vector<std::string> messages;
    std::istringstream lines(ReadAll(path_ / "log.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t bar = line.find('|');
        messages.push_back(bar == std::string::npos ? line : line.substr(bar + 1));
    }
    return messages;
}

RunResult RunProgram(const fs::path& program, const std::vector<std::string>& arguments,
               const std::string& input) {
    // Input goes through a file rather than a pipe, so the test never has to keep a pipe fed. The
    // whole temporary folder is removed once out and err have been read.
    const fs::path temp = MakeTemp("kestrava-cli-run");
    const fs::path inputFile = temp / "in";
    std::ofstream(inputFile, std::ios::binary) << input;
    const auto started = std::chrono::steady_clock::now();
    const int pid = Spawn(program, arguments, inputFile, temp / "out", temp / "err");
    int status = 0;
    ::waitpid(pid, &status, 0);
    RunResult run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.exitCode = ExitCodeOf(status);
    run.out = ReadAll(temp / "out");
    run.err = ReadAll(temp / "err");
    fs::remove_all(temp);
    return run;
}

StartedRun::StartedRun(const fs::path& program, const std::vector<std::string>& arguments,
                       const RunSetup& setup) {
    // Standard input is /dev/null, so a program that reads it sees end of file at once. started_
    // is taken before the spawn, so Wait's seconds cover the whole run.
    const fs::path temp = MakeTemp("kestrava-cli-run");
    outFile_ = temp / "out";
    errFile_ = temp / "err";
    started_ = std::chrono::steady_clock::now();
    pid_ = Spawn(program, arguments, "/dev/null", outFile_, errFile_, setup);
    if (setup.ownGroup && pid_ > 0) {
        // Also here, so that the group exists before the test signals it.
        ::setpgid(pid_, pid_);
        group_ = pid_;
    }
}

StartedRun::~StartedRun() {
    // Wait sets pid_ to -1 once it has reaped the child, so only a child not yet reaped is killed
    // here. The blocking waitpid then collects it, so it does not stay a zombie.
    if (pid_ > 0) {
        // Not waited for yet, so its id (and its group's) is still its own.
        if (group_ > 0) ::kill(-group_, SIGKILL);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    // The out and err files share one temporary folder, so removing outFile_'s parent removes
    // both.
    fs::remove_all(outFile_.parent_path(), ignored);
}

// Reads the file again on each call, so a caller that polls sees the output as it grows.
std::string StartedRun::Out() const { return ReadAll(outFile_); }
std::string StartedRun::Err() const { return ReadAll(errFile_); }

bool StartedRun::Wait(double seconds, RunResult& result) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        // WNOHANG polling every 20 ms, instead of a blocking wait, is what lets the deadline hold.
        // On success pid_ becomes -1, so the destructor leaves the reaped child alone.
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            result.exitCode = ExitCodeOf(status);
            result.out = Out();
            result.err = Err();
            result.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

fs::path Clip(const std::string& name, double seconds, const std::string& size) {
    // The clips' folder goes when the test program ends.
    struct Folder {
        fs::path path = MakeTemp("kestrava-cli-clips");
        ~Folder() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    };
    // The mutex guards `made`. Function-local statics are constructed once, and `clips` is
    // destroyed at program exit, which removes every clip made.
    static std::mutex mutex;
    static std::map<std::string, fs::path> made;
    static const Folder clips;
    const fs::path& folder = clips.path;
    std::lock_guard lock(mutex);
    std::ostringstream key;
    key << name << '|' << seconds << '|' << size;
    if (auto it = made.find(key.str()); it != made.end()) return it->second;
    // Each clip gets its own numbered subfolder, so a.mp4 at 2 s and a.mp4 at 30 s do not
    // overwrite each other: the first one made goes in 0, the next in 1.
    const fs::path sub = folder / std::to_string(made.size());
    fs::create_directories(sub);
    // Made once per build (fakes/MediaCache.h), copied in under its name. A long clip is a
    // ten-second piece played over and over: the stop and signal tests only need it to last.
    const std::string extension = fs::path(name).extension();
    constexpr double kPiece = 10;
    const auto make = [&](double length) {
        std::ostringstream arguments;
        arguments << "-f lavfi -i testsrc=size=" << size << ":rate=25:duration=" << length
                  << " -f lavfi -i sine=frequency=440:duration=" << length << " -ac 2";
        return media_cache::Ffmpeg(arguments.str(), extension);
    };
    // Lengths above 20 s are looped from one 10 s piece. Clip("long.avi", 120, "640x480") makes a
    // 10 s clip and asks Looped for 120 s, while a 2 s or 20 s clip is made whole.
    const fs::path cached =
        seconds > 2 * kPiece ? media_cache::Looped(make(kPiece), kPiece, seconds, extension) : make(seconds);
    const fs::path clip = media_cache::CopyTo(cached, sub / name);
    made[key.str()] = clip;
    return clip;
}

fs::path CopyClip(const fs::path& clip, const fs::path& path) {
    fs::create_directories(path.parent_path());
    // overwrite_existing lets a test copy onto a name it has used before, and the parent folders
    // are created first.
    fs::copy_file(clip, path, fs::copy_options::overwrite_existing);
    return path;
}

double ProbeSeconds(const fs::path& file) {
    // Asks ffprobe for only the container duration, printed as one bare number, and drops its
    // error output. A failed popen, no line, a nonzero exit or text that stod rejects all give -1,
    // which fails a test's EXPECT_GT(seconds, 0).
    const std::string command = "ffprobe -v error -show_entries format=duration -of csv=p=0 " +
                                Quoted(file.string()) + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[128] = {};
    const bool read = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
    const int status = ::pclose(pipe);
    if (!read || status != 0) return -1;
    try {
        return std::stod(buffer);
    } catch (const std::exception&) {
        return -1;
    }
}

int ProcessesOf(const fs::path& program) {
    int count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        std::error_code error;
        // Compares each /proc entry's exe link with the exact path. Entries whose link cannot be
        // read set `error` and are skipped, as are non-process entries.
        const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
        if (!error && exe == program) ++count;
    }
    return count;
}

bool WaitFor(double seconds, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The predicate is checked before the deadline, so a condition that already holds returns true
    // at once, even with seconds 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool WaitForOutputWritten(const StartedRun& run, double seconds) {
    return WaitFor(seconds, [&run] {
        const std::string out = run.Out();
        // Rereads the whole output on each poll and looks only at complete lines, so a last line
        // still missing its '\n' waits for the next poll. Parsing with exceptions off turns a bad
        // line into a discarded value, which is_object rejects.
        for (std::size_t begin = 0, end; (end = out.find('\n', begin)) != std::string::npos; begin = end + 1) {
            const nlohmann::json event = nlohmann::json::parse(out.substr(begin, end - begin), nullptr, false);
            if (event.is_object() && event.value("event", "") == "progress" && event.value("seconds", 0.0) > 0)
                return true;
        }
        return false;
    });
}

std::string ReadText(const fs::path& file) { return ReadAll(file); }

std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines are skipped. A bad line is reported through ADD_FAILURE and left out, so the
        // test still sees the remaining events.
        if (line.empty()) continue;
        try {
            lines.push_back(nlohmann::json::parse(line));
        } catch (const nlohmann::json::exception& error) {
            ADD_FAILURE() << "not JSON: " << line << " (" << error.what() << ")";
        }
    }
    return lines;
}

nlohmann::json ReadJson(const fs::path& file) {
    // Throws for a missing report, because an empty read is not valid JSON.
    return nlohmann::json::parse(ReadAll(file));
}

}  // namespace cli_test
