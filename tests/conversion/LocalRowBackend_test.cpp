#include "conversion/LocalRowBackend.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "conversion/SysFunc.h"
#include "fakes/FakeEncoders.h"
#include "fakes/ManualScheduler.h"
#include "fakes/MemoryFileSystem.h"
#include "storage/AppFunc.h"
#include "storage/PathNaming.h"

namespace {

class LastEnding : public IRowReports {
public:
    void RowRunning(std::size_t) override {}
    void RowPlaced(std::size_t, const TRowPlacement&) override {}
    void RowOutput(std::size_t, const std::string&) override {}
    void RowEnded(std::size_t, const TRowEnding& ending) override { last = ending; }
    std::optional<TRowEnding> last;
};

// A backend over fake encoders with one row started.
struct OneRow {
    OneRow() {
        fs.AddFolder("/prog");
        rows[0].Row.CommandLine = "/prog/favc -y -i \"/videos/clip.avi\" \"/out/clip.mp4\"";
        backend.Start({0}, rows, reports);
    }
    MemoryFileSystem fs;
    TAppFunc appFunc{"/prog/", fs};
    FakeProcessTable table;
    FakeEncoderRunner runner{table};
    TSysFunc sys{table};
    ManualScheduler scheduler;
    TEncoderStopper stopper{sys, appFunc, scheduler, NativeNaming()};
    TLocalRowBackend backend{runner, stopper, "/prog/ravc", {}};
    std::vector<TRowResult> rows = std::vector<TRowResult>(1);
    LastEnding reports;
};

// After the batch's stop, a row is stopped when its encoder was (favc ends a stopped output
// with 255, a killed one has no exit code); an encoder that had ended by itself before the stop
// reached it wrote its whole output, which is judged as any other (it was kept as a partial
// output, named as one).
TEST(LocalRowBackend, AfterTheStopARowIsStoppedOnlyWhenItsEncoderWas) {
    const struct {
        int exitCode;
        bool stopped;
    } cases[] = {{0, false}, {255, true}, {IEncoderRun::kNoExitCode, true}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        OneRow rig;
        rig.runner.exitCode = c.exitCode;
        rig.runner.EndLatest();
        rig.backend.Stop();
        rig.backend.Poll(rig.reports);
        ASSERT_TRUE(rig.reports.last.has_value());
        EXPECT_EQ(rig.reports.last->Stopped, c.stopped);
        EXPECT_EQ(rig.reports.last->ExitCode, c.exitCode);
    }
}

// An encoder that has ended may have said its last words (its failure, what its source lost)
// just before: the row ends only once they have reached the batch, which judges it by them.
TEST(LocalRowBackend, ARowEndsOnlyOnceItsEncodersLastOutputHasComeIn) {
    OneRow rig;
    rig.runner.exitCode = 1;
    rig.runner.EndLatest();
    rig.runner.delivered = false;
    rig.backend.Poll(rig.reports);
    EXPECT_FALSE(rig.reports.last.has_value()) << "ended before its last output came in";
    rig.runner.delivered = true;
    rig.backend.Poll(rig.reports);
    ASSERT_TRUE(rig.reports.last.has_value());
    EXPECT_EQ(rig.reports.last->ExitCode, 1);
}

}  // namespace
