// Slurm's commands as the batch runs them, played by stand-ins on PATH: what each answer means,
// a submission whose answer never came, a query given up on for an interrupt.
#include "cli/slurm/SlurmClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class SlurmClient : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/slurm-client-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        const char* path = std::getenv("PATH");
        // An unset PATH counts as empty, and the new PATH is then the folder followed by an empty
        // entry.
        oldPath_ = path ? path : "";
        ::setenv("PATH", (root_.string() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", oldPath_.c_str(), 1);
        fs::remove_all(root_);
    }

    // A stand-in for `name` that runs `body` with sh, its arguments written to <name>.args.
    void StandIn(const std::string& name, const std::string& body) {
        const fs::path file = root_ / name;
        // Each run appends its arguments as one line, so `Arguments` shows every call in order. A
        // command never run has no file and reads as an empty string.
        std::ofstream(file) << "#!/bin/sh\necho \"$@\" >> '" << (root_ / (name + ".args")).string()
                            << "'\n" << body;
        // This gives the owner read, write and execute, so the script can run through its shebang.
        fs::permissions(file, fs::perms::owner_all);
    }
    std::string Arguments(const std::string& name) const {
        std::ifstream in(root_ / (name + ".args"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path root_;
    std::string oldPath_;
};

}  // namespace

TEST_F(SlurmClient, ASubmissionGivesTheArraysJobIdOrSlurmsWords) {
    CommandSlurmClient client;
    StandIn("sbatch", "echo '4242;cluster'\n");
    // `--parsable` makes sbatch print "id;cluster". Only the part before the semicolon is taken as
    // the job id.
    EXPECT_EQ(client.Submit("/w/batch.sh", "kestrava-batch-x"), "4242");
    EXPECT_EQ(Arguments("sbatch"), "--parsable /w/batch.sh\n");

    StandIn("sbatch", "echo 'sbatch: error: Batch job submission failed: Invalid partition name specified' >&2; exit 1\n");
    try {
        client.Submit("/w/batch.sh", "kestrava-batch-x");
        FAIL() << "a refusal was taken for a job id";
    } catch (const SlurmError& error) {
        // Slurm's words come back prefixed with the command's name.
        EXPECT_STREQ(error.what(), "sbatch: sbatch: error: Batch job submission failed: Invalid partition name specified");
    }
    EXPECT_EQ(Arguments("scancel"), "") << "a plain refusal leaves nothing to cancel";
}

// An sbatch that ended without its answer may have handed the array to the controller all the
// same: whatever carries the batch's name is cancelled.
TEST_F(SlurmClient, ASubmissionWithoutAnAnswerHasWhateverTookItsNameCancelled) {
    CommandSlurmClient client;
    StandIn("sbatch", "kill -9 $$\n");
    StandIn("scancel", "exit 0\n");
    try {
        client.Submit("/w/batch.sh", "kestrava-batch-20240501-101010-77-abc123");
        FAIL() << "an sbatch that died was taken for a submission";
    } catch (const SlurmError& error) {
        const std::string words = error.what();
        EXPECT_NE(words.find("sbatch: ended by a signal"), std::string::npos) << words;
        EXPECT_NE(words.find("the job named kestrava-batch-20240501-101010-77-abc123) was cancelled"),
                  std::string::npos) << words;
    }
    // The cancel goes by the batch's job name, because no job id ever came back.
    EXPECT_EQ(Arguments("scancel"), "--name=kestrava-batch-20240501-101010-77-abc123\n");
}

TEST_F(SlurmClient, AQueryTellsAnUnreachableControllerFromAForgottenArray) {
    CommandSlurmClient client;
    StandIn("squeue", "echo '0|4243|RUNNING|None|n1|0|'\n");
    ASSERT_EQ(client.Tasks("4242").size(), 1u);
    EXPECT_NE(Arguments("squeue").find("--jobs=4242"), std::string::npos);

    StandIn("squeue", "echo 'slurm_load_jobs error: Invalid job id specified' >&2; exit 1\n");
    // An invalid job id means the array has been forgotten: the query returns no tasks rather than
    // throwing.
    EXPECT_TRUE(client.Tasks("4242").empty());

    StandIn("squeue", "echo 'slurm_load_jobs error: Unable to contact slurm controller (connect failure)' >&2; exit 1\n");
    try {
        client.Tasks("4242");
        FAIL() << "a failed query was taken for an answer";
    } catch (const SlurmInterrupted&) {
        FAIL() << "no interrupt came";
    } catch (const SlurmError& error) {
        EXPECT_STREQ(error.what(), "squeue: slurm_load_jobs error: Unable to contact slurm controller (connect failure)");
    }
}

TEST_F(SlurmClient, AQueryIsGivenUpOnWhenAnInterruptComes) {
    const auto start = std::chrono::steady_clock::now();
    // The predicate turns true after 200 milliseconds and is the client's sign of an interrupt.
    // The 30-second squeue must be given up on, and the 5-second bound checks that the client does
    // not wait for it.
    CommandSlurmClient client([start] {
        return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200);
    });
    StandIn("squeue", "sleep 30\n");
    EXPECT_THROW(client.Tasks("4242"), SlurmInterrupted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}
