#include "cli/slurm/SlurmClient.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

std::string Describe(const std::vector<std::string>& arguments, const CapturedRun& run) {
    std::string words = FirstLine(run.Errors);
    if (words.empty()) {
        words = FirstLine(run.Output);
    }
    if (words.empty()) {
        words = run.Status < 0 ? "ended by a signal" : "exit code " + std::to_string(run.Status);
    }
    return arguments.front() + ": " + words;
}

void ClosePair(int (&ends)[2]) {
    for (int& end : ends) {
        if (end >= 0) {
            ::close(end);
            end = -1;
        }
    }
}

}  // namespace

CapturedRun RunCaptured(const std::vector<std::string>& arguments) {
    int output[2] = {-1, -1};
    int errors[2] = {-1, -1};
    if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(errors, O_CLOEXEC) != 0) {
        ClosePair(output);
        throw SlurmError(arguments.front() + ": cannot make a pipe: " + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    output[1] = -1;
    ::close(errors[1]);
    errors[1] = -1;
    if (spawned != 0) {
        ClosePair(output);
        ClosePair(errors);
        throw SlurmError(arguments.front() + ": cannot be started: " + std::strerror(spawned) +
                         " (is Slurm's client installed and on PATH?)");
    }

    CapturedRun run;
    pollfd ends[2] = {{output[0], POLLIN, 0}, {errors[0], POLLIN, 0}};
    std::string* texts[2] = {&run.Output, &run.Errors};
    int open = 2;
    while (open > 0) {
        if (::poll(ends, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (ends[i].fd < 0 || ends[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::read(ends[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ends[i].fd = -1;
                --open;
            }
        }
    }
    ClosePair(output);
    ClosePair(errors);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string CommandSlurmClient::Submit(const std::string& scriptPath) {
    const std::vector<std::string> arguments = {"sbatch", "--parsable", scriptPath};
    const CapturedRun run = RunCaptured(arguments);
    // --parsable prints "jobid" or "jobid;cluster".
    const std::string id = FirstLine(run.Output).substr(0, FirstLine(run.Output).find(';'));
    if (run.Status != 0 || id.empty() ||
        id.find_first_not_of("0123456789") != std::string::npos) {
        throw SlurmError(Describe(arguments, run));
    }
    return id;
}

std::vector<SlurmTaskRecord> CommandSlurmClient::Tasks(const std::string& jobId) {
    const std::vector<std::string> arguments = {"squeue", "--noheader", "--array", "--states=all",
                                                "--jobs=" + jobId,
                                                std::string("--Format=") + kSlurmTaskFormat};
    const CapturedRun run = RunCaptured(arguments);
    if (run.Status != 0) {
        throw SlurmError(Describe(arguments, run));
    }
    return ParseSlurmTaskRecords(run.Output);
}

void CommandSlurmClient::Cancel(const std::string& jobId, bool now) {
    std::vector<std::string> arguments = {"scancel"};
    if (now) {
        arguments.push_back("--signal=KILL");
        arguments.push_back("--full");
    }
    arguments.push_back(jobId);
    const CapturedRun run = RunCaptured(arguments);
    if (run.Status != 0) {
        throw SlurmError(Describe(arguments, run));
    }
}
