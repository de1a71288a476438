/*
 * Tests SelectOutputFolder, which opens a folder browser, judges the chosen folder and returns
 * either that folder or the current one. ScriptedBrowser stands in for the dialog with a fixed
 * answer and records each call. The fixture supplies a real StdFileSystem over a TempFolder and
 * records message boxes, so each test checks the returned path, the warnings shown and what is
 * left on disk. A choice is accepted only when it exists, its path holds no CR, LF or NUL, and a
 * "test" folder can be had inside it; otherwise, or on cancel, the current folder is returned and
 * created.
 */
#include "storage/OutputFolderChooser.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/MemoryFileSystem.h"
#include "fakes/RecordingMessageBoxes.h"
#include "fakes/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Gives the same answer on every call, with std::nullopt acting as cancel, and keeps each title
// and start folder it was asked with.
class ScriptedBrowser : public IFolderBrowser {
public:
    explicit ScriptedBrowser(std::optional<std::string> answer) : Answer(std::move(answer)) {}
    std::optional<std::string> BrowseForFolder(const std::string& title,
                                               const std::string& startFolder) override {
        Titles.push_back(title);
        StartFolders.push_back(startFolder);
        return Answer;
    }
    std::optional<std::string> Answer;
    std::vector<std::string> Titles;
    std::vector<std::string> StartFolders;
};

class StorageSelectOutputFolder : public ::testing::Test {
protected:
    // Runs one selection with the default separator and home, and checks that the browser opened
    // exactly once with the fixed title.
    std::string Select(const std::string& current, std::optional<std::string> chosen) {
        ScriptedBrowser browser(std::move(chosen));
        const std::string result = SelectOutputFolder(current, browser, Files, Boxes);
        EXPECT_EQ(browser.Titles, std::vector<std::string>{"Please select output folder:"});
        return result;
    }
    // Every box shown must be a warning with only an OK button and the program's caption.
    void ExpectWarnings(const std::vector<std::string>& texts) {
        EXPECT_EQ(Boxes.Texts(), texts);
        for (const auto& box : Boxes.Shown) {
            EXPECT_EQ(box.caption, "Kestrava");
            EXPECT_EQ(box.icon, IMessageBoxes::Icon::Warning);
            EXPECT_EQ(box.buttons, IMessageBoxes::Buttons::Ok);
        }
    }

    TempFolder Folder;
    StdFileSystem Files;
    RecordingMessageBoxes Boxes;
};

// The probe is removed after it succeeds, so the chosen folder stays empty; an accepted choice
// does not create the current folder.
TEST_F(StorageSelectOutputFolder, WritableFolderIsAcceptedAndTheProbeLeavesNothing) {
    const std::string chosen = Folder / "-Out \"x\" ü";
    fs::create_directory(chosen);
    EXPECT_EQ(Select(Folder / "current", chosen), chosen);
    EXPECT_TRUE(fs::is_empty(chosen));
    EXPECT_FALSE(fs::exists(Folder / "current"));  // the old folder is not made
    ExpectWarnings({});
}

// A "test" folder that already exists counts as writable and is neither removed nor emptied,
// whether or not it holds files.
TEST_F(StorageSelectOutputFolder, ExistingTestFolderIsLeftAloneEmptyOrNot) {
    for (const bool empty : {false, true}) {
        TempFolder folder;
        fs::create_directory(folder / "test");
        if (!empty) TempFolder::Write(folder / "test/keep.txt", "mine");
        EXPECT_EQ(Select("/unused", folder.Path().string()), folder.Path().string());
        EXPECT_TRUE(fs::is_directory(folder / "test")) << "empty: " << empty;
        if (!empty) {
            EXPECT_EQ(TempFolder::Read(folder / "test/keep.txt"), "mine");
        }
    }
    ExpectWarnings({});
}

TEST_F(StorageSelectOutputFolder, RefusedOrCancelledKeepsTheCurrentFolderAndMakesIt) {
    TempFolder::Write(Folder / "blocked", "");
    fs::create_directory(Folder / "ro");
    TempFolder::Write(Folder / "ro/test", "a file where the probe wants a folder");
    struct Case {
        std::optional<std::string> chosen;
        std::vector<std::string> warnings;
    };
    // Cancel shows nothing. A missing path, a regular file or an empty string warns that the path
    // is invalid. A folder whose "test" entry is a regular file warns that it is read-only. Each
    // round uses a new nested current folder, which must exist afterwards.
    const Case cases[] = {
        {std::nullopt, {}},
        {Folder / "no such folder", {"The path is invalid."}},
        {Folder / "blocked", {"The path is invalid."}},
        {std::string(), {"The path is invalid."}},
        {Folder / "ro", {"This is a read-only path."}},
    };
    int n = 0;
    for (const Case& c : cases) {
        Boxes.Shown.clear();
        const std::string current = Folder / ("cur " + std::to_string(n++) + "/deep");
        EXPECT_EQ(Select(current, c.chosen), current);
        EXPECT_TRUE(fs::is_directory(current));
        ExpectWarnings(c.warnings);
    }
    // The file that blocked the probe is untouched, and the missing choice is not created.
    EXPECT_EQ(TempFolder::Read(Folder / "ro/test"), "a file where the probe wants a folder");
    EXPECT_FALSE(fs::exists(Folder / "no such folder"));
}

// A folder whose name holds CR or LF exists on this system, but the settings file cannot hold
// it: it is refused like a missing one. Quotes and blanks are accepted.
TEST_F(StorageSelectOutputFolder, FolderNamesWithLineBreaksAreRefused) {
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        {"x\rSHUTDOWN=1", false}, {"x\nSHUTDOWN=1", false}, {"x\r\nSHUTDOWN=1", false},
        {"x\r\n", false},         {"\"x\" 'y'", true},     {" x  y ", true},
    };
    const std::string current = Folder / "current";
    for (const Case& c : cases) {
        Boxes.Shown.clear();
        const std::string chosen = Folder / c.name;
        fs::create_directory(chosen);
        EXPECT_EQ(Select(current, chosen), c.accepted ? chosen : current)
            << testing::PrintToString(c.name);
        ExpectWarnings(c.accepted ? std::vector<std::string>{}
                                  : std::vector<std::string>{"The path is invalid."});
        EXPECT_TRUE(fs::is_empty(chosen));  // no probe left behind, none made when refused
    }
    // A NUL ends the name for the system, which would then probe another folder: refused too.
    fs::create_directory(Folder / "x");
    Boxes.Shown.clear();
    EXPECT_EQ(Select(current, Folder / "x" + std::string("\0y", 2)), current);
    ExpectWarnings({"The path is invalid."});
}

// The browser starts at the current folder when it exists, or else at the home argument. Home is
// passed through as given, even when empty and even though it is never created.
TEST_F(StorageSelectOutputFolder, TheBrowserOpensInTheCurrentFolderOrElseAtHome) {
    fs::create_directory(Folder / "current out");
    struct Case {
        std::string current, home, start;
    };
    const Case cases[] = {
        {Folder / "current out", Folder / "home", Folder / "current out"},
        {Folder / "missing out", Folder / "home", Folder / "home"},
        {"", Folder / "home", Folder / "home"},
        {Folder / "missing out", "", ""},
    };
    for (const Case& c : cases) {
        ScriptedBrowser browser(std::nullopt);
        SelectOutputFolder(c.current, browser, Files, Boxes, '/', c.home);
        EXPECT_EQ(browser.StartFolders, std::vector<std::string>{c.start}) << c.current;
        fs::remove_all(Folder / "missing out");  // a cancelled browse made it
    }
}

// The current folder sits under a regular file, so it cannot be made. That failure is silent and
// the path still comes back unchanged.
TEST_F(StorageSelectOutputFolder, CurrentFolderThatCannotBeMadeIsStillReturned) {
    TempFolder::Write(Folder / "file", "");
    EXPECT_EQ(Select(Folder / "file/out", std::nullopt), Folder / "file/out");
    ExpectWarnings({});
}

// A read-only medium, in memory: the probe fails, the warning shows, no "test" is left behind.
TEST(StorageSelectOutputFolderMemory, ReadOnlyFolderUnderWindowsNaming) {
    MemoryFileSystem files('\\');
    files.AddFolder("E:\\");
    files.AddFolder("D:\\Out");
    files.ReadOnlyFolders.insert("E:");
    RecordingMessageBoxes boxes;
    ScriptedBrowser readOnly("E:\\");
    EXPECT_EQ(SelectOutputFolder("C:\\Kestrava Output Folder", readOnly, files, boxes, '\\'),
              "C:\\Kestrava Output Folder");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"This is a read-only path."});
    EXPECT_TRUE(files.DirectoryExists("C:\\Kestrava Output Folder"));
    EXPECT_TRUE(files.ListFolder("E:\\").empty());

    // The boxes recorder still holds the earlier warning, so only the return value and the empty
    // folder are checked here.
    ScriptedBrowser writable("D:\\Out");
    EXPECT_EQ(SelectOutputFolder("C:\\Kestrava Output Folder", writable, files, boxes, '\\'),
              "D:\\Out");
    EXPECT_TRUE(files.ListFolder("D:\\Out").empty());
}

}  // namespace
