// Output names: two batches, or a batch and the window's batch, writing into one folder never
// choose the same name; "--if-exists"; a stopped row's partial output.
#include <signal.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

#include "cli/CliTestSupport.h"
#include "fakes/ConversionRig.h"
#include "media/TimeCode.h"
#include "platform/RealBatchRig.h"
#include "platform/RealTimeLoop.h"

using namespace cli_test;

namespace {

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The outputs a report names, each with the seconds its source lasts.
std::map<std::string, double> OutputsOf(const nlohmann::json& report, const std::map<std::string, double>& lengths) {
    std::map<std::string, double> outputs;
    for (const nlohmann::json& row : report["rows"]) {
        EXPECT_EQ(row["result"], "converted") << row.dump();
        const std::string source = row["source"];
        outputs[row["output"].get<std::string>()] = lengths.at(source);
    }
    return outputs;
}

class BatchNames : public ::testing::Test {
protected:
    // a/clip.mp4 of 2 s and b/clip.mp4 of 3 s in `name`.
    std::vector<std::string> SameNamedSources(const std::string& name) {
        const fs::path a = CopyClip(Clip("clip.mp4", 2), folder.Folder(name + "/a") / "clip.mp4");
        const fs::path b = CopyClip(Clip("clip.mp4", 3), folder.Folder(name + "/b") / "clip.mp4");
        lengths[a.string()] = 2;
        lengths[b.string()] = 3;
        return {a.string(), b.string()};
    }
    // Every output holds its own source's conversion: it lasts what its source lasts.
    void ExpectEachOutputHoldsItsSource(const std::map<std::string, double>& outputs) {
        for (const auto& [output, seconds] : outputs)
            EXPECT_NEAR(ProbeSeconds(output), seconds, 0.2) << output;
    }

    ProgramFolder folder;
    std::map<std::string, double> lengths;
};

TEST_F(BatchNames, TwoBatchesStartedTogetherIntoOneFolderWriteFilesOfTheirOwn) {
    const fs::path out = folder.Folder("out");
    std::vector<std::unique_ptr<StartedRun>> runs;
    for (const char* batch : {"one", "two"}) {
        std::vector<std::string> arguments{"--jobs", "2", "--quiet", "--out", out.string(), "--report",
                                           (folder.Folder(batch) / "report.json").string()};
        for (const std::string& source : SameNamedSources(batch)) arguments.push_back(source);
        runs.push_back(std::make_unique<StartedRun>(folder.Batch(), arguments));
    }
    std::map<std::string, double> outputs;
    for (size_t i = 0; i < runs.size(); ++i) {
        RunResult result;
        ASSERT_TRUE(runs[i]->Wait(60, result));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const auto mine = OutputsOf(ReadJson(folder.Folder(i == 0 ? "one" : "two") / "report.json"), lengths);
        outputs.insert(mine.begin(), mine.end());
    }
    EXPECT_EQ(outputs.size(), 4u);  // four rows, four files
    ExpectEachOutputHoldsItsSource(outputs);
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(out)) names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"clip.mp4", "clip_1.mp4", "clip_2.mp4", "clip_3.mp4"}));
}

// The window has built its row (its output named) and waits before its encoder starts; a
// batch run meanwhile into the same folder takes another name.
TEST_F(BatchNames, ABatchBesideTheWindowsBatchTakesANameOfItsOwn) {
    const fs::path out = folder.Folder("out");
    const std::vector<std::string> sources = SameNamedSources("in");
    ConversionRig rig(folder.AppPath(), NativeNaming(), DefaultFileSystem(), out.string());
    const std::string duration = "00:00:02";
    rig.list.AddFile(sources[0], duration, "00:00:00", duration);
    auto loop = std::make_shared<RealTimeLoop>();
    RecordedRealBatch window(loop, folder.Path().string(), NativeNaming(), rig, {}, TBatchTimings{200, 300, 20});
    window.wiring.batch.btnConvertClick();
    const std::string windowOutput = window.wiring.batch.Row().OutputFile;
    EXPECT_EQ(windowOutput, (out / "clip.mp4").string());

    const fs::path report = folder.Folder("cli") / "report.json";
    const RunResult run = RunProgram(folder.Batch(), {"--quiet", "--out", out.string(), "--report",
                                                     report.string(), sources[1]});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(loop->RunUntil([&] { return !window.wiring.batch.Running(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(window.wiring.batch.FailedRows().empty());

    std::map<std::string, double> outputs = OutputsOf(ReadJson(report), lengths);
    outputs[windowOutput] = 2;
    EXPECT_EQ(outputs.size(), 2u);
    ExpectEachOutputHoldsItsSource(outputs);
}

TEST_F(BatchNames, IfExistsSkipsReplacesOrNumbersAnExistingOutput) {
    const fs::path source = CopyClip(Clip("clip.mp4", 2), folder.Folder("in") / "clip.mp4");
    const fs::path out = folder.Folder("out");
    const fs::path existing = out / "clip.mp4";
    const std::string old = "not a conversion, and kept";
    struct Case {
        const char* choice;
        const char* result;
        std::string output;  // in out/
        bool oldKept;
    } cases[] = {
        {"number", "converted", "clip_1.mp4", true},
        {"skip", "skipped", "clip.mp4", true},
        {"replace", "converted", "clip.mp4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        fs::remove_all(out);
        fs::create_directories(out);
        std::ofstream(existing) << old;
        const fs::path report = folder.Folder("reports") / (std::string(c.choice) + ".json");
        const RunResult run = RunProgram(folder.Batch(), {"--if-exists", c.choice, "--out", out.string(),
                                                         "--report", report.string(), source.string()});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const nlohmann::json row = ReadJson(report)["rows"][0];
        EXPECT_EQ(row["result"], c.result);
        EXPECT_EQ(row["output"], (out / c.output).string());
        EXPECT_EQ(Bytes(existing) == old, c.oldKept);
        if (std::string(c.result) == "converted") {
            EXPECT_NEAR(ProbeSeconds(out / c.output), 2, 0.2);
        }
        if (std::string(c.choice) == "skip") {
            EXPECT_EQ(row["reason"], "the output exists");
            EXPECT_NE(run.err.find("[1/1] skipped clip.mp4: its output clip.mp4 exists"), std::string::npos) << run.err;
            bool logged = false;
            for (const std::string& line : folder.LogMessages())
                logged = logged || line == "Convert skipped: " + source.string() + " -> " + existing.string() + " exists";
            EXPECT_TRUE(logged);
        }
        size_t files = 0;
        for (auto it = fs::directory_iterator(out); it != fs::directory_iterator(); ++it) ++files;
        EXPECT_EQ(files, std::string(c.choice) == "number" ? 2u : 1u);  // nothing left beside them
    }
    const RunResult refused = RunProgram(folder.Batch(), {"--if-exists", "overwrite", source.string()});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("--if-exists: 'overwrite' is not offered; the values are: number, skip, replace"),
              std::string::npos) << refused.err;
}

// A replacement that fails its row leaves the old output byte for byte as it was.
TEST_F(BatchNames, AFailedReplacementLeavesTheOldOutputAsItWas) {
    const fs::path silent = folder.Folder("in") / "silent.mp4";
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=2 '" +
                           silent.string() + "'").c_str()), 0);
    const fs::path out = folder.Folder("out");
    const fs::path old = CopyClip(Clip("old.mp3", 1), out / "silent.mp3");
    const std::string bytes = Bytes(old);
    const RunResult run = RunProgram(folder.Batch(), {"--type", "mp3", "--if-exists", "replace", "--quiet",
                                                     "--out", out.string(), silent.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Bytes(old), bytes);
    size_t files = 0;
    for (auto it = fs::directory_iterator(out); it != fs::directory_iterator(); ++it) ++files;
    EXPECT_EQ(files, 1u);
}

// Stopped while replacing: the old output stays as it was, and the new one's part is kept
// beside it under its partial name.
TEST_F(BatchNames, AStoppedReplacementKeepsTheOldOutputAndThePartBesideIt) {
    // Long enough that the stop, sent at the first progress line, lands while it converts.
    const fs::path source = CopyClip(Clip("long.avi", 120, "640x480"), folder.Folder("in") / "first.avi");
    const fs::path out = folder.Folder("out");
    const fs::path old = CopyClip(Clip("old.mp4", 1), out / "first.mp4");
    const std::string bytes = Bytes(old);
    const fs::path report = out / "report.json";
    StartedRun run(folder.Batch(), {"--if-exists", "replace", "--json", "--out", out.string(), "--report",
                                    report.string(), source.string()});
    ASSERT_TRUE(WaitForOutputWritten(run, 30)) << run.Err();
    ASSERT_EQ(::kill(run.Pid(), SIGINT), 0);
    RunResult result;
    ASSERT_TRUE(run.Wait(20, result));
    EXPECT_EQ(result.exitCode, 130) << result.err;
    EXPECT_EQ(Bytes(old), bytes);
    const nlohmann::json row = ReadJson(report)["rows"][0];
    EXPECT_EQ(row["result"], "stopped");
    EXPECT_EQ(row["output"], (out / "first.partial.mp4").string());
    const double seconds = ProbeSeconds(out / "first.partial.mp4");
    EXPECT_GT(seconds, 0);
    EXPECT_LT(seconds, 120);
    EXPECT_FALSE(fs::exists(out / ".first.replacing.mp4"));
}

}  // namespace
