/*
 * Checks the Slurm array script without a cluster: its #SBATCH header, the inputs it refuses, and
 * its body run directly with sh under a chosen SLURM_ARRAY_TASK_ID, followed by the parsing of
 * squeue lines into task records. Spec gives a four-task, two-at-a-time spec, RunAsTask writes the
 * script into a folder and runs it as one task, and ReadAll reads the files the body leaves
 * behind. The body test runs every folder name twice, first without the program folder and then
 * with it, so both branches of the script get the same awkward quoting.
 */
#include "cli/slurm/SlurmScript.h"
#include "cli/slurm/SlurmTaskRecord.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// With four tasks two at a time, the header must read --array=0-3%2, because the last id is Tasks
// minus 1.
SlurmArraySpec Spec(const std::string& work, const std::string& programs) {
    SlurmArraySpec spec;
    spec.Tasks = 4;
    spec.Concurrency = 2;
    spec.WorkFolder = work;
    spec.ProgramFolder = programs;
    return spec;
}

// Runs the script's body with sh as task `task` would, outside Slurm.
int RunAsTask(const std::string& script, const fs::path& folder, int task) {
    const fs::path path = folder / "batch.sh";
    std::ofstream(path) << script;
    // The output is thrown away because the body writes its messages into the task's own file.
    // Only the exit status matters here.
    const std::string command = "SLURM_ARRAY_TASK_ID=" + std::to_string(task) + " sh '" +
                                path.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // A shell ended by a signal gives -1, which matches none of the expected exit codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(SlurmScript, HeaderHoldsTheArrayTheLimitAndTheOptionsButNoPath) {
    // The folder names contain blanks and quotes, so any path that leaked into the header would be
    // easy to spot.
    SlurmArraySpec spec = Spec("/out/my \"clips\"/.work", "/opt/kes trava");
    spec.Partition = "short";
    spec.ExtraArguments = {"--time=00:10:00", "--comment=two words"};
    const std::string script = BuildSlurmScript(spec);
    EXPECT_EQ(script.rfind("#!/bin/sh\n", 0), 0u);
    EXPECT_NE(script.find("\n#SBATCH --array=0-3%2\n"), std::string::npos);
    EXPECT_NE(script.find("\n#SBATCH --partition=short\n"), std::string::npos);
    EXPECT_NE(script.find("\n#SBATCH --time=00:10:00\n"), std::string::npos);
    // An argument containing a blank is quoted as a whole on its #SBATCH line.
    EXPECT_NE(script.find("\n#SBATCH \"--comment=two words\"\n"), std::string::npos);
    // Scans every #SBATCH line and requires that neither folder appears in it, so the paths reach
    // the script only through its body.
    for (std::size_t at = script.find("#SBATCH"); at != std::string::npos;
         at = script.find("#SBATCH", at + 1)) {
        const std::string line = script.substr(at, script.find('\n', at) - at);
        EXPECT_EQ(line.find("/out"), std::string::npos) << line;
        EXPECT_EQ(line.find("/opt"), std::string::npos) << line;
    }

    // Zero concurrency means no limit, so the %2 suffix disappears from the range.
    spec.Concurrency = 0;
    EXPECT_NE(BuildSlurmScript(spec).find("\n#SBATCH --array=0-3\n"), std::string::npos);
}

// Zero tasks leaves no array range to write. A newline inside an extra argument or a partition
// would start a fresh #SBATCH line, here one that would widen the array to 100 tasks.
TEST(SlurmScript, RefusesWhatItCannotWrite) {
    SlurmArraySpec none = Spec("/w", "/p");
    none.Tasks = 0;
    EXPECT_THROW(BuildSlurmScript(none), std::invalid_argument);
    SlurmArraySpec broken = Spec("/w", "/p");
    broken.ExtraArguments = {"--time=1\n#SBATCH --array=0-99"};
    EXPECT_THROW(BuildSlurmScript(broken), std::invalid_argument);
    SlurmArraySpec partition = Spec("/w", "/p");
    partition.Partition = "a\nb";
    EXPECT_THROW(BuildSlurmScript(partition), std::invalid_argument);
}

// The body as the shell runs it: whatever the folders are called, a node without the program
// folder writes why, naming itself, into the task's own output file; a node with it runs the
// program's task mode with the working folder and the task id.
TEST(SlurmScript, BodyRunsTheTaskModeWithTheFoldersAsTheyAre) {
    // The names include a blank, quotes, shell metacharacters, a leading dash and escaped bytes.
    // Each must reach the body unchanged.
    for (const std::string name : {"plain", "with blank", "it's \"quoted\"", "-dash $HOME `x`",
                                   "\xc3\xa9t\xc3\xa9"}) {
        SCOPED_TRACE(name);
        char pattern[] = "/tmp/slurm-script-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        const fs::path root = pattern;
        const fs::path work = root / (name + " work");
        const fs::path programs = root / (name + " programs");
        fs::create_directories(work);
        const std::string script = BuildSlurmScript(Spec(work.string(), programs.string()));

        // Task 2 runs before the program folder exists. The script must exit with
        // kTaskNoProgramFolder and write the reason into task 2's output file in the work folder.
        EXPECT_EQ(RunAsTask(script, root, 2), kTaskNoProgramFolder);
        const std::string message = ReadAll(SlurmTaskOutputPath(work.string(), 2));
        EXPECT_NE(message.find("cannot see the program folder " + programs.string()),
                  std::string::npos) << message;
        EXPECT_NE(message.find("the node "), std::string::npos);

        // A stand-in for the batch program that records its arguments.
        fs::create_directories(programs);
        const fs::path stand = programs / "kestrava-batch";
        // The recorded program prints each argument on its own line into the folder given as its
        // second argument, then exits 7. This shows the program's exit code passes through the
        // script unchanged.
        std::ofstream(stand) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$2/args.txt\"\nexit 7\n";
        fs::permissions(stand, fs::perms::owner_all);
        EXPECT_EQ(RunAsTask(script, root, 3), 7);
        // For task 3 the expected arguments are --slurm-task, the work folder exactly as given,
        // and then 3.
        EXPECT_EQ(ReadAll(work / "args.txt"), "--slurm-task\n" + work.string() + "\n3\n");
        // Removing the root here means each name starts from a fresh mkdtemp root.
        fs::remove_all(root);
    }
}

TEST(SlurmTaskRecords, ReadsSqueueLines) {
    // As squeue prints kSlurmTaskFormat: task id, job id, state, reason, node, wait status.
    const std::string output =
        "0|2|COMPLETED|None|vm|0|\n"
        "3|1|FAILED|NonZeroExitCode|vm|768|\n"
        "4|7|TIMEOUT|TimeLimit|node07|15|\n"
        "5|8|CANCELLED|None|vm|15|\n"
        "6|9|RUNNING|None|vm|0|\n"
        "7-9%2|1|PENDING|JobArrayTaskLimit||0|\n"
        "garbage\n";
    // Seven lines go in and eight records come out. The garbage line is dropped, and the pending
    // range 7-9%2 expands to tasks 7, 8 and 9, each with no node and no job id.
    const std::vector<SlurmTaskRecord> records = ParseSlurmTaskRecords(output);
    ASSERT_EQ(records.size(), 8u);

    struct Expect {
        std::size_t task;
        bool ended;
        bool bySlurm;
        std::optional<int> exit;
        std::string node;
        std::string jobId;
    };
    // The exit code comes from the wait status: 768 is 3 × 256, so task 3 exited with 3. TIMEOUT
    // and CANCELLED count as ended by Slurm and carry no exit code. RUNNING has not ended.
    const Expect expected[] = {
        {0, true, false, 0, "vm", "2"},   {3, true, false, 3, "vm", "1"},
        {4, true, true, std::nullopt, "node07", "7"}, {5, true, true, std::nullopt, "vm", "8"},
        {6, false, false, std::nullopt, "vm", "9"},   {7, false, false, std::nullopt, "", ""},
        {8, false, false, std::nullopt, "", ""},      {9, false, false, std::nullopt, "", ""},
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].Task, expected[i].task);
        EXPECT_EQ(records[i].Ended(), expected[i].ended);
        EXPECT_EQ(records[i].EndedBySlurm(), expected[i].bySlurm);
        EXPECT_EQ(records[i].ExitCode(), expected[i].exit);
        EXPECT_EQ(records[i].Node, expected[i].node);
        EXPECT_EQ(records[i].JobId, expected[i].jobId);
    }
    // The ending names the cause, the state, the reason and the node. The CANCELLED line's reason
    // None is left out of its text.
    EXPECT_EQ(records[2].SlurmEnding(), "Slurm: time limit reached (TIMEOUT, TimeLimit, node node07)");
    EXPECT_EQ(records[3].SlurmEnding(), "Slurm: cancelled (CANCELLED, node vm)");
}
