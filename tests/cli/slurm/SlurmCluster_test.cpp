// The backend's pieces against a real one-node Slurm that the test starts and stops.
#include "PrivateSlurm.h"

#include "cli/slurm/SlurmClient.h"
#include "cli/slurm/SlurmScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Fixture whose tests share one private cluster, started once per suite by SuiteSlurm::Start. Each
// test gets its own temporary root holding a work folder, and a program folder that exists only
// once WriteStandIn creates it.
class SlurmCluster : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SuiteSlurm::Start(); }
    void SetUp() override {
        // A failed cluster start is recorded rather than thrown, so every test stops here with the
        // recorded reason instead of waiting on sbatch or squeue.
        ASSERT_TRUE(SuiteSlurm::Failure().empty()) << SuiteSlurm::Failure();
        // mkdtemp replaces the six X's in place, so the array must be writable, and the created
        // path is read back from it.
        char pattern[] = "/tmp/slurm-cluster-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        // Both folder names contain a blank, so the generated script's quoting is exercised. The
        // program folder is not created here, and the no-program-folder test depends on that.
        work_ = root_ / "work folder";
        programs_ = root_ / "program folder";
        fs::create_directories(work_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Writes an array script for `tasks` tasks, at most two running at a time, into the work
    // folder and submits it. The returned job string is what Tasks and Cancel take. Extra
    // arguments end up in the script header, so a bad one surfaces as an error from sbatch.
    std::string Submit(std::size_t tasks, std::vector<std::string> extra = {}) {
        SlurmArraySpec spec;
        spec.Tasks = tasks;
        spec.Concurrency = 2;
        spec.WorkFolder = work_.string();
        spec.ProgramFolder = programs_.string();
        spec.ExtraArguments = std::move(extra);
        const fs::path script = work_ / "batch.sh";
        // The temporary ofstream is flushed and closed at the end of this statement, so the script
        // is complete before sbatch reads it.
        std::ofstream(script) << BuildSlurmScript(spec);
        return client_.Submit(script.string(), spec.JobName);
    }

    // Polls until every task has ended; the last records.
    std::vector<SlurmTaskRecord> WaitForEnd(const std::string& job, std::size_t tasks,
                                            double seconds) {
        // If the steady-clock deadline passes, the last poll's records are returned as they are,
        // and the caller's size assertion then fails with the cluster logs.
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration<double>(seconds);
        std::vector<SlurmTaskRecord> records;
        while (std::chrono::steady_clock::now() < deadline) {
            records = client_.Tasks(job);
            std::size_t ended = 0;
            for (const SlurmTaskRecord& record : records) {
                ended += record.Ended() ? 1 : 0;
            }
            // Stops only when exactly `tasks` records exist and every one has ended. For example,
            // three records with one still running keep it polling.
            if (ended == tasks && records.size() == tasks) {
                break;
            }
            // Polling every quarter second means a 60-second wait makes at most about 240 squeue
            // calls.
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return records;
    }

    // Writes the executable the batch script runs from the program folder: a "#!/bin/sh" line
    // followed by `body`, made executable by owner_all. Creating programs_ here is what lets the
    // node see the program folder.
    void WriteStandIn(const std::string& body) {
        fs::create_directories(programs_);
        const fs::path stand = programs_ / "kestrava-batch";
        std::ofstream(stand) << "#!/bin/sh\n" << body;
        fs::permissions(stand, fs::perms::owner_all);
    }

    CommandSlurmClient client_;
    fs::path root_, work_, programs_;
};


// A missing file gives an empty string, since the stream simply fails to read.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(SlurmCluster, TasksEndWithTheirExitCodesAndNodes) {
    // The third argument is the task id (see the script test), so task 2 must end with code 12.
    WriteStandIn("exit $(( $3 + 10 ))\n");
    const std::string job = Submit(3);
    const std::vector<SlurmTaskRecord> records = WaitForEnd(job, 3, 60);
    ASSERT_EQ(records.size(), 3u) << SuiteSlurm::Cluster().Logs();
    for (const SlurmTaskRecord& record : records) {
        SCOPED_TRACE(record.Task);
        EXPECT_TRUE(record.Ended());
        // A nonzero code that Slurm did not cause means the task ran to its own end.
        EXPECT_FALSE(record.EndedBySlurm());
        EXPECT_EQ(record.ExitCode(), static_cast<int>(record.Task) + 10);
        EXPECT_EQ(record.Node, SuiteSlurm::Cluster().NodeName());
        EXPECT_FALSE(record.JobId.empty());
    }
}

// WriteStandIn is never called, so the program folder never exists. Each task must end with
// kTaskNoProgramFolder and write a message naming the node and the folder into its own output
// file.
TEST_F(SlurmCluster, ANodeWithoutTheProgramFolderSaysSoByName) {
    const std::string job = Submit(2);
    const std::vector<SlurmTaskRecord> records = WaitForEnd(job, 2, 60);
    ASSERT_EQ(records.size(), 2u) << SuiteSlurm::Cluster().Logs();
    for (const SlurmTaskRecord& record : records) {
        EXPECT_EQ(record.ExitCode(), kTaskNoProgramFolder);
        const std::string message = ReadAll(SlurmTaskOutputPath(work_.string(), record.Task));
        EXPECT_NE(message.find("the node " + SuiteSlurm::Cluster().NodeName() +
                               " cannot see the program folder " + programs_.string()),
                  std::string::npos)
            << message;
    }
}

TEST_F(SlurmCluster, CancelReachesTheTaskAsSigterm) {
    // The stand-in writes a mark when the SIGTERM of the cancel arrives, and ends then.
    WriteStandIn("trap 'echo stopped > \"$2/stopped-$3\"; exit 255' TERM\n"
                 "echo started > \"$2/started-$3\"\n"
                 "while :; do sleep 0.1; done\n");
    // The cancel is sent only after the started mark appears, because the trap is installed before
    // that mark is written. A cancel sent earlier could kill the task before the trap exists.
    const std::string job = Submit(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(work_ / "started-0") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(fs::exists(work_ / "started-0")) << SuiteSlurm::Cluster().Logs();
    client_.Cancel(job, false);
    const std::vector<SlurmTaskRecord> records = WaitForEnd(job, 1, 60);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].EndedBySlurm());
    // rfind at position 0 is a prefix test: the ending must start with the cancelled wording,
    // whatever state details follow it.
    EXPECT_EQ(records[0].SlurmEnding().rfind("Slurm: cancelled (CANCELLED", 0), 0u)
        << records[0].SlurmEnding();
    // The mark shows the signal reached the task's own process, not just that the controller
    // recorded the cancel.
    EXPECT_EQ(ReadAll(work_ / "stopped-0"), "stopped\n");
}

TEST_F(SlurmCluster, ASubmissionSlurmRefusesSaysWhy) {
    WriteStandIn("exit 0\n");
    try {
        // The unknown partition goes in as an extra sbatch argument. Submit must throw a
        // SlurmError carrying sbatch's own message, and reaching FAIL means it returned a job
        // instead.
        Submit(1, {"--partition=no-such-partition"});
        FAIL() << "sbatch accepted an unknown partition";
    } catch (const SlurmError& error) {
        EXPECT_NE(std::string(error.what()).find("sbatch: "), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("partition"), std::string::npos) << error.what();
    }
}


