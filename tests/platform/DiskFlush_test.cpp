// Flushing to the disk with fsync(2), and the file system the program saves its settings with.
#include "platform/DiskFlush.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "TestFolder.h"
#include "storage/Errors.h"

namespace {

// Reads the whole file as bytes.
std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// FlushFile reports failure by throwing FileError, while FlushFolder returns false.
TEST(PlatformDiskFlush, FlushesFilesAndFoldersAndNamesWhatItCannotFlush) {
    TestFolder folder;
    const auto file = folder.WriteFile("a b 'c'.ini", "x");
    PosixDiskFlush flush;
    EXPECT_NO_THROW(flush.FlushFile(file.string()));
    EXPECT_TRUE(flush.FlushFolder(folder.Path().string()));

    const std::string missing = (folder.Path() / "missing.ini").string();
    try {
        flush.FlushFile(missing);
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        // The message names the failing path in double quotes.
        EXPECT_NE(std::string(error.what()).find("\"" + missing + "\""), std::string::npos);
    }
    EXPECT_FALSE(flush.FlushFolder(missing));
    // A regular file passed as a folder fails as well.
    EXPECT_FALSE(flush.FlushFolder(file.string()));  // not a folder
}

TEST(PlatformDiskFlush, TheDurableFileSystemReplacesAndCleansUp) {
    TestFolder folder;
    const auto file = folder.WriteFile("UserSettings.ini", "old");
    // A leftover temporary named after the settings file, as an interrupted save would leave it.
    folder.WriteFile(".UserSettings.ini.tmp12345678", "left by a killed save");
    DurableFileSystem().ReplaceFile(file.string(), "new");
    EXPECT_EQ(Read(file), "new");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    // Only the settings file remains: the leftover is removed and no new temporary stays behind.
    EXPECT_EQ(names, std::vector<std::string>{"UserSettings.ini"});
}

}  // namespace
