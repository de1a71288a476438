// The output check's work thread: work runs away from the caller, in order, and ending the thread
// waits for the piece in hand and drops the rest.
#include "platform/WorkThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// Ending the thread (the program closing during a check) waits for the piece in hand, which
// bounds itself, and drops what has not started.
TEST(PlatformWorkThread, EndingWaitsForThePieceInHandAndDropsTheRest) {
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> firstDone{false}, laterRan{false};
    std::thread releaser;
    {
        WorkThread thread;
        thread.Run([&] {
            started.set_value();
            released.wait();
            firstDone = true;
        });
        thread.Run([&] { laterRan = true; });
        ASSERT_EQ(started.get_future().wait_for(5s), std::future_status::ready);
        releaser = std::thread([&] {
            std::this_thread::sleep_for(50ms);
            release.set_value();
        });
    }
    releaser.join();
    EXPECT_TRUE(firstDone);
    EXPECT_FALSE(laterRan);
}

TEST(PlatformWorkThread, RunsEveryPieceInOrderAwayFromTheCaller) {
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::promise<void> done;
    WorkThread thread;
    for (int n = 1; n <= 5; ++n)
        thread.Run([&, n] {
            order.push_back(n);
            threads.push_back(std::this_thread::get_id());
        });
    thread.Run([&] { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
    for (const std::thread::id id : threads) EXPECT_NE(id, std::this_thread::get_id());
}
