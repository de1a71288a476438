/*
 * Runs one Slurm array task on its node: the id text becomes a row index, that row's stored
 * command line is resolved into encoder arguments, and the process is replaced by the encoder,
 * reading /dev/null and writing both outputs to the row's output file. Failures before the exec
 * return a task exit code through Fail.
 */
#include "cli/slurm/SlurmTask.h"

#include "cli/slurm/SlurmScript.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace {

std::string NodeName() {
    // Zeroed and given one byte less than its size, so the name stays terminated even when
    // gethostname truncates it.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return "(unknown)";
    }
    return name;
}

// Writes the line to the open output file, if any, and to standard error, ignoring write errors,
// then hands back the code.
int Fail(int descriptor, int code, const std::string& words) {
    const std::string line = "kestrava-batch: the node " + NodeName() + " " + words + "\n";
    if (descriptor >= 0) {
        (void)!::write(descriptor, line.data(), line.size());
    }
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    return code;
}

}  // namespace

int RunSlurmTask(const std::string& workFolder, const std::string& task,
                 const EncoderPrograms& programs) {
    std::size_t index = 0;
    // from_chars into an unsigned size_t rejects a sign, and the end check rejects trailing text,
    // so "12" gives 12 while "12a" or "-1" fails.
    const auto [end, error] = std::from_chars(task.data(), task.data() + task.size(), index);
    if (error != std::errc() || end != task.data() + task.size() || task.empty()) {
        return Fail(-1, kTaskNoWorkFolder, "was given no task id (\"" + task + "\")");
    }

    const std::string outputPath = SlurmTaskOutputPath(workFolder, index);
    // O_TRUNC empties a file left by an earlier run of the same task; the dup2 copies made below
    // do not carry O_CLOEXEC, so the encoder keeps them.
    const int output = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output < 0) {
        return Fail(-1, kTaskNoWorkFolder,
                    "cannot write " + outputPath + ": " + std::strerror(errno));
    }

    std::ifstream row(SlurmRowCommandPath(workFolder, index), std::ios::binary);
    if (!row.is_open()) {
        return Fail(output, kTaskNoWorkFolder,
                    "cannot read " + SlurmRowCommandPath(workFolder, index));
    }
    std::string commandLine{std::istreambuf_iterator<char>(row), std::istreambuf_iterator<char>()};
    if (row.bad()) {
        return Fail(output, kTaskNoWorkFolder,
                    "cannot read " + SlurmRowCommandPath(workFolder, index));
    }

    const std::vector<std::string> arguments = ResolveEncoderArguments(commandLine, programs);
    if (arguments.empty() || arguments.front().empty()) {
        return Fail(output, kTaskNoEncoder,
                    "cannot start the encoder of the command line: " + commandLine);
    }

    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0 || ::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 ||
        ::dup2(output, STDERR_FILENO) < 0) {
        return Fail(output, kTaskNoWorkFolder, std::string("cannot set up the encoder's output: ") +
                                                   std::strerror(errno));
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    // Standard error is the output file by now.
    return Fail(-1, kTaskNoEncoder, "cannot start " + arguments.front() + ": " + std::strerror(errno));
}
