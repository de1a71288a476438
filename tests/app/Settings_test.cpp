// User settings at the first show and at close; the folder button; closing the window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "TestProgramFolder.h"
#include "app/BitmapButton.h"
#include "app/FrmMainForm.h"
#include "app/FrmOption.h"
#include "app/ProgramObjects.h"
#include "conversion/CustomProc.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTreeView>
#include <filesystem>

TEST(AppSettings, FirstStartShowsTheDefaults) {
    TestProgramFolder folder;
    TestProgram test(folder, "/home/ada/");
    ASSERT_TRUE(test.Start());
    EXPECT_EQ(test.Main().edtOutputFolder->text(), "/home/ada/Kestrava Output Folder");
    EXPECT_TRUE(test.Main().edtOutputFolder->isReadOnly());
    EXPECT_FALSE(test.Main().chkShutdown->isChecked());
    EXPECT_FALSE(test.Main().chkShowOutputDirectory->isChecked());
}

TEST(AppSettings, RoundTripThroughCloseAndTheNextStart) {
    TestProgramFolder folder;
    TempFolder chosen;
    {
        TestProgram test(folder);
        ASSERT_TRUE(test.Start());
        test.browser.Answers = {chosen.Path().string()};
        test.Main().RzBmpButton1->click();
        test.Main().chkShutdown->setChecked(true);
        test.Main().btnWindowClose->click();
        EXPECT_EQ(test.exit.Codes, std::vector<int>{0});
        EXPECT_TRUE(test.boxes.Shown.empty());
    }
    EXPECT_EQ(folder.ReadConfig("UserSettings.ini"),
              "\r\n[USRInfo]\r\nSHWDDir=0\r\nSHUTDOWN=1\r\nOutDir=" + chosen.Path().string() + "\r\n");
    TestProgram next(folder);
    ASSERT_TRUE(next.Start());
    EXPECT_EQ(next.Main().edtOutputFolder->text().toStdString(), chosen.Path().string());
    EXPECT_TRUE(next.Main().chkShutdown->isChecked());
    EXPECT_FALSE(next.Main().chkShowOutputDirectory->isChecked());
}

TEST(AppSettings, AFailedSaveIsReportedAndTheWindowStaysOpen) {
    TestProgramFolder folder;
    TestProgram test(folder);
    ASSERT_TRUE(test.Start());
    folder.Remove("Config");
    test.Main().close();
    ASSERT_EQ(test.boxes.Shown.size(), 1u);
    EXPECT_EQ(test.boxes.Shown[0].icon, IMessageBoxes::Icon::Error);
    EXPECT_EQ(test.boxes.Shown[0].caption, "Kestrava");
    EXPECT_TRUE(test.Main().isVisible());
    EXPECT_TRUE(test.exit.Codes.empty());

    // Every further close tries again.
    std::filesystem::create_directories(folder.File("Config"));
    test.Main().close();
    EXPECT_EQ(test.exit.Codes, std::vector<int>{0});
    EXPECT_NE(folder.ReadConfig("UserSettings.ini"), "");
}

TEST(AppSettings, ARefusedFolderKeepsTheOldOne) {
    TestProgramFolder folder;
    TestProgram test(folder);
    ASSERT_TRUE(test.Start());
    const QString before = test.Main().edtOutputFolder->text();
    test.browser.Answers = {std::string("/nonexistent/kestrava-out")};
    test.Main().RzBmpButton1->click();
    EXPECT_EQ(test.boxes.Texts(), std::vector<std::string>{"The path is invalid."});
    EXPECT_EQ(test.boxes.Shown[0].icon, IMessageBoxes::Icon::Warning);
    EXPECT_EQ(test.Main().edtOutputFolder->text(), before);
}

// The folder chooser refuses a folder whose name holds CR or LF with the program's warning for
// a folder it cannot use; the box and the stored OutDir keep the old folder.
TEST(AppSettings, AFolderNameWithALineBreakIsRefusedByTheChooser) {
    TestProgramFolder folder;
    TempFolder chosen;
    const std::string names[] = {"x\r\nSHUTDOWN=1", "x\nSHUTDOWN=1", "x\rSHUTDOWN=1"};
    TestProgram test(folder);
    ASSERT_TRUE(test.Start());
    const QString before = test.Main().edtOutputFolder->text();
    for (const std::string& name : names) {
        std::filesystem::create_directory(chosen / name);
        test.browser.Answers.push_back(chosen / name);
    }
    for (std::size_t n = 1; n <= std::size(names); ++n) {
        test.Main().RzBmpButton1->click();
        ASSERT_EQ(test.boxes.Shown.size(), n);
        EXPECT_EQ(test.boxes.Shown.back().text, "The path is invalid.");
        EXPECT_EQ(test.boxes.Shown.back().icon, IMessageBoxes::Icon::Warning);
        EXPECT_EQ(test.Main().edtOutputFolder->text(), before);
    }
    test.Main().btnWindowClose->click();
    EXPECT_EQ(test.exit.Codes, std::vector<int>{0});
    EXPECT_EQ(folder.ReadConfig("UserSettings.ini"),
              "\r\n[USRInfo]\r\nSHWDDir=0\r\nSHUTDOWN=0\r\nOutDir=" + before.toStdString() + "\r\n");
}

// A relative OutDir of a hand-edited file names a folder in the program folder, where the
// encoders run; the box shows that folder whole, and the next save stores it so.
TEST(AppSettings, ARelativeOutputFolderIsShownInTheProgramFolder) {
    TestProgramFolder folder;
    folder.WriteConfig("UserSettings.ini", "[USRInfo]\r\nOutDir=my out\r\n");
    TestProgram test(folder);
    ASSERT_TRUE(test.Start());
    EXPECT_EQ(test.Main().edtOutputFolder->text().toStdString(), folder.AppPath() + "my out");
    test.Main().btnWindowClose->click();
    EXPECT_EQ(folder.ReadConfig("UserSettings.ini"),
              "[USRInfo]\r\nOutDir=" + folder.AppPath() + "my out\r\nSHWDDir=0\r\nSHUTDOWN=0\r\n");
}

// "If the output exists:" of the options dialog: "Add a number" until the user picks another,
// kept in a key of its own after the window's, which a user who never changed it never gets.
TEST(AppSettings, IfTheOutputExistsIsKeptBesideTheWindowsSettings) {
    TestProgramFolder folder;
    {
        TestProgram test(folder);
        ASSERT_TRUE(test.Start());
        QComboBox& box = *test.Options().cbbIfOutputExists;
        ASSERT_EQ(box.count(), 3);
        EXPECT_EQ(box.itemText(0), "Add a number");
        EXPECT_EQ(box.itemText(1), "Skip the row");
        EXPECT_EQ(box.itemText(2), "Replace it");
        EXPECT_EQ(box.currentIndex(), 0);
        EXPECT_EQ(test.Options().lblIfOutputExists->text(), "If the output exists:");
        EXPECT_EQ(box.accessibleName(), "If the output exists:");
        EXPECT_EQ(test.program->Objects()->customProc.CurrentSettings().IfOutputExists, TIfOutputExists::AddNumber);

        // Cancel brings the choice back; OK keeps it.
        test.Options().show();
        UserPicks(box, 2);
        test.Options().btnCancel->click();
        EXPECT_EQ(box.currentIndex(), 0);
        test.Options().show();
        UserPicks(box, 1);
        test.Options().btnApply->click();
        EXPECT_EQ(test.program->Objects()->customProc.CurrentSettings().IfOutputExists, TIfOutputExists::Skip);
        test.Main().btnWindowClose->click();
    }
    const std::string saved = folder.ReadConfig("UserSettings.ini");
    EXPECT_NE(saved.find("\r\nOutDir="), std::string::npos);
    const std::string kept = "\r\nIfOutputExists=skip\r\n";
    ASSERT_GT(saved.size(), kept.size());
    EXPECT_EQ(saved.substr(saved.size() - kept.size()), kept);
    {
        TestProgram next(folder);
        ASSERT_TRUE(next.Start());
        EXPECT_EQ(next.Options().cbbIfOutputExists->currentIndex(), 1);
        UserPicks(*next.Options().cbbIfOutputExists, 0);
        next.Main().btnWindowClose->click();
    }
    EXPECT_NE(folder.ReadConfig("UserSettings.ini").find("\r\nIfOutputExists=number\r\n"), std::string::npos);
}

// The list's columns and the rows at once are the window's own choices, kept beside the user
// settings in a file of their own; at their defaults nothing is written.
TEST(AppSettings, ColumnsAndRowsAtOnceAreKeptInTheWindowsOwnFile) {
    TestProgramFolder folder;
    {
        TestProgram test(folder);
        ASSERT_TRUE(test.Start());
        test.Main().btnWindowClose->click();
    }
    EXPECT_FALSE(std::filesystem::exists(folder.File("Config/WindowSettings.ini")));
    {
        TestProgram test(folder);
        ASSERT_TRUE(test.Start());
        TSourceGrid& grid = test.Main().dxTreeSourceFileInfo();
        // Hidden from the header's menu, and one column made wider.
        QMenu* menu = grid.HeaderMenu();
        EXPECT_EQ(menu->accessibleName(), "Columns");
        for (QAction* action : menu->actions()) {
            EXPECT_FALSE(action->text().isEmpty());
            if (action->text() == "Media") action->trigger();
        }
        EXPECT_TRUE(grid.View().isColumnHidden(colMedia));
        grid.View().setColumnWidth(colDuration, 90);
        test.Options().SetRowsAtOnce(2);
        test.Main().btnWindowClose->click();
        EXPECT_TRUE(test.boxes.Shown.empty());
    }
    EXPECT_EQ(folder.ReadConfig("WindowSettings.ini"),
              "\r\n[Window]\r\nRowsAtOnce=2\r\nColumnWidths=24,180,62,90,62,62,62,150\r\nHiddenColumns=7\r\n");
    EXPECT_EQ(folder.ReadConfig("UserSettings.ini"), "\r\n[USRInfo]\r\nSHWDDir=0\r\nSHUTDOWN=0\r\nOutDir=" +
                                                         folder.AppPath() + "home/Kestrava Output Folder\r\n");
    TestProgram next(folder);
    ASSERT_TRUE(next.Start());
    TSourceGrid& grid = next.Main().dxTreeSourceFileInfo();
    EXPECT_TRUE(grid.View().isColumnHidden(colMedia));
    EXPECT_FALSE(grid.View().isColumnHidden(colResult));
    EXPECT_EQ(grid.View().columnWidth(colDuration), 90);
    EXPECT_EQ(next.Options().RowsAtOnce(), 2);
    EXPECT_EQ(next.Options().cbbRowsAtOnce->accessibleName(), "Rows at once:");
}
