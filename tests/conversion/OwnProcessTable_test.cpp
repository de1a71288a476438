#include "conversion/OwnProcessTable.h"

#include <gtest/gtest.h>

#include <memory>

#include "conversion/EncoderStopper.h"
#include "conversion/SysFunc.h"
#include "fakes/FakeEncoders.h"
#include "fakes/FakeLogClock.h"
#include "fakes/ManualScheduler.h"
#include "fakes/MemoryFileSystem.h"
#include "storage/AppFunc.h"

namespace {

std::vector<std::uint32_t> Pids(const std::vector<IProcessTable::Entry>& entries) {
    std::vector<std::uint32_t> pids;
    for (const auto& entry : entries) pids.push_back(entry.Pid);
    return pids;
}

class OwnProcesses : public ::testing::Test {
protected:
    OwnProcesses() {
        fs.AddFolder("/prog");
        // Our run 100 with a helper it started (101) and one that made a group of its own
        // inside the session (102); another program's run 200; the user's favc 300 in the
        // desktop's session 1.
        Add(100, "favc", 100);
        Add(101, "favc", 100);
        Add(102, "ravc", 100);
        Add(200, "favc", 200);
        Add(300, "favc", 1);
        Add(301, "bash", 1);
        sessions->Started(100);
    }
    void Add(std::uint32_t pid, const std::string& name, std::uint32_t session) {
        all.processes.push_back({pid, name, "/x/" + name, session});
    }
    int Count(const std::string& message) {
        const std::string log = fs.ReadFile("/prog/log.txt").value_or("");
        int n = 0;
        for (size_t at = log.find("|" + message + "\r\n"); at != std::string::npos;
             at = log.find("|" + message + "\r\n", at + 1))
            ++n;
        return n;
    }

    MemoryFileSystem fs;
    FakeLogClock clock;
    TAppFunc appFunc{"/prog/", fs, clock};
    FakeProcessTable all;
    std::shared_ptr<TEncoderSessions> sessions = std::make_shared<TEncoderSessions>();
    TOwnProcessTable own{all, sessions};
    TSysFunc sys{own};
    ManualScheduler scheduler;
    TEncoderStopper stopper{sys, appFunc, scheduler, NativeNaming()};
};

TEST_F(OwnProcesses, ListsOnlyTheSessionsOfOurRuns) {
    EXPECT_EQ(Pids(own.Snapshot()), (std::vector<std::uint32_t>{100, 101, 102}));
    EXPECT_EQ(sys.GetProcessIdByName("favc"), 101u);
    sessions->Started(200);
    EXPECT_EQ(Pids(own.Snapshot()), (std::vector<std::uint32_t>{100, 101, 102, 200}));
    // A process whose session is unknown is never ours.
    Add(400, "favc", 0);
    EXPECT_EQ(sys.GetProcessIdByName("favc"), 200u);
}

TEST_F(OwnProcesses, TerminateRefusesAProcessThatIsNotOurs) {
    EXPECT_FALSE(own.Terminate(300));
    EXPECT_FALSE(own.Terminate(200));
    EXPECT_FALSE(own.Terminate(999));
    EXPECT_TRUE(all.terminated.empty());
    EXPECT_TRUE(own.Terminate(101));
    EXPECT_EQ(all.terminated, std::vector<std::uint32_t>{101});
}

// A run is forgotten the moment its encoder has ended, before it is reaped, without waiting
// for a look at the table: an idle program takes none, and by the next batch the id may lead
// a stranger's session.
TEST_F(OwnProcesses, AnEndedRunIsForgottenAtOnceSoAReusedIdIsNotOurs) {
    all.Terminate(100);
    sessions->Ended(100);
    EXPECT_FALSE(sessions->Contains(100));
    // The id given to a favc leading a session of its own, with no look in between.
    Add(100, "favc", 100);
    EXPECT_EQ(Pids(own.Snapshot()), std::vector<std::uint32_t>{});
    EXPECT_EQ(sys.GetProcessIdByName("favc"), 0u);
    EXPECT_FALSE(own.Terminate(100));
    EXPECT_TRUE(all.Has(100));
    // A run still going is kept while nothing of it is listed yet.
    sessions->Started(500);
    EXPECT_TRUE(own.Snapshot().empty());
    EXPECT_TRUE(sessions->Contains(500));
}

TEST_F(OwnProcesses, StopEndsOurEncodersAndLeavesEveryOtherOne) {
    bool done = false;
    stopper.StopEncoder("/prog/favc", [&] { done = true; });
    scheduler.RunUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_EQ(all.terminated, (std::vector<std::uint32_t>{100, 101}));
    EXPECT_TRUE(all.Has(102));  // named ravc: the stop path asks only for favc here
    EXPECT_TRUE(all.Has(200));
    EXPECT_TRUE(all.Has(300));
    EXPECT_EQ(Count("Terminate process error."), 0);
    EXPECT_EQ(Count("Get Process id error."), 2);

    // With none of ours left, the user's favc is not even looked for.
    done = false;
    stopper.StopEncoder("favc", [&] { done = true; });
    scheduler.RunUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_EQ(all.terminated.size(), 2u);
    EXPECT_EQ(Count("Get Process id error."), 4);
    EXPECT_FALSE(stopper.KillProcessByName("favc"));
    EXPECT_EQ(Count("Terminate process error."), 1);
}

}  // namespace
