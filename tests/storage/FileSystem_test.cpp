/*
 * Tests StdFileSystem against a real temporary folder. It covers ReplaceFile's byte-exact replace
 * through a dot-prefixed temporary file beside the target, the errors it raises and the stale
 * temporary files it clears, and the order of disk flushes around the rename through an injected
 * IDiskFlush. It also covers AppendFile, ReadFile and the folder calls. Each test makes its own
 * TempFolder and StdFileSystem, so no state passes between tests.
 */
#include "storage/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "fakes/TempFolder.h"
#include "storage/Errors.h"

namespace {

namespace fs = std::filesystem;

// Collects the bare names of the folder's direct entries and sorts them, since directory_iterator
// gives no order; subfolders are named but not entered.
std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The message names the file, so the user knows which one failed.
void ExpectFileErrorNaming(const std::function<void()>& action, const std::string& path) {
    // The test fails if the action returns normally, and any exception other than FileError
    // escapes and fails it as well. The path must appear wrapped in double quotes somewhere in
    // what().
    try {
        action();
        ADD_FAILURE() << "no FileError for " << path;
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find("\"" + path + "\""), std::string::npos)
            << error.what();
    }
}

// Starts from a 10000-byte file, so each shorter write proves the old tail is cut off. The
// contents carry NUL, CR LF and a high byte to show no text translation, and the empty string to
// show a zero-length result.
TEST(StorageStdFileSystem, ReplaceFileWritesExactBytesAndLeavesNoTemporaryFile) {
    TempFolder folder;
    StdFileSystem files;
    // The name starts with a dash and holds quotes, a blank and a non-ASCII letter, so it only
    // matches if it is handled as an opaque path.
    const std::string path = folder / "-a \"b\" ü.ini";
    const std::string contents[] = {std::string("x\0y\r\n\xff", 6), "", "short"};
    TempFolder::Write(path, std::string(10000, 'o'));
    // Permissions are narrowed before any replace, so the last check can show the replacing file
    // ends with these same bits.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    for (const std::string& bytes : contents) {
        files.ReplaceFile(path, bytes);
        EXPECT_EQ(TempFolder::Read(path), bytes);
        // Exactly one entry after each round: the temporary file used for that write is gone.
        EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"-a \"b\" ü.ini"});
    }
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// There are three ways the target cannot be written. Each must throw a FileError naming the target
// and must leave every existing entry as it was, with nothing added.
TEST(StorageStdFileSystem, ReplaceFileFailureNamesTheFileAndLeavesNothingBehind) {
    TempFolder folder;
    StdFileSystem files;
    TempFolder::Write(folder / "plain", "keep");
    // A nonempty folder as target: the file inside must survive, so the failed replace neither
    // removes nor empties it.
    fs::create_directory(folder / "dir.ini");
    TempFolder::Write(folder / "dir.ini/inside", "keep too");
    const std::string targets[] = {folder / "Config/UserSettings.ini",  // missing folder
                                   folder / "plain/UserSettings.ini",   // parent is a file
                                   folder / "dir.ini"};                 // target is a folder
    for (const std::string& target : targets)
        ExpectFileErrorNaming([&] { files.ReplaceFile(target, "new"); }, target);
    // Only the two prepared entries remain, so there is no temporary file and no Config folder.
    EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"dir.ini", "plain"}));
    EXPECT_EQ(NamesIn(folder.Path() / "dir.ini"), std::vector<std::string>{"inside"});
    EXPECT_EQ(TempFolder::Read(folder / "plain"), "keep");
}

// A save cut short (the program killed, the power gone) leaves its temporary file beside the
// file. The next replace of the same file removes it; nothing else is touched.
TEST(StorageStdFileSystem, ReplaceFileRemovesStaleTemporaryFilesOfThatFileOnly) {
    TempFolder folder;
    StdFileSystem files;
    const std::string path = folder / "UserSettings.ini";
    TempFolder::Write(path, "old");
    // Stale names are a dot, the target's full name, ".tmp" and exactly eight characters from 0-9
    // and a-z. The all-z name shows that letters beyond f count.
    const std::string stale[] = {".UserSettings.ini.tmp0a1b2c3d", ".UserSettings.ini.tmpzzzzzzzz"};
    const std::string kept[] = {
        ".UserSettings.ini.tmp",           ".UserSettings.ini.tmp0a1b2c3",  // suffix too short
        ".UserSettings.ini.tmp0a1b2c3d4",  ".UserSettings.ini.tmp0A1B2C3D",  // too long; capitals
        ".UserProfileInfo.ini.tmp0a1b2c3d", "UserSettings.ini.tmp0a1b2c3d",  // another file; no dot
        ".UserSettings.ini.bak",           "log.txt"};
    for (const std::string& name : stale) TempFolder::Write(folder / name, "half a save");
    for (const std::string& name : kept) TempFolder::Write(folder / name, "mine");
    fs::create_directory(folder / ".UserSettings.ini.tmpfolder1");  // a folder: left alone
    TempFolder::Write(folder / ".UserSettings.ini.tmpfolder1/inside", "mine");

    files.ReplaceFile(path, "new");

    EXPECT_EQ(TempFolder::Read(path), "new");
    // The listing must hold every kept name, the target and the folder, while the two stale files
    // are absent.
    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    expected.push_back("UserSettings.ini");
    expected.push_back(".UserSettings.ini.tmpfolder1");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(folder.Path()), expected);
    // Kept files still hold their own bytes, so they were neither removed nor overwritten.
    for (const std::string& name : kept) EXPECT_EQ(TempFolder::Read(folder / name), "mine") << name;
}

// Records each flush with what the target and the flushed file hold at that moment.
class RecordingFlush : public IDiskFlush {
public:
    explicit RecordingFlush(std::string target) : target_(std::move(target)) {}
    // Reads both files at the moment of the flush, so each step shows whether the rename has
    // happened yet. The flushed name is cut to ten characters, dropping the temporary file's
    // varying suffix: ".a.ini.tmp0a1b2c3d" becomes ".a.ini.tmp".
    void FlushFile(const std::string& path) override {
        Steps.push_back("file " + fs::path(path).filename().string().substr(0, 10) + " holds " +
                        TempFolder::Read(path) + ", target holds " + TempFolder::Read(target_));
        if (RemoveOnce) {  // as a second program saving the same file cleans up
            RemoveOnce = false;
            fs::remove(path);
        }
        // Also throws when the file is gone, which is the case right after the one-time removal.
        if (Fail || !fs::exists(path)) throw FileError("Cannot flush \"" + path + "\". Input/output error");
    }
    // Returning false reports the folder as not flushed, so the test also shows ReplaceFile does
    // not treat that as an error.
    bool FlushFolder(const std::string& folder) override {
        Steps.push_back("folder " + folder + ", target holds " + TempFolder::Read(target_));
        return false;  // a folder that cannot be flushed changes nothing
    }
    std::vector<std::string> Steps;
    // Fail makes every file flush throw. RemoveOnce deletes the flushed file on the next flush
    // only, then clears itself.
    bool Fail = false;
    bool RemoveOnce = false;

private:
    std::string target_;
};

// The new content reaches the disk before it replaces the old, and the rename after it: a
// power cut leaves one of the two. A flush that fails leaves the old file as it was.
TEST(StorageStdFileSystem, ReplaceFileFlushesTheNewFileBeforeTheRenameAndTheFolderAfter) {
    TempFolder folder;
    const std::string path = folder / "a.ini";
    TempFolder::Write(path, "old");
    RecordingFlush flush(path);
    StdFileSystem files(&flush);
    files.ReplaceFile(path, "new");
    // One file flush happens while the target still holds "old". Then one flush of the target's
    // parent folder happens after the rename, when the target already holds "new".
    EXPECT_EQ(flush.Steps, (std::vector<std::string>{
                               "file .a.ini.tmp holds new, target holds old",
                               "folder " + folder.Path().string() + ", target holds new"}));
    EXPECT_EQ(TempFolder::Read(path), "new");

    flush.Steps.clear();
    flush.Fail = true;
    ExpectFileErrorNaming([&] { files.ReplaceFile(path, "newer"); }, path);
    // The failing flush is the only step: no rename and no folder flush follow, the target keeps
    // "new", and the temporary file is removed.
    EXPECT_EQ(flush.Steps.size(), 1u);
    EXPECT_EQ(TempFolder::Read(path), "new");
    EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"a.ini"});

    // Our temporary file taken away meanwhile: written once more.
    flush.Fail = false;
    flush.RemoveOnce = true;
    flush.Steps.clear();
    files.ReplaceFile(path, "newest");
    // Three steps: the first flush loses its file and throws, the file is written and flushed
    // again, and then the folder is flushed.
    EXPECT_EQ(flush.Steps.size(), 3u);
    EXPECT_EQ(TempFolder::Read(path), "newest");
    EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"a.ini"});
}

// The first call creates the file and the second adds to its end. NUL and CR LF pass through
// unchanged, giving exactly 10 bytes.
TEST(StorageStdFileSystem, AppendFileCreatesThenAppends) {
    TempFolder folder;
    StdFileSystem files;
    const std::string path = folder / "log.txt";
    files.AppendFile(path, "one\r\n");
    files.AppendFile(path, std::string("t\0o\r\n", 5));
    EXPECT_EQ(TempFolder::Read(path), std::string("one\r\nt\0o\r\n", 10));
    ExpectFileErrorNaming([&] { files.AppendFile(folder / "missing/log.txt", "x"); },
                          folder / "missing/log.txt");
}

// ReadFile gives nullopt only for a missing path. A path that exists but cannot be read as a file,
// here the folder itself, throws FileError naming it.
TEST(StorageStdFileSystem, ReadFileTellsMissingFromUnreadable) {
    TempFolder folder;
    StdFileSystem files;
    TempFolder::Write(folder / "f", std::string("a\0b", 3));
    EXPECT_EQ(files.ReadFile(folder / "f"), std::string("a\0b", 3));
    EXPECT_EQ(files.ReadFile(folder / "none"), std::nullopt);
    ExpectFileErrorNaming([&] { (void)files.ReadFile(folder.Path().string()); },
                          folder.Path().string());
}

TEST(StorageStdFileSystem, FoldersAndEntries) {
    TempFolder folder;
    StdFileSystem files;
    files.CreateDirectories(folder / "a/b c/d");
    files.CreateDirectories(folder / "a/b c/d");  // existing: no error
    TempFolder::Write(folder / "a/file", "12345");
    // A symlink to a folder, used to show that listing and removal treat it as something other
    // than a plain directory.
    fs::create_directory_symlink(folder / "a/b c", folder / "a/link");

    EXPECT_TRUE(files.DirectoryExists(folder / "a/b c/d"));
    EXPECT_FALSE(files.DirectoryExists(folder / "a/file"));
    EXPECT_TRUE(files.FileExists(folder / "a/file"));
    EXPECT_FALSE(files.FileExists(folder / "a"));
    EXPECT_FALSE(files.FileExists(folder / "none"));
    // FileSize is the byte count, 5 for "12345"; a missing path throws rather than giving zero.
    EXPECT_EQ(files.FileSize(folder / "a/file"), 5);
    EXPECT_THROW((void)files.FileSize(folder / "none"), FileError);
    ExpectFileErrorNaming([&] { files.CreateDirectories(folder / "a/file/sub"); },
                          folder / "a/file/sub");

    // Entries come in no set order, so they are sorted by name before checking.
    auto entries = files.ListFolder(folder / "a");
    std::sort(entries.begin(), entries.end(),
              [](const auto& x, const auto& y) { return x.name < y.name; });
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "b c");
    EXPECT_TRUE(entries[0].plainDirectory);
    EXPECT_EQ(entries[1].name, "file");
    EXPECT_FALSE(entries[1].plainDirectory);
    // plainDirectory is false for the link even though it points at a folder.
    EXPECT_EQ(entries[2].name, "link");
    EXPECT_FALSE(entries[2].plainDirectory);
    // A missing folder lists as empty instead of throwing.
    EXPECT_TRUE(files.ListFolder(folder / "none").empty());

    // RemoveDirectory answers false, without throwing, for a nonempty folder, a file, a link and a
    // missing folder. Only an empty real folder is removed.
    EXPECT_FALSE(files.RemoveDirectory(folder / "a/b c"));  // not empty
    EXPECT_FALSE(files.RemoveDirectory(folder / "a/file"));
    EXPECT_FALSE(files.RemoveDirectory(folder / "a/link"));
    EXPECT_TRUE(files.RemoveDirectory(folder / "a/b c/d"));
    EXPECT_FALSE(files.DirectoryExists(folder / "a/b c/d"));
    EXPECT_FALSE(files.RemoveDirectory(folder / "a/b c/d"));
}

}  // namespace
