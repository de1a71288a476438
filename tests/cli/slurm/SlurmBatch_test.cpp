// The batch command through a real one-node Slurm that the test starts and stops: the same
// command lines, names, log lines, checks and report as a local batch of the same rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <thread>

#include "cli/CliTestSupport.h"
#include "PrivateSlurm.h"
#include "platform/CapturedRun.h"

using namespace cli_test;

namespace {

class SlurmBatch : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SuiteSlurm::Start(); }
    void SetUp() override { ASSERT_TRUE(SuiteSlurm::Failure().empty()) << SuiteSlurm::Failure(); }

    // The report's rows with the output folder's path taken out, so that a local batch into one
    // folder and a Slurm batch into another compare.
    static std::vector<std::vector<std::string>> Comparable(const nlohmann::json& rows,
                                                            const fs::path& out) {
        std::vector<std::vector<std::string>> all;
        for (const nlohmann::json& row : rows) {
            std::vector<std::string> fields;
            for (const char* key : {"source", "output", "command", "check", "result", "exit_code"}) {
                std::string text = row[key].is_string() ? row[key].get<std::string>() : row[key].dump();
                for (std::size_t at; (at = text.find(out.string())) != std::string::npos;)
                    text.replace(at, out.string().size(), "<out>");
                fields.push_back(text);
            }
            all.push_back(fields);
        }
        return all;
    }

    static std::vector<std::string> LogWithout(const std::vector<std::string>& lines,
                                               const fs::path& out) {
        std::vector<std::string> kept;
        for (std::string line : lines) {
            for (std::size_t at; (at = line.find(out.string())) != std::string::npos;)
                line.replace(at, out.string().size(), "<out>");
            kept.push_back(line);
        }
        return kept;
    }

    ProgramFolder folder;
};


}  // namespace

TEST_F(SlurmBatch, FourRowsConvertAsALocalBatchOfTheSameRowsDoes) {
    // Two sources named alike in two folders and two of another type: names decided before
    // the array is submitted stay unique.
    const std::vector<fs::path> sources = {
        CopyClip(Clip("clip.mp4"), folder.Folder("in/a") / "clip.mp4"),
        CopyClip(Clip("clip.mp4"), folder.Folder("in/b") / "clip.mp4"),
        CopyClip(Clip("clip.avi"), folder.Folder("in") / "clip.avi"),
        CopyClip(Clip("clip.avi"), folder.Folder("in") / "other name.avi"),
    };
    for (const char* type : {"mp4", "mp3"}) {
        SCOPED_TRACE(type);
        std::vector<std::string> local = {"--type", type, "--jobs", "2", "--quiet"};
        std::vector<std::string> cluster = local;
        const fs::path localOut = folder.Folder(std::string("local-") + type);
        const fs::path clusterOut = folder.Folder(std::string("slurm-") + type);
        local.insert(local.end(), {"--out", localOut.string(), "--report", (localOut / "r.json").string()});
        cluster.insert(cluster.end(), {"--slurm", "--out", clusterOut.string(), "--report",
                                       (clusterOut / "r.json").string()});
        for (const fs::path& source : sources) {
            local.push_back(source.string());
            cluster.push_back(source.string());
        }
        fs::remove(folder.Path() / "log.txt");
        const RunResult localRun = RunProgram(folder.Batch(), local);
        ASSERT_EQ(localRun.exitCode, 0) << localRun.err;
        const std::vector<std::string> localLog = folder.LogMessages();
        fs::remove(folder.Path() / "log.txt");
        const RunResult clusterRun = RunProgram(folder.Batch(), cluster);
        ASSERT_EQ(clusterRun.exitCode, 0) << clusterRun.err << SuiteSlurm::Cluster().Logs();

        const nlohmann::json localReport = ReadJson(localOut / "r.json");
        const nlohmann::json clusterReport = ReadJson(clusterOut / "r.json");
        EXPECT_EQ(Comparable(clusterReport["rows"], clusterOut),
                  Comparable(localReport["rows"], localOut));
        EXPECT_EQ(LogWithout(folder.LogMessages(), clusterOut), LogWithout(localLog, localOut));
        for (const nlohmann::json& row : clusterReport["rows"]) {
            EXPECT_EQ(row["node"], SuiteSlurm::Cluster().NodeName());
            EXPECT_FALSE(row["job"].get<std::string>().empty());
            EXPECT_GE(row["task"].get<int>(), 0);
            EXPECT_GT(ProbeSeconds(row["output"].get<std::string>()), 1.5);
        }
        // Everything converted: the working folder is gone.
        for (const auto& entry : fs::directory_iterator(clusterOut))
            EXPECT_EQ(entry.path().filename().string().rfind(".kestrava-batch-", 0), std::string::npos);
    }
}

TEST_F(SlurmBatch, ADamagedSourceFailsWithItsReasonWhileTheRestConvert) {
    const fs::path good = CopyClip(Clip("clip.mp4"), folder.Folder("in") / "good.mp4");
    // A clip whose index stands first and whose media data is cut short: it probes as whole,
    // but its conversion cannot give the length it claims.
    const fs::path damaged = folder.Folder("in") / "damaged.mp4";
    {
        const std::string made = "ffmpeg -v error -y -i '" + Clip("clip.mp4", 4).string() +
                                 "' -c copy -movflags +faststart '" + damaged.string() + "'";
        ASSERT_EQ(std::system(made.c_str()), 0);
        fs::resize_file(damaged, fs::file_size(damaged) / 3);
    }
    // To one of the newer types, which the four rows above leave out.
    const fs::path out = folder.Folder("out");
    const RunResult run = RunProgram(folder.Batch(), {"--slurm", "--quiet", "--type", "h264", "--out", out.string(),
                                                "--report", (out / "r.json").string(),
                                                good.string(), damaged.string()});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const nlohmann::json rows = ReadJson(out / "r.json")["rows"];
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["result"], "converted");
    EXPECT_EQ(fs::path(rows[0]["output"].get<std::string>()).filename(), "good.mp4");
    EXPECT_NE(rows[0]["command"].get<std::string>().find(" -vcodec libx264 "), std::string::npos) << rows[0];
    EXPECT_GT(ProbeSeconds(rows[0]["output"].get<std::string>()), 1.5);
    EXPECT_EQ(rows[1]["result"], "failed");
    EXPECT_FALSE(rows[1]["reason"].get<std::string>().empty());
}

TEST_F(SlurmBatch, ACancelInTheMiddleLeavesPlayableOutputsAndStoppedRows) {
    std::vector<std::string> arguments = {"--slurm", "--jobs", "1", "--json", "--out",
                                          folder.Folder("out").string(), "--report",
                                          (folder.Folder("out") / "r.json").string()};
    // Two hours of a tiny picture at one frame a second: quick to make, several seconds to
    // convert (half an hour could be whole before the cancel reached its task).
    const fs::path source = folder.Folder("in") / "long0.mp4";
    const std::string made = "ffmpeg -v error -y -f lavfi -i color=c=gray:s=16x16:r=1 -t 7200 "
                             "-c:v mpeg4 '" + source.string() + "'";
    ASSERT_EQ(std::system(made.c_str()), 0);
    for (int i = 0; i < 3; ++i) {
        const fs::path copy = folder.Folder("in") / ("long" + std::to_string(i) + ".mp4");
        if (i > 0) fs::copy_file(source, copy);
        arguments.push_back(copy.string());
    }
    StartedRun started(folder.Batch(), arguments);
    // Wait until the first row's encoder has written a second or two.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (started.Out().find("\"progress\"") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_NE(started.Out().find("\"progress\""), std::string::npos) << started.Err() << SuiteSlurm::Cluster().Logs();
    ::kill(started.Pid(), SIGINT);
    RunResult run;
    ASSERT_TRUE(started.Wait(60, run));
    EXPECT_EQ(run.exitCode, 130) << run.err;
    const nlohmann::json rows = ReadJson(folder.Folder("out") / "r.json")["rows"];
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["result"], "stopped") << rows;
    EXPECT_GT(ProbeSeconds(rows[0]["output"].get<std::string>()), 0.5);
    for (int i = 1; i < 3; ++i) EXPECT_EQ(rows[i]["result"], "skipped") << rows[i];
}

TEST_F(SlurmBatch, DryRunPrintsTheScriptAndSubmitsNothing) {
    const fs::path clip = CopyClip(Clip("clip.mp4"), folder.Folder("in") / "it's a clip.mp4");
    const RunResult run = RunProgram(folder.Batch(), {"--slurm", "--dry-run", "--jobs", "3", "--partition",
                                                "kestrava", "--out", folder.Folder("out").string(),
                                                clip.string(),
                                                CopyClip(Clip("clip.mp4"), folder.Folder("in") / "-dash.mp4").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("#!/bin/sh\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("#SBATCH --array=0-1%3\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("#SBATCH --partition=kestrava\n"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(folder.Folder("out")));
}

TEST_F(SlurmBatch, AnOutputFolderItCannotWriteToIsSaidBeforeAnythingIsSubmitted) {
    // Not even root may make a folder in /proc.
    const fs::path clip = CopyClip(Clip("clip.mp4"), folder.Folder("in") / "clip.mp4");
    const std::string before = RunCaptured({"squeue", "--noheader", "--states=all"}).Output;
    const RunResult run = RunProgram(folder.Batch(), {"--slurm", "--out", "/proc", clip.string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("the output folder must be writable"), std::string::npos) << run.err;
    EXPECT_EQ(RunCaptured({"squeue", "--noheader", "--states=all"}).Output, before);
}
