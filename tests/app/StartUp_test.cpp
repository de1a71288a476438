// Start-up: the windows in order, the companion libraries, the splash, the title.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>

#include "TestProgramFolder.h"
#include "app/Companions.h"
#include "app/FrmMainForm.h"
#include "app/FrmOption.h"
#include "conversion/CustomProc.h"

// Constructing TestProgram builds the four windows in this order but does not start the program.
TEST(AppStartUp, CreatesTheFourWindowsInOrderAndKeepsThemHidden) {
    TestProgramFolder folder;
    TestProgram test(folder);
    EXPECT_EQ(test.program->CreatedWindows(),
              (std::vector<std::string>{"FrmMainForm", "frmConverting", "frmOption", "FrmInitFileForm"}));
    EXPECT_FALSE(test.Main().isVisible());
    // Nothing of the start-up sequence has run before the first show.
    EXPECT_EQ(test.program->Objects(), nullptr);
    // Before Start the title and label still hold their design-time text; Start replaces both with
    // the product name and version.
    EXPECT_EQ(test.Main().windowTitle(), "FrmMainForm");
    EXPECT_EQ(test.Main().lblTitle->text(), "Application name ");
}

TEST(AppStartUp, WithBothLibrariesTheTitleIsProductNameAndVersion) {
    TestProgramFolder folder;
    TestProgram test(folder);
    ASSERT_TRUE(test.Start());
    EXPECT_TRUE(test.boxes.Shown.empty());
    EXPECT_TRUE(test.Main().isVisible());
    EXPECT_FALSE(test.Options().isVisible());
    EXPECT_EQ(test.Main().windowTitle(), "Kestrava 1.4");
    EXPECT_EQ(test.Main().lblTitle->text(), "Kestrava 1.4");
    const TRecSoftInfo& info = test.program->RecSoftInfo();
    EXPECT_EQ(info.MakerName, "Dunmarrow");
    EXPECT_EQ(info.ProductName, "Kestrava");
    EXPECT_EQ(info.Version, "1.4");
    EXPECT_FALSE(info.HomePage.empty());
    EXPECT_FALSE(info.EMail.empty());
    // AppPath comes from the environment that TestProgram built from this folder.
    EXPECT_EQ(info.AppPath, folder.AppPath());
    EXPECT_NE(test.program->Objects(), nullptr);
}

TEST(AppStartUp, MissingCompanionLibrariesAreReportedInOrderAndTheProgramEnds) {
    struct Case {
        std::vector<std::string> missing;
        std::vector<std::string> messages;
    };
    // The messages come libuse first, then librec, even when the removal order lists librec first.
    // The third case checks that order.
    const Case cases[] = {
        {{"libuse.so"}, {"'libuse.so' is not found. Please reinstall this program."}},
        {{"librec.so"}, {"'librec.so' is not found. Please reinstall this program."}},
        {{"librec.so", "libuse.so"},
         {"'libuse.so' is not found. Please reinstall this program.",
          "'librec.so' is not found. Please reinstall this program."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messages.front());
        TestProgramFolder folder;
        for (const std::string& name : c.missing) folder.Remove(name);
        TestProgram test(folder);
        EXPECT_FALSE(test.Start());
        EXPECT_EQ(test.boxes.Texts(), c.messages);
        for (const auto& box : test.boxes.Shown) {
            EXPECT_EQ(box.caption, "Kestrava");
            EXPECT_EQ(box.icon, IMessageBoxes::Icon::Information);
            EXPECT_EQ(box.buttons, IMessageBoxes::Buttons::Ok);
        }
        // The program asks to terminate and keeps its window hidden, yet records no exit code.
        EXPECT_TRUE(test.program->TerminateRequested());
        EXPECT_FALSE(test.Main().isVisible());
        // Start-up still ran to its end, but nothing was saved.
        EXPECT_NE(test.program->Objects(), nullptr);
        EXPECT_TRUE(test.exit.Codes.empty());
        // ReadConfig gives an empty string here because no settings file was written.
        EXPECT_EQ(folder.ReadConfig("UserSettings.ini"), "");
    }
}

// The environment is built by hand instead of through TestProgram so that the splash timings can
// be set. The check requires at least 2 × 60 = 120 ms from Start to its return.
TEST(AppStartUp, TheSplashStaysForTwoTicksAtLeast) {
    TestProgramFolder folder;
    TProgramEnvironment env;
    RecordingMessageBoxes boxes;
    RecordingDesktop desktop;
    ScriptedFolderBrowser browser;
    ScriptedNamePrompt prompt;
    RecordingExit exit;
    env.AppPath = folder.AppPath();
    env.HomeFolder = folder.AppPath() + "home/";
    env.Boxes = &boxes;
    env.Desktop = &desktop;
    env.FolderBrowser = &browser;
    env.NamePrompt = &prompt;
    env.Exit = &exit;
    env.Splash = TSplashTimings{1, 60};
    TProgram program(env);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(program.Start());
    EXPECT_GE(clock.elapsed(), 2 * 60);
}

TEST(AppStartUp, ProductStringsAreCutAt253AndAMissingSplashPictureIsSkipped) {
    TestProgramFolder folder;
    // The replacement library supplies long strings; ProductText2 and HomePage come back cut to
    // 253 characters.
    folder.ReplaceRecLibrary(KESTRAVA_TEST_LONG_REC);
    TestProgram test(folder);
    ASSERT_TRUE(test.Start());
    EXPECT_TRUE(test.boxes.Shown.empty());
    const TRecSoftInfo& info = test.program->RecSoftInfo();
    EXPECT_EQ(info.ProductText2, std::string(253, 'b'));
    EXPECT_EQ(info.HomePage, std::string(253, 'h'));
    EXPECT_EQ(info.MakerName, "");  // a string the table does not hold reads as empty
    EXPECT_EQ(test.Main().windowTitle(), "Kestrava 1.4");
}

TEST(AppStartUp, ReadSoftInfoWithoutTheLibraryGivesEmptyFields) {
    // With no library every field reads as empty except Version, which comes from the argument.
    // The title puts a space before the version, so an empty product name leaves " 1.4".
    const TRecSoftInfo info = ReadSoftInfoFrom("/nonexistent/librec.so", "1.4");
    EXPECT_EQ(info.ProductName, "");
    EXPECT_EQ(info.HomePage, "");
    EXPECT_EQ(info.Version, "1.4");
    EXPECT_EQ(MakeWindowTitle(info), " 1.4");
}
