// The keyboard map: the rows in order, exactly-Ctrl, F1 with any modifiers, the key passed on.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "TestProgramFolder.h"
#include "app/BitmapButton.h"
#include "app/FrmMainForm.h"
#include "app/FrmOption.h"
#include "app/KeyboardMap.h"

// Feeds key, modifiers and mouse buttons straight to MatchKey, with no window. A Ctrl row matches
// when Ctrl is the only modifier, and the keypad flag is let through (Ctrl+keypad S still gives
// Convert). Shift, Alt, Meta or a held mouse button turn a Ctrl row into None. F1 gives Help with
// any modifiers and buttons, and keys with no row, such as A and F2, give None.
TEST(AppKeyboardMap, MatchesEveryRowOnlyWithCtrlAlone) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        Qt::MouseButtons buttons;
        KeyCommand expected;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Case cases[] = {
        {Qt::Key_O, ctrl, Qt::NoButton, KeyCommand::OpenFile},
        {Qt::Key_R, ctrl, Qt::NoButton, KeyCommand::RemoveFile},
        {Qt::Key_L, ctrl, Qt::NoButton, KeyCommand::ClearFile},
        {Qt::Key_I, ctrl, Qt::NoButton, KeyCommand::Options},
        {Qt::Key_P, ctrl, Qt::NoButton, KeyCommand::Play},
        {Qt::Key_U, ctrl, Qt::NoButton, KeyCommand::Pause},
        {Qt::Key_T, ctrl, Qt::NoButton, KeyCommand::Stop},
        {Qt::Key_S, ctrl, Qt::NoButton, KeyCommand::Convert},
        {Qt::Key_N, ctrl, Qt::NoButton, KeyCommand::Convert},
        {Qt::Key_B, ctrl, Qt::NoButton, KeyCommand::SelectOutputFolder},
        {Qt::Key_S, ctrl | Qt::KeypadModifier, Qt::NoButton, KeyCommand::Convert},
        {Qt::Key_S, ctrl | Qt::ShiftModifier, Qt::NoButton, KeyCommand::None},
        {Qt::Key_S, ctrl | Qt::AltModifier, Qt::NoButton, KeyCommand::None},
        {Qt::Key_S, ctrl | Qt::MetaModifier, Qt::NoButton, KeyCommand::None},
        {Qt::Key_S, ctrl, Qt::LeftButton, KeyCommand::None},
        {Qt::Key_S, Qt::NoModifier, Qt::NoButton, KeyCommand::None},
        {Qt::Key_O, Qt::AltModifier, Qt::NoButton, KeyCommand::None},
        {Qt::Key_F1, Qt::NoModifier, Qt::NoButton, KeyCommand::Help},
        {Qt::Key_F1, ctrl, Qt::NoButton, KeyCommand::Help},
        {Qt::Key_F1, Qt::ShiftModifier | Qt::AltModifier, Qt::LeftButton, KeyCommand::Help},
        {Qt::Key_A, ctrl, Qt::NoButton, KeyCommand::None},
        {Qt::Key_F2, Qt::NoModifier, Qt::NoButton, KeyCommand::None},
    };
    for (const Case& c : cases) {
        // Ors the key code with the modifier flags into the int QKeySequence takes, so a failing
        // row is labelled by its shortcut text, for example "Ctrl+S".
        SCOPED_TRACE(QKeySequence(c.key | int(c.modifiers)).toString().toStdString());
        EXPECT_EQ(MatchKey(c.key, c.modifiers, c.buttons), c.expected);
    }
}

namespace {

// Starts the program, puts the focus on the output-folder edit, spies on the clicked signal of
// eight buttons and counts the key presses that still reach the focused edit.
class AppKeyboard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test.Start());
        // Shortcuts are typed into a focused text control, so the tests can also see that the
        // letter reached it after the shortcut ran.
        focused = test.Main().edtOutputFolder;
        focused->setFocus();
        TFrmMainForm& m = test.Main();
        buttons = {{"btnOpenFile", m.btnOpenFile},   {"btnRemoveFile", m.btnRemoveFile},
                   {"btnClearFile", m.btnClearFile}, {"btnOptions", m.btnOptions},
                   {"btnPlay", m.btnPlay},           {"btnPause", m.btnPause},
                   {"btnStop", m.btnStop},           {"btnConvert", m.btnConvert}};
        for (auto& [name, button] : buttons)
            spies.emplace(name, std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
        // The filter only observes: it returns false, so counting changes nothing the edit
        // receives.
        focused->installEventFilter(&counter);
    }

    // The buttons clicked since the last call.
    std::vector<std::string> Clicked() {
        // Reports names in the map's alphabetical order and clears every spy, so each call sees
        // only the clicks since the previous call; a button clicked twice is listed once.
        std::vector<std::string> clicked;
        for (auto& [name, spy] : spies) {
            if (spy->count() > 0) clicked.push_back(name);
            spy->clear();
        }
        return clicked;
    }

    struct KeyCounter : QObject {
        int keys = 0;
        // Key presses other than the modifier keys themselves (a click with Ctrl held
        // presses Ctrl first).
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::KeyPress) return false;
            const int key = static_cast<QKeyEvent*>(e)->key();
            // With Ctrl held, QTest sends a Ctrl press before the letter; skipping the modifier
            // keys makes one shortcut count as one key.
            if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt) ++keys;
            return false;
        }
    } counter;

    TestProgramFolder folder;
    TestProgram test{folder};
    QWidget* focused = nullptr;
    std::map<std::string, QAbstractButton*> buttons;
    std::map<std::string, std::unique_ptr<QSignalSpy>> spies;
};

}  // namespace

// Ctrl+N and Ctrl+S both click btnConvert. After the n-th row the counter must equal n, which
// shows the shortcut does not swallow the key.
TEST_F(AppKeyboard, EachShortcutClicksItsButtonAndTheKeyStillReachesTheFocusedControl) {
    const std::pair<Qt::Key, const char*> rows[] = {
        {Qt::Key_O, "btnOpenFile"}, {Qt::Key_R, "btnRemoveFile"}, {Qt::Key_L, "btnClearFile"},
        {Qt::Key_I, "btnOptions"},  {Qt::Key_P, "btnPlay"},       {Qt::Key_U, "btnPause"},
        {Qt::Key_T, "btnStop"},     {Qt::Key_S, "btnConvert"},    {Qt::Key_N, "btnConvert"},
    };
    int keys = 0;
    for (const auto& [key, button] : rows) {
        SCOPED_TRACE(button);
        QTest::keyClick(focused, key, Qt::ControlModifier);
        EXPECT_EQ(Clicked(), std::vector<std::string>{button});
        EXPECT_EQ(counter.keys, ++keys);
    }
    EXPECT_TRUE(test.Options().isVisible());  // Ctrl+I opened it, not modal
    EXPECT_FALSE(test.Options().isModal());
}

TEST_F(AppKeyboard, CtrlWithShiftOrAltRunsNothing) {
    QTest::keyClick(focused, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(focused, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    // Ctrl+Shift+B must not open the folder browser, which the empty list of browser titles
    // checks; all three keys still reach the edit.
    QTest::keyClick(focused, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Clicked().empty());
    EXPECT_TRUE(test.browser.Titles.empty());
    EXPECT_EQ(counter.keys, 3);
}

TEST_F(AppKeyboard, F1WithAnyModifiersOpensTheHelpOfTheProgramFolder) {
    QTest::keyClick(focused, Qt::Key_F1);
    QTest::keyClick(focused, Qt::Key_F1, Qt::ControlModifier);
    QTest::keyClick(focused, Qt::Key_F1, Qt::ShiftModifier);
    // Each F1 opens the same Help.html under the program folder through the desktop fake, and none
    // clicks a button.
    const std::string help = folder.AppPath() + "Help.html";
    EXPECT_EQ(test.desktop.Opened, (std::vector<std::string>{help, help, help}));
    EXPECT_TRUE(Clicked().empty());
}

TEST_F(AppKeyboard, CtrlBChoosesTheOutputFolder) {
    TempFolder chosen;
    // The browser fake answers the next request with this folder, which then lands in the
    // output-folder edit.
    test.browser.Answers = {chosen.Path().string()};
    const std::string before = test.Main().edtOutputFolder->text().toStdString();
    QTest::keyClick(focused, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(test.browser.Titles, std::vector<std::string>{"Please select output folder:"});
    EXPECT_EQ(test.Main().edtOutputFolder->text().toStdString(), chosen.Path().string());
    // Opened in the output folder, which the program makes; never in the program folder.
    QTest::keyClick(focused, Qt::Key_B, Qt::ControlModifier);
    // The first browse starts at home/ under the program folder, the second at the folder the
    // first one chose; `before` is printed only when the check fails.
    EXPECT_EQ(test.browser.StartFolders,
              (std::vector<std::string>{folder.AppPath() + "home/", chosen.Path().string()}))
        << before;
}

TEST_F(AppKeyboard, KeysOfAnotherWindowAreNotTheMainWindowsConcern) {
    test.Main().btnOptions->click();
    // Discards the Options click, so only what the key does is counted.
    Clicked();
    // Ctrl+S typed into the frame-rate box of the options window must not click Convert on the
    // main window.
    QTest::keyClick(static_cast<QWidget*>(test.Options().cbbFramerate), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(Clicked().empty());
}
