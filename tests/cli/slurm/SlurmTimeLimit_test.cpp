// A real time limit on the private Slurm: minutes of one processor, so it runs only with the
// tests labelled slow (ctest -L slow). The mapping of the controller's TIMEOUT record is checked
// in the default run (SlurmBackend_test.cpp).
#include <gtest/gtest.h>

#include <cstdlib>

#include "PrivateSlurm.h"
#include "cli/CliTestSupport.h"

using namespace cli_test;

namespace {

class SlurmTimeLimit : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SuiteSlurm::Start(); }
    void SetUp() override { ASSERT_TRUE(SuiteSlurm::Failure().empty()) << SuiteSlurm::Failure(); }

    ProgramFolder folder;
};

}  // namespace

TEST_F(SlurmTimeLimit, ATaskPastItsTimeLimitFailsWithSlurmsReason) {
    // Three hours of 8 kHz sound stored as 8-bit samples: made in a moment, while its AAC takes
    // minutes, well past Slurm's one-minute limit (which Slurm enforces within half a minute).
    const fs::path source = folder.Folder("in") / "three hours.wav";
    const std::string made = "ffmpeg -v error -y -f lavfi -i anoisesrc=r=8000:a=0.1 -t 10800 "
                             "-c:a pcm_u8 '" + source.string() + "'";
    ASSERT_EQ(std::system(made.c_str()), 0);
    const fs::path out = folder.Folder("out");
    const RunResult run = RunProgram(folder.Batch(), {"--slurm", "--slurm-arg=--time=1", "--quiet",
                                                "--type", "m4a", "--channels", "2 channels, Stereo",
                                                "--sample-rate", "48000", "--out", out.string(), "--report",
                                                (out / "r.json").string(), source.string()});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const nlohmann::json rows = ReadJson(out / "r.json")["rows"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["result"], "failed");
    EXPECT_NE(rows[0]["reason"].get<std::string>().find("time limit"), std::string::npos) << rows[0];
}
