/*
 * Tests TUserSettings, which loads and saves two check boxes and an output-folder text box through
 * the [USRInfo] section of Config/UserSettings.ini under a program folder. It also remembers the
 * folder of the last chosen file as InitDir. The fixture makes a real program folder with Config
 * and memory boxes that start ticked with the default output text; one test swaps in
 * MemoryFileSystem to count saves. Exact byte checks also fix key order: new keys follow in the
 * order first written, and existing keys keep their place.
 */
#include "storage/UserSettings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/MemoryCheckBox.h"
#include "fakes/MemoryFileSystem.h"
#include "fakes/MemoryTextBox.h"
#include "fakes/TempFolder.h"
#include "storage/Errors.h"

namespace {

const std::string kDefaultOutput = "/home/u/Kestrava Output Folder";

// A program folder with its Config folder, as the build makes it.
class StorageUserSettings : public ::testing::Test {
protected:
    // Config is made here because saving never creates it.
    StorageUserSettings() { std::filesystem::create_directory(Folder / "Config"); }
    std::string Ini() const { return Folder / "Config/UserSettings.ini"; }

    TempFolder Folder;
    MemoryCheckBox Show{true};  // the window's own design ticks it
    MemoryCheckBox Shutdown{true};
    MemoryTextBox Output{kDefaultOutput};
};

// With no file, loading clears both boxes despite their ticked start and leaves the text box as it
// was. ReadInitDir returns its fallback, and nothing is created.
TEST_F(StorageUserSettings, FirstStartGivesTheDefaults) {
    const TUserSettings settings(Folder.Slash());
    settings.LoadUserSettings(Show, Shutdown, Output);
    EXPECT_FALSE(Show.Value);
    EXPECT_FALSE(Shutdown.Value);
    EXPECT_EQ(Output.Value, kDefaultOutput);
    EXPECT_EQ(settings.ReadInitDir("/home/u/"), "/home/u/");
    EXPECT_FALSE(std::filesystem::exists(Ini()));
}

// A box is ticked only when its trimmed value is exactly "1": " 1 " counts, while "01" and "true"
// do not.
TEST_F(StorageUserSettings, OnlyTheValueOneTicksABox) {
    struct Case {
        const char* value;
        bool ticked;
    };
    const Case cases[] = {{"1", true},   {" 1 ", true}, {"true", false}, {"01", false},
                          {"0", false},  {"", false},   {"yes", false}};
    for (const Case& c : cases) {
        TempFolder::Write(Ini(), std::string("[USRInfo]\r\nSHWDDir=") + c.value +
                                     "\r\nSHUTDOWN=" + c.value + "\r\n");
        Show.Value = Shutdown.Value = !c.ticked;
        TUserSettings(Folder.Slash()).LoadUserSettings(Show, Shutdown, Output);
        EXPECT_EQ(Show.Value, c.ticked) << c.value;
        EXPECT_EQ(Shutdown.Value, c.ticked) << c.value;
    }
    EXPECT_EQ(Output.Value, kDefaultOutput);  // no OutDir: the box keeps its text
}

// The first save writes SHWDDir, SHUTDOWN and OutDir in that order into a new file, keeping the
// path's blanks, quotes and non-ASCII bytes. A fresh load restores all three.
TEST_F(StorageUserSettings, FirstCloseWritesTheThreeKeysAndRoundTrips) {
    TUserSettings settings(Folder.Slash());
    Shutdown.Value = false;
    Output.Value = "/media/d/Out 'x' ü";
    settings.SaveUserSettings(Show, Shutdown, Output);
    EXPECT_EQ(TempFolder::Read(Ini()),
              "\r\n[USRInfo]\r\nSHWDDir=1\r\nSHUTDOWN=0\r\nOutDir=/media/d/Out 'x' ü\r\n");

    MemoryCheckBox show, shutdown(true);
    MemoryTextBox output(kDefaultOutput);
    TUserSettings(Folder.Slash()).LoadUserSettings(show, shutdown, output);
    EXPECT_TRUE(show.Value);
    EXPECT_FALSE(shutdown.Value);
    EXPECT_EQ(output.Value, "/media/d/Out 'x' ü");
}

TEST_F(StorageUserSettings, InitDirComesFirstWhenFilesWereAddedBeforeClosing) {
    TUserSettings settings(Folder.Slash());
    // SaveInitDir keeps the path up to and including its last separator, here "/media/clips/". A
    // repeat adds no second key, and a path without a separator leaves the stored value alone.
    settings.SaveInitDir("/media/clips/a b.mp4");
    settings.SaveInitDir("/media/clips/a b.mp4");  // written twice after an add, same value
    settings.SaveInitDir("no folder part.mp4");     // stores nothing
    Show.Value = false;
    settings.SaveUserSettings(Show, Shutdown, Output);
    EXPECT_EQ(TempFolder::Read(Ini()),
              "\r\n[USRInfo]\r\nInitDir=/media/clips/\r\nSHWDDir=0\r\nSHUTDOWN=1\r\nOutDir=" +
                  kDefaultOutput + "\r\n");
    EXPECT_EQ(settings.ReadInitDir("/home/u/"), "/media/clips/");
}

// Each of the three keys saved by SaveUserSettings replaces the whole file, so ReplaceCount
// reaches 3. An empty path is skipped, and a backslash path given its separator stores
// "D:\Clips\".
TEST_F(StorageUserSettings, EachWriteSavesTheWholeFile) {
    MemoryFileSystem files;
    files.AddFolder("/opt/kestrava/Config");
    TUserSettings settings("/opt/kestrava/", files);
    settings.SaveUserSettings(Show, Shutdown, Output);
    EXPECT_EQ(files.ReplaceCount, 3);
    settings.SaveInitDir("");  // no file chosen yet: nothing written
    EXPECT_EQ(files.ReplaceCount, 3);
    settings.SaveInitDir("D:\\Clips\\x.avi", '\\');
    EXPECT_EQ(files.ReplaceCount, 4);
    EXPECT_EQ(settings.ReadInitDir("/"), "D:\\Clips\\");
}

TEST_F(StorageUserSettings, MissingConfigFolderMakesSaveFailAndIsNeverCreated) {
    std::filesystem::remove(Folder / "Config");
    TUserSettings settings(Folder.Slash());
    // Both saves throw FileError rather than creating the missing Config folder.
    EXPECT_THROW(settings.SaveUserSettings(Show, Shutdown, Output), FileError);
    EXPECT_THROW(settings.SaveInitDir("/media/a.mp4"), FileError);
    EXPECT_FALSE(std::filesystem::exists(Folder / "Config"));
}

// A hand-edited OutDir may be relative; the encoders run in the program folder, so that is the
// folder it names, and the box shows it whole.
TEST_F(StorageUserSettings, RelativeOutDirIsTakenFromTheProgramFolder) {
    struct Case {
        const char* stored;
        std::string shown;
    };
    // Any OutDir not starting with '/' gets the program folder put in front as it is, with no
    // resolving of ".", ".." or "~".
    const Case cases[] = {
        {"out", Folder.Slash() + "out"},
        {"./out 'x'", Folder.Slash() + "./out 'x'"},
        {"../shared", Folder.Slash() + "../shared"},
        {"~/Videos", Folder.Slash() + "~/Videos"},
        {"/media/abs", "/media/abs"},
    };
    for (const Case& c : cases) {
        TempFolder::Write(Ini(), std::string("[USRInfo]\r\nOutDir=") + c.stored + "\r\n");
        TUserSettings(Folder.Slash()).LoadUserSettings(Show, Shutdown, Output);
        EXPECT_EQ(Output.Value, c.shown) << c.stored;
    }
}

// A folder name may hold CR and LF on this system. Such a folder is never written into the
// settings, where it would make a line of its own ("SHUTDOWN=1"); quotes and blanks are kept.
struct CraftedName {
    const char* label;
    std::string name;
    bool storable;
};
const CraftedName kCraftedNames[] = {
    {"CR", "x\rSHUTDOWN=1\r", false},
    {"LF", "x\nSHUTDOWN=1\n", false},
    {"CRLF", "x\r\nSHUTDOWN=1\r\n", false},
    {"CRLFNoEnd", "x\r\nSHUTDOWN=1", false},
    {"NUL", std::string("x\0SHUTDOWN=1", 12), false},
    {"Quotes", "\"x\" 'y'", true},
    {"Blanks", " x  y", true},  // a trailing blank would be trimmed when read back
};

// For an unstorable name the file keeps its previous bytes and SaveInitDir does not throw. Either
// way a later load must find SHUTDOWN clear, which shows no extra line got in.
TEST_F(StorageUserSettings, InitDirWithALineBreakIsNotRemembered) {
    const std::string before = "\r\n[USRInfo]\r\nInitDir=/media/old/\r\nSHUTDOWN=0\r\n";
    for (const CraftedName& c : kCraftedNames) {
        TempFolder::Write(Ini(), before);
        TUserSettings settings(Folder.Slash());
        settings.SaveInitDir("/media/" + c.name + "/clip.mp4");
        if (c.storable) {
            EXPECT_EQ(settings.ReadInitDir("/"), "/media/" + c.name + "/") << c.label;
        } else {
            EXPECT_EQ(TempFolder::Read(Ini()), before) << c.label;
        }
        settings.LoadUserSettings(Show, Shutdown, Output);
        EXPECT_FALSE(Shutdown.Value) << c.label;
    }
}

// SaveUserSettings leaves the text box showing the unstorable name but keeps the old OutDir in the
// file, while still writing the other two keys. A reload then shows the stored folder.
TEST_F(StorageUserSettings, OutputFolderWithALineBreakStaysInTheBoxButNotInTheFile) {
    for (const CraftedName& c : kCraftedNames) {
        TempFolder::Write(Ini(), "\r\n[USRInfo]\r\nOutDir=/media/old\r\n");
        TUserSettings settings(Folder.Slash());
        Show.Value = true;
        Shutdown.Value = false;
        Output.Value = "/media/" + c.name;
        settings.SaveUserSettings(Show, Shutdown, Output);
        EXPECT_EQ(Output.Value, "/media/" + c.name) << c.label;
        const std::string outDir = c.storable ? "/media/" + c.name : "/media/old";
        EXPECT_EQ(TempFolder::Read(Ini()),
                  "\r\n[USRInfo]\r\nOutDir=" + outDir + "\r\nSHWDDir=1\r\nSHUTDOWN=0\r\n")
            << c.label;
        MemoryTextBox output(kDefaultOutput);
        settings.LoadUserSettings(Show, Shutdown, output);
        EXPECT_EQ(output.Value, outDir) << c.label;
        EXPECT_FALSE(Shutdown.Value) << c.label;
    }
}

// The content holds a bare CR, a bare LF and a NUL. Lines split at both breaks and stop at the
// NUL, so OutDir reads "/x" and "[rest" is lost. Both boxes clear because their keys are missing,
// and the save rewrites the remaining lines with CR LF.
TEST_F(StorageUserSettings, CorruptFileLoadsWhatItCanAndSaveKeepsTheRest) {
    TempFolder::Write(Ini(), std::string("garbage\r[USRInfo]\nOutDir = /x \0[rest", 40));
    TUserSettings settings(Folder.Slash());
    settings.LoadUserSettings(Show, Shutdown, Output);
    EXPECT_EQ(Output.Value, "/x");
    settings.SaveUserSettings(Show, Shutdown, Output);
    EXPECT_EQ(TempFolder::Read(Ini()),
              "garbage\r\n[USRInfo]\r\nOutDir=/x\r\nSHWDDir=0\r\nSHUTDOWN=0\r\n");
}

}  // namespace
