// Custom profiles through the options dialog, on real INI files in a temporary program folder.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "TestProgramFolder.h"
#include "app/BitmapButton.h"
#include "app/FrmMainForm.h"
#include "app/FrmOption.h"

namespace {

class AppCustomProfiles : public ::testing::Test {
protected:
    // Starts the program and opens the options dialog from the main window. Every test that calls
    // this works on a visible dialog; tests that must act before the dialog is shown call
    // test->Start() instead.
    void Start() {
        ASSERT_TRUE(test->Start());
        test->Main().btnOptions->click();
        ASSERT_TRUE(Dialog().isVisible());
    }
    // The options form belongs to the current TestProgram, so after test is replaced this returns
    // the new program's dialog.
    TfrmOption& Dialog() { return test->Options(); }
    // Collects the texts of the dialog's custom profile list in order, so a whole list can be
    // compared in one expectation.
    std::vector<std::string> BoxItems() {
        std::vector<std::string> items;
        for (int i = 0; i < Dialog().cbbCustomProfile->count(); ++i)
            items.push_back(Dialog().cbbCustomProfile->itemText(i).toStdString());
        return items;
    }

    // Declared before test: members are built in declaration order, so the folder exists before
    // TestProgram receives it, and it is destroyed after the program.
    TestProgramFolder folder;
    std::unique_ptr<TestProgram> test = std::make_unique<TestProgram>(folder);
};

}  // namespace

TEST_F(AppCustomProfiles, AddProposesNumberedNamesAndStoresTheOptions) {
    Start();
    // Only one answer is queued. The second Add still stores its proposed name, as the checks
    // below expect.
    test->prompt.Answers = {std::nullopt};  // the first Add is cancelled
    Dialog().btnAdd->click();
    Dialog().btnAdd->click();
    ASSERT_EQ(test->prompt.Asked.size(), 2u);
    // The cancelled Add used up number 1, so the second proposal is 2 and the count file holds 2
    // although only one profile is stored.
    EXPECT_EQ(test->prompt.Asked[0].proposed, "UserProfileInfo1");
    EXPECT_EQ(test->prompt.Asked[1].proposed, "UserProfileInfo2");
    EXPECT_EQ(test->prompt.Asked[0].prompt, "Plese input a name");
    EXPECT_EQ(test->prompt.Asked[0].caption, "Kestrava");
    // The second field follows the frame rate index. With no pick it is 1, and below it is 4 after
    // picking index 4.
    EXPECT_EQ(folder.ReadConfig("UserProfileInfo.ini"),
              "\r\n[UserProfileInfo2]\r\nUserProfileInfo2=-1|1|2|5|1|2\r\n");
    EXPECT_EQ(folder.ReadConfig("UserProfileCount.ini"), "\r\n[count]\r\ncount=2\r\n");
    EXPECT_EQ(BoxItems(), std::vector<std::string>{"UserProfileInfo2"});
    EXPECT_EQ(Dialog().cbbCustomProfile->currentText(), "UserProfileInfo2");
    // The main window learns of it only on OK.
    EXPECT_EQ(test->Main().cbbProfile->count(), 5);
}

TEST_F(AppCustomProfiles, SaveOfATypedNameCreatesThatProfile) {
    // One stored profile is written before start, so the dialog's list begins with Travel.
    folder.WriteConfig("UserProfileInfo.ini", "\r\n[Travel]\r\nTravel=0|0|0|0|0|0\r\n");
    Start();
    QLineEdit* edit = Dialog().cbbCustomProfile->lineEdit();
    edit->clear();
    // Typing a new name into the editable box, instead of pressing Add, is the path under test
    // here.
    QTest::keyClicks(edit, "Phone");
    UserPicks(*Dialog().cbbFramerate, 4);  // 25
    Dialog().btnSave->click();
    EXPECT_EQ(folder.ReadConfig("UserProfileInfo.ini"),
              "\r\n[Travel]\r\nTravel=0|0|0|0|0|0\r\n\r\n[Phone]\r\nPhone=-1|4|2|5|1|2\r\n");
    EXPECT_EQ(BoxItems(), (std::vector<std::string>{"Travel", "Phone"}));
    EXPECT_EQ(Dialog().cbbCustomProfile->currentIndex(), 1);
    // ReadConfig returns an empty string here because only Add writes the count file.
    EXPECT_EQ(folder.ReadConfig("UserProfileCount.ini"), "");  // Save does not count
}

TEST_F(AppCustomProfiles, DeleteOfTheLastProfileEmptiesTheBoxButNotTheMainListUntilOk) {
    folder.WriteConfig("UserProfileInfo.ini", "\r\n[Travel]\r\nTravel=0|0|0|0|0|0\r\n");
    Start();
    // Five quality levels plus the one stored profile.
    ASSERT_EQ(test->Main().cbbProfile->count(), 6);
    UserPicks(*Dialog().cbbCustomProfile, 0);
    Dialog().btnDel->click();
    EXPECT_TRUE(BoxItems().empty());
    EXPECT_EQ(Dialog().cbbCustomProfile->currentText(), "");
    // Deleting changes only the dialog. The main list keeps six entries until btnApply, which acts
    // as OK: it refills the main list and hides the dialog.
    EXPECT_EQ(test->Main().cbbProfile->count(), 6);
    Dialog().btnApply->click();
    EXPECT_EQ(test->Main().cbbProfile->count(), 5);
    EXPECT_FALSE(Dialog().isVisible());
}

TEST_F(AppCustomProfiles, OkRefillsTheQualityListWithoutApplyingThePreset) {
    Start();
    UserPicks(*Dialog().cbbFramerate, 6);  // 30
    Dialog().btnAdd->click();
    Dialog().btnApply->click();
    QComboBox& quality = *test->Main().cbbProfile;
    // Five levels plus the profile just added.
    ASSERT_EQ(quality.count(), 6);
    EXPECT_EQ(quality.itemText(5), "UserProfileInfo1");
    // The new profile is listed but not selected, so the main window's current level is unchanged.
    EXPECT_EQ(quality.currentText(), "Normal Quality");
    // OK keeps the options chosen in the dialog; only Cancel would restore them.
    EXPECT_EQ(Dialog().cbbFramerate->currentText(), "30");
    EXPECT_FALSE(Dialog().isVisible());
}

TEST_F(AppCustomProfiles, CancelRestoresTheOptionsOfTheShowing) {
    folder.WriteConfig("UserProfileInfo.ini", "\r\n[Travel]\r\nTravel=0|0|0|0|0|0\r\n");
    Start();
    // Index 6 is "30", as the previous test shows.
    UserPicks(*Dialog().cbbFramerate, 6);
    UserPicks(*Dialog().cbbAudioBitrate, 0);
    UserPicks(*Dialog().cbbCustomProfile, 0);  // applies Travel
    ASSERT_EQ(Dialog().cbbAudioChannels->currentText(), "1 channel, Mono");
    Dialog().btnCancel->click();
    EXPECT_FALSE(Dialog().isVisible());
    // Each option goes back to what it was when the dialog was shown. This includes audio
    // channels, which the Travel pick had changed, and the profile box, which returns to no
    // selection.
    EXPECT_EQ(Dialog().cbbFramerate->currentText(), "15");
    EXPECT_EQ(Dialog().cbbAudioBitrate->currentText(), "128");
    EXPECT_EQ(Dialog().cbbAudioChannels->currentText(), "2 channels, Stereo");
    EXPECT_EQ(Dialog().cbbCustomProfile->currentIndex(), -1);
}

TEST_F(AppCustomProfiles, EscapeCancelsAndTheCloseBoxOnlyHides) {
    Start();
    UserPicks(*Dialog().cbbFramerate, 6);
    // Closing through the close box hides the dialog but keeps the changed frame rate.
    Dialog().close();  // the close box
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(Dialog().cbbFramerate->currentText(), "30");

    test->Main().btnOptions->click();
    UserPicks(*Dialog().cbbFramerate, 0);
    // Escape restores the state from the second showing. That state already held "30", so the
    // earlier pick of index 0 is undone.
    QTest::keyClick(&Dialog(), Qt::Key_Escape);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(Dialog().cbbFramerate->currentText(), "30");
}

TEST_F(AppCustomProfiles, AProfilePickedInTheMainWindowBeforeTheDialogWasShownApplies) {
    folder.WriteConfig("UserProfileInfo.ini",
                       "\r\n[Travel]\r\nTravel=0|0|0|0|0|0\r\n\r\n[Home]\r\nHome=0|6|4|8|1|3\r\n");
    ASSERT_TRUE(test->Start());
    // Five levels plus Travel and Home, so index 6 is Home.
    ASSERT_EQ(test->Main().cbbProfile->count(), 7);
    // Picking in the main window loads the profile into the dialog before it has ever been shown.
    // Home's fields 0|6|4|8|1|3 give the texts checked below; for example, frame rate index 6 is
    // "30".
    UserPicks(*test->Main().cbbProfile, 6);
    EXPECT_EQ(Dialog().cbbCustomProfile->currentIndex(), 1);
    EXPECT_EQ(Dialog().cbbVideoSize->currentText(), "320x240");
    EXPECT_EQ(Dialog().cbbFramerate->currentText(), "30");
    EXPECT_EQ(Dialog().cbbVideoBitrate->currentText(), "512");
    EXPECT_EQ(Dialog().cbbAudioBitrate->currentText(), "224");
    EXPECT_EQ(Dialog().cbbAudioChannels->currentText(), "2 channels, Stereo");
    EXPECT_EQ(Dialog().cbbAudioSample->currentText(), "48000");
    // Opening the dialog shows that profile's name.
    test->Main().btnOptions->click();
    EXPECT_EQ(Dialog().cbbCustomProfile->currentText(), "Home");
}

TEST_F(AppCustomProfiles, ABrokenStoredValueIsReportedAndTheProgramGoesOn) {
    // The second field is not a number.
    folder.WriteConfig("UserProfileInfo.ini", "\r\n[Bad]\r\nBad=1|x|0|0|0|0\r\n");
    ASSERT_TRUE(test->Start());
    // Index 5 is the first and only custom profile.
    UserPicks(*test->Main().cbbProfile, 5);
    // Exactly one error box is recorded, and the main window stays visible afterwards.
    ASSERT_EQ(test->boxes.Shown.size(), 1u);
    EXPECT_EQ(test->boxes.Shown[0].icon, IMessageBoxes::Icon::Error);
    EXPECT_EQ(test->boxes.Shown[0].caption, "Kestrava");
    EXPECT_EQ(test->boxes.Shown[0].text, "'x' is not a valid integer value");
    EXPECT_TRUE(test->Main().isVisible());
}

// A name holding a line break would add lines of its own to the profile file: the name prompt
// and Save refuse it with a warning and store nothing; quotes and blanks inside are kept (a
// blank at either end would be lost on reading, so it is refused too).
TEST_F(AppCustomProfiles, ANameWithALineBreakIsRefusedWithAWarning) {
    Start();
    // Each name breaks a rule: a CR/LF pair, a lone LF, a lone CR, and a leading blank.
    const std::string refused[] = {"a\r\n[b]", "a\nb", "a\rb", " \"a\" 'b' c"};
    for (const std::string& name : refused) test->prompt.Answers.push_back(name);
    // The last answer is the same as the fourth name without its leading blank, so it is accepted.
    test->prompt.Answers.push_back(std::string("\"a\" 'b' c"));
    // The loop runs one more time than there are refused names, so each queued answer is used by
    // exactly one Add.
    for (std::size_t n = 0; n <= std::size(refused); ++n) Dialog().btnAdd->click();
    EXPECT_EQ(test->boxes.Texts(), std::vector<std::string>(std::size(refused), "The name is invalid."));
    for (const auto& box : test->boxes.Shown) EXPECT_EQ(box.icon, IMessageBoxes::Icon::Warning);
    EXPECT_EQ(folder.ReadConfig("UserProfileInfo.ini"),
              "\r\n[\"a\" 'b' c]\r\n\"a\" 'b' c=-1|1|2|5|1|2\r\n");

    // A name pasted into the box with a line break, then saved.
    Dialog().cbbCustomProfile->lineEdit()->setText(QString::fromStdString("x\r\ny"));
    // setText bypasses the prompt, so Save must run its own check.
    ASSERT_EQ(Dialog().cbbCustomProfile->currentText(), "x\r\ny");
    Dialog().btnSave->click();
    // Save adds one more warning and leaves both the list and the file as they were.
    EXPECT_EQ(test->boxes.Texts(), std::vector<std::string>(std::size(refused) + 1, "The name is invalid."));
    EXPECT_EQ(BoxItems(), std::vector<std::string>{"\"a\" 'b' c"});
    EXPECT_EQ(folder.ReadConfig("UserProfileInfo.ini"),
              "\r\n[\"a\" 'b' c]\r\n\"a\" 'b' c=-1|1|2|5|1|2\r\n");
}

// Every name the prompt accepts comes back after a restart, listed as typed and loading its own
// options; a name that would come back changed, or as another profile, is refused at the prompt
// and on Save with the warning, and changes nothing.
TEST_F(AppCustomProfiles, EveryAcceptedNameComesBackAfterARestart) {
    // A name to try at the prompt, and whether the test expects it to be stored.
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        {"Fast", true},
        {"a=b", false},
        {" padded ", false},
        {"padded ", false},
        {"\tpadded", false},
        {"FAST", false},  // the same section as "Fast" to the INI engine
        {"fast", false},
        {"a]b", false},
        {"[x]", false},
        {"", false},
        {"[x", true},
        {"a;b #c", true},
        {"ünï 名前 'q' \"d\"", true},
        {"ÜNÏ 名前 'q' \"d\"", false},  // folds to the name above
        {"-dash  two  blanks", true},
        {"UserProfileInfo7", true},
    };
    Start();
    std::vector<std::string> accepted;
    std::size_t warnings = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        // A snapshot taken so that a refused name can be shown to leave the file untouched.
        const std::string before = folder.ReadConfig("UserProfileInfo.ini");
        // Each accepted profile keeps its own frame rate: the n-th gets the n-th rate.
        UserPicks(*Dialog().cbbFramerate, static_cast<int>(accepted.size()));
        test->prompt.Answers.push_back(c.name);
        Dialog().btnAdd->click();
        if (c.accepted) {
            accepted.push_back(c.name);
        } else {
            ++warnings;
            EXPECT_EQ(folder.ReadConfig("UserProfileInfo.ini"), before);
            // A refused name is also tried through Save, which must warn a second time.
            if (!c.name.empty()) {  // Save of an empty box does nothing at all
                Dialog().cbbCustomProfile->lineEdit()->setText(QString::fromStdString(c.name));
                Dialog().btnSave->click();
                ++warnings;
                EXPECT_EQ(folder.ReadConfig("UserProfileInfo.ini"), before);
            }
        }
        // Warnings accumulate over all cases, so this checks that each refusal added exactly one
        // box and each acceptance added none.
        EXPECT_EQ(test->boxes.Texts(), std::vector<std::string>(warnings, "The name is invalid."));
    }
    EXPECT_EQ(BoxItems(), accepted);
    // OK closes the dialog before the program is replaced.
    Dialog().btnApply->click();

    // A new TestProgram on the same folder acts as a restart that reads only what was written to
    // the INI files.
    test = std::make_unique<TestProgram>(folder);
    Start();
    EXPECT_EQ(BoxItems(), accepted);
    const std::vector<std::string> rates = [&] {
        std::vector<std::string> texts;
        for (int i = 0; i < Dialog().cbbFramerate->count(); ++i)
            texts.push_back(Dialog().cbbFramerate->itemText(i).toStdString());
        return texts;
    }();
    ASSERT_GE(rates.size(), accepted.size());
    // Counts down from the last accepted name to 0. Testing n-- > 0 stops after 0 without wrapping
    // the unsigned index.
    for (std::size_t n = accepted.size(); n-- > 0;) {
        SCOPED_TRACE(accepted[n]);
        UserPicks(*Dialog().cbbCustomProfile, static_cast<int>(n));
        EXPECT_EQ(Dialog().cbbCustomProfile->currentText().toStdString(), accepted[n]);
        // Each profile loads its own frame rate, which shows that no name came back as another
        // profile.
        EXPECT_EQ(Dialog().cbbFramerate->currentText().toStdString(), rates[n]);
    }
    // In the main window's quality list too, after the five levels.
    ASSERT_EQ(test->Main().cbbProfile->count(), 5 + static_cast<int>(accepted.size()));
    for (std::size_t n = 0; n < accepted.size(); ++n)
        EXPECT_EQ(test->Main().cbbProfile->itemText(5 + static_cast<int>(n)).toStdString(), accepted[n]);
    // The new program's record of message boxes is fresh, so this means the restart reported
    // nothing.
    EXPECT_TRUE(test->boxes.Shown.empty());
}
