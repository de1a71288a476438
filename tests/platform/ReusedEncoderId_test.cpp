// A batch's last encoder has ended; the kernel gives its process id to a stranger: a favc that
// leads a session of its own, as another program's encoder or a terminal's shell would. The
// next batches neither wait for it nor stop it. The reuse is forced inside a private pid
// namespace (which only root may make): the test runs itself again there, as its pid 1.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "conversion/BatchConversion.h"
#include "fakes/ConversionRig.h"
#include "platform/RealBatchRig.h"
#include "platform/RealTimeLoop.h"
#include "platform/TestBatch.h"
#include "platform/TestChild.h"
#include "platform/TestFolder.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kUnshare = "/usr/bin/unshare";

// Runs this test again as the first process of a new pid namespace with its own /proc; the
// wait status, or nothing when it cannot be started.
std::optional<int> RunInPrivatePidNamespace(const std::string& testName) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> arguments = {kUnshare, "--pid", "--fork", "--mount-proc", self,
                                          "--gtest_filter=" + testName};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    if (::posix_spawn(&child, kUnshare, nullptr, nullptr, argv.data(), environ) != 0)
        return std::nullopt;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    return status;
}

// The next process made in this pid namespace gets `pid`, unless another is made first.
bool NextPidWillBe(pid_t pid) {
    std::ofstream last("/proc/sys/kernel/ns_last_pid");
    last << (pid - 1);
    last.close();
    return static_cast<bool>(last);
}

TEST(PlatformReusedEncoderId, ABatchNeitherWaitsForNorStopsAStrangerGivenItsLastEncodersId) {
    if (::getpid() != 1) {
        if (::geteuid() != 0 || !fs::exists(kUnshare))
            GTEST_SKIP() << "making a pid namespace needs root and " << kUnshare;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto status =
            RunInPrivatePidNamespace(std::string(info->test_suite_name()) + "." + info->name());
        ASSERT_TRUE(status.has_value()) << "cannot start " << kUnshare;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << "the test failed in its pid namespace (see its output above)";
        return;
    }

    TestFolder root("kestrava reused id");
    auto loop = std::make_shared<RealTimeLoop>();
    loop->Divisor = 10;
    const fs::path folder = root.MakeFolder("Program");
    root.CopyHelper("Program/favc");
    root.CopyHelper("Program/ravc");
    const std::string output = (root.Path() / "out").string();
    ConversionRig rig(folder.string() + "/", NativeNaming(), DefaultFileSystem(), output);
    RecordedRealBatch parts(loop, folder.string(), NativeNaming(), rig, kQuickRunner, kQuickBatch);
    TBatchConversion& batch = parts.wiring.batch;
    TSysFunc own(parts.wiring.encoders.table);

    const std::string bytes(20000, 'x');
    const auto addRow = [&](const std::string& base) {
        for (auto& row : rig.list.rows) row.cells[colCheckStatus] = kUnchecked;
        const fs::path source = root.WriteFile("clips/" + base + ".avi", bytes);
        rig.list.Add({kChecked, source.string(), "1 MB", "00:00:01", "00:00:00", "00:00:01",
                      "00:00:01"});
    };

    // The first batch; the id of its encoder is taken while it runs (and the table is not
    // looked at after that, as nothing looks at it in an idle program).
    addRow("first");
    batch.btnConvertClick();
    std::uint32_t last = 0;
    ASSERT_TRUE(loop->RunUntil([&] { return (last = own.GetProcessIdByName("favc")) != 0; }, 20s));
    ASSERT_TRUE(loop->RunUntil([&] { return !batch.Running(); }, 20s));
    ASSERT_NE(last, 0u);
    ASSERT_EQ(batch.ConvertedCount(), 1);

    // Nothing looks at the processes while the program is idle; the id goes to a stranger.
    const fs::path strangersFavc = root.CopyHelper("elsewhere/favc");
    ASSERT_TRUE(NextPidWillBe(static_cast<pid_t>(last)));
    TestChild stranger(strangersFavc.string(), {"sleep", "60000"}, true);
    ASSERT_EQ(static_cast<std::uint32_t>(stranger.Pid()), last) << "the id was not reused";
    ASSERT_TRUE(stranger.WaitForOutput("ready", 5s));
    ASSERT_EQ(::getsid(stranger.Pid()), stranger.Pid());
    const auto strangerAlive = [&] {
        return !stranger.WaitForExit(0ms).has_value() && stranger.State() != 'Z';
    };

    // A batch that runs to its end does not wait for the stranger.
    addRow("second");
    batch.btnConvertClick();
    const bool ended = loop->RunUntil([&] { return !batch.Running(); }, 10s);
    EXPECT_TRUE(ended) << "the batch waits for the stranger";
    if (!ended) {
        parts.boxes.Answers = {IMessageBoxes::kYes};
        batch.btnStop1Click();
        loop->RunUntil([&] { return !batch.Running(); }, 20s);
    }
    EXPECT_TRUE(strangerAlive()) << "the batch stopped the stranger";
    EXPECT_TRUE(batch.FailedRows().empty());

    // Stop during a batch ends its own encoder only.
    addRow("third");
    batch.btnConvertClick();
    std::uint32_t third = 0;
    ASSERT_TRUE(loop->RunUntil(
        [&] {
            third = own.GetProcessIdByName("favc");
            return third != 0 && third != last;
        },
        20s));
    parts.boxes.Answers = {IMessageBoxes::kYes};
    batch.btnStop1Click();
    ASSERT_TRUE(loop->RunUntil([&] { return !batch.Running(); }, 20s));
    EXPECT_TRUE(strangerAlive()) << "Stop ended the stranger";
    // A stopped output keeps what it got under its partial name (none when it was stopped before
    // it wrote anything); a whole one would keep its own.
    EXPECT_FALSE(fs::exists(output + "/third.mp4")) << "our encoder was not stopped";
    if (fs::exists(output + "/third.partial.mp4")) {
        EXPECT_LT(fs::file_size(output + "/third.partial.mp4"), bytes.size());
    }
    EXPECT_EQ(fs::file_size(output + "/second.mp4"), bytes.size());
}

}  // namespace
