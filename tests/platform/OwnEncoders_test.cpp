// Two programs converting at the same time beside an encoder the user started: each program
// waits for and stops only the encoders it started itself. Real runners, process tables and
// processes; the encoders are the tests' helper acting as favc, which copies its input to its
// output in pieces, so that an output is whole exactly when its encoder was not stopped.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "conversion/BatchConversion.h"
#include "fakes/ConversionRig.h"
#include "platform/RealBatchRig.h"
#include "platform/RealTimeLoop.h"
#include "platform/TestBatch.h"
#include "platform/TestChild.h"
#include "platform/TestFolder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One program: its own program folder with favc and ravc, its runner, tables, stopper and
// batch, wired as the program wires them; all programs share one loop.
struct ProgramInstance {
    ProgramInstance(const TestFolder& root, const std::string& name,
                    std::shared_ptr<RealTimeLoop> loop)
        : folder(root.MakeFolder(name)),
          output((root.Path() / (name + " out")).string()),
          rig(folder.string() + "/", NativeNaming(), DefaultFileSystem(), output),
          parts(loop, folder.string(), NativeNaming(), rig, kQuickRunner, kQuickBatch),
          boxes(parts.boxes),
          batch(parts.wiring.batch) {
        root.CopyHelper(name + "/favc");
        root.CopyHelper(name + "/ravc");
    }
    std::string Output(const std::string& base) const { return output + "/" + base + ".mp4"; }
    // Whether an encoder of this program's runner is running.
    bool EncoderRunning() { return TSysFunc(parts.wiring.encoders.table).GetProcessIdByName("favc") != 0; }
    std::string Log() const { return TempRead(rig.lib.AppPath + "log.txt"); }
    static std::string TempRead(const std::string& path) {
        return DefaultFileSystem().ReadFile(path).value_or("");
    }

    fs::path folder;
    std::string output;
    ConversionRig rig;
    RecordedRealBatch parts;
    RecordingMessageBoxes& boxes;
    TBatchConversion& batch;
};

TEST(PlatformOwnEncoders, StopInOneProgramLeavesTheOtherProgramsAndTheUsersEncodersAlone) {
    TestFolder root("kestrava two programs");
    auto loop = std::make_shared<RealTimeLoop>();
    loop->Divisor = 10;  // the batch's waits at a tenth of their length

    // The user's own favc, started by hand and running longer than both batches.
    const fs::path usersFavc = root.CopyHelper("user bin/favc");
    TestChild user(usersFavc.string(), {"sleep", "60000"});
    ASSERT_TRUE(user.WaitForOutput("ready", 3s));

    std::string bytes;
    for (int i = 0; bytes.size() < 100000; ++i) bytes += "piece " + std::to_string(i) + "\n";
    ProgramInstance a(root, "Program A", loop), b(root, "Program B", loop);
    for (ProgramInstance* program : {&a, &b}) {
        for (const std::string base : {"first", "second"}) {
            const fs::path source = root.WriteFile(program->folder.filename().string() + " clips/" +
                                                       base + ".avi",
                                                   bytes);
            program->rig.list.Add({kChecked, source.string(), "1 MB", "00:00:01", "00:00:00",
                                   "00:00:01", "00:00:01"});
        }
        program->batch.btnConvertClick();
    }

    // Both first encoders run: Stop in A.
    ASSERT_TRUE(loop->RunUntil([&] { return a.EncoderRunning() && b.EncoderRunning(); }, 10s));
    a.boxes.Answers = {IMessageBoxes::kYes};
    a.batch.btnStop1Click();

    // Neither waits for the user's favc or for the other's encoders.
    ASSERT_TRUE(loop->RunUntil([&] { return !a.batch.Running() && !b.batch.Running(); }, 20s));

    EXPECT_EQ(b.batch.ConvertedCount(), 2);
    EXPECT_TRUE(b.batch.FailedRows().empty());
    for (const std::string base : {"first", "second"})
        EXPECT_EQ(ProgramInstance::TempRead(b.Output(base)), bytes) << base << " of B is not whole";
    EXPECT_TRUE(b.boxes.Shown.empty());

    EXPECT_EQ(a.batch.ConvertedCount(), 1);
    EXPECT_LT(ProgramInstance::TempRead(a.Output("first")).size(), bytes.size());
    EXPECT_FALSE(fs::exists(a.Output("second")));
    EXPECT_EQ(a.Log().find("Terminate process error."), std::string::npos) << a.Log();

    // The user's favc is still running.
    EXPECT_FALSE(user.WaitForExit(0ms).has_value());
    EXPECT_NE(user.State(), 'Z');
}

}  // namespace
