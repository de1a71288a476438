// The power-off countdown's window: counting, Cancel, Esc and its close box; the power-off
// itself only ever reaches the recording fake.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>

#include "ServeUntil.h"
#include "TestProgramFolder.h"
#include "app/FrmMainForm.h"
#include "app/FrmShutdownCountdown.h"
#include "conversion/ShutdownCountdown.h"

namespace {

// The pointers can only be taken after Start, because Objects() is null until the first show (as
// the start-up test checks).
class AppShutdownCountdown : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test.Start());
        ASSERT_NE(test.program->Objects(), nullptr);
        countdown = &test.program->Objects()->countdown;
        window = &test.program->Objects()->countdownWindow;
    }
    TestProgramFolder folder;
    TestProgram test{folder};
    TShutdownCountdown* countdown = nullptr;
    TfrmShutdownCountdown* window = nullptr;
};

TEST_F(AppShutdownCountdown, CountsEachSecondAndAtZeroPowersOffAndEnds) {
    countdown->Start();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isModal());
    EXPECT_EQ(window->windowTitle(), "Kestrava");
    EXPECT_EQ(window->lblCountdown->text(), "The computer will shut down in 60 seconds.");
    EXPECT_EQ(window->btnCancel->text(), "Cancel");
    // The test waits on SecondsLeft rather than on a fixed time. Reaching 30 within the 5000 ms
    // limit requires a tick much shorter than a real second.
    ASSERT_TRUE(ServeUntil([&] { return countdown->SecondsLeft() == 30; }, 5000));
    EXPECT_EQ(window->lblCountdown->text(), "The computer will shut down in 30 seconds.");
    EXPECT_EQ(test.power.Requests, 0);
    // At zero the countdown asks the fake for exactly one power-off, then exits with code 0 and
    // hides its window.
    ASSERT_TRUE(ServeUntil([&] { return !test.exit.Codes.empty(); }, 5000));
    EXPECT_EQ(test.power.Requests, 1);
    EXPECT_EQ(test.exit.Codes, std::vector<int>{0});
    EXPECT_FALSE(window->isVisible());
}

TEST_F(AppShutdownCountdown, CancelEscAndTheCloseBoxEndItAndTheProgramStaysOpen) {
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"Cancel", [&] { window->btnCancel->click(); }},
        {"Esc", [&] { QTest::keyClick(window, Qt::Key_Escape); }},
        {"close box", [&] { window->close(); }},
    };
    for (const auto& [what, cancel] : ways) {
        SCOPED_TRACE(what);
        countdown->Start();
        // Waiting for at least five ticks makes the cancel hit a countdown that is already
        // running.
        ASSERT_TRUE(ServeUntil([&] { return countdown->SecondsLeft() <= 55; }, 5000));
        cancel();
        EXPECT_FALSE(countdown->Running());
        EXPECT_FALSE(window->isVisible());
        // done never holds, so this serves events for the full 400 ms.
        ServeUntil([] { return false; }, 400);  // longer than the whole countdown
        EXPECT_EQ(test.power.Requests, 0);
        EXPECT_TRUE(test.exit.Codes.empty());
        EXPECT_TRUE(test.Main().isVisible());
    }
}

}  // namespace
