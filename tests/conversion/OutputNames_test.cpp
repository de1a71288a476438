#include "conversion/OutputNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/MemoryFileSystem.h"

namespace {

// Counts the listings, and can let another program take a name right after each listing.
class WatchedFileSystem : public MemoryFileSystem {
public:
    std::vector<Entry> ListFolder(const std::string& folder) const override {
        ++listings;
        return MemoryFileSystem::ListFolder(folder);
    }
    mutable int listings = 0;
};

struct Taken {
    std::vector<std::string> files;    // in /out
    std::vector<std::string> folders;  // in /out
    std::string source;                // the name asked for
    std::string chosen;
};

TEST(OutputNames, TheRuleComparesBaseNamesWithoutCaseOrExtension) {
    const std::vector<Taken> cases = {
        {{}, {}, "clip.mp4", "clip.mp4"},
        {{"clip.mp4"}, {}, "clip.mp4", "clip_1.mp4"},
        {{"CLIP.AVI"}, {}, "clip.mp4", "clip_1.mp4"},              // any extension, any A-Z case
        {{"clip.mp4", "clip_1.wav"}, {}, "clip.mp4", "clip_2.mp4"},
        {{"clip.mp4", "clip_2.mp4"}, {}, "clip.mp4", "clip_1.mp4"},  // the first free one wins
        {{"my_clip.mov"}, {}, "my_clip.mp4", "my_clip_1.mp4"},     // a "_" of its own
        {{"clip_1.mp4"}, {}, "clip_1.mp4", "clip_1_1.mp4"},
        {{}, {"show"}, "show.mp3", "show.mp3"},                    // plain folders are passed
        {{"\xc3\x89t\xc3\xa9.mp4"}, {}, "\xc3\xa9t\xc3\xa9.mp4", "\xc3\xa9t\xc3\xa9.mp4"},  // A-Z only
        {{".mp4"}, {}, ".mp3", "_1.mp3"},                          // a name that is only an extension
    };
    for (const Taken& c : cases) {
        MemoryFileSystem fs;
        fs.AddFolder("/out");
        for (const std::string& file : c.files) fs.AddFile("/out/" + file, "old");
        for (const std::string& folder : c.folders) fs.AddFolder("/out/" + folder);
        TOutputNames names(fs, '/');
        EXPECT_EQ(names.Choose("/out/" + c.source), "/out/" + c.chosen) << c.source;
        const TOutputNames::TName reserved = names.Reserve("/out/" + c.source);
        SCOPED_TRACE(c.source);
        EXPECT_EQ(reserved.Path, "/out/" + c.chosen);
        EXPECT_TRUE(reserved.Created);
        EXPECT_EQ(fs.ReadFile(reserved.Path), std::string());  // taken on the disk, empty
    }
}

TEST(OutputNames, ABatchListsEachFolderOnceAndGivesEveryRowANameOfItsOwn) {
    WatchedFileSystem fs;
    fs.AddFolder("/out");
    fs.AddFolder("/other");
    fs.AddFile("/out/clip.avi", "old");
    TOutputNames names(fs, '/');
    names.Open();
    std::vector<std::string> got;
    for (int i = 0; i < 1000; ++i) got.push_back(names.Reserve("/out/clip.mp4").Path);
    got.push_back(names.Reserve("/out/clip_7.mp3").Path);  // the 7th is taken: its own counter
    got.push_back(names.Reserve("/other/clip.mp4").Path);
    names.Close();
    EXPECT_EQ(got[0], "/out/clip_1.mp4");
    EXPECT_EQ(got[999], "/out/clip_1000.mp4");
    EXPECT_EQ(got[1000], "/out/clip_7_1.mp3");
    EXPECT_EQ(got[1001], "/other/clip.mp4");
    EXPECT_EQ(fs.listings, 2);
    EXPECT_EQ(fs.Files.size(), 1003u);

    // Outside a batch every name starts from a fresh listing.
    fs.AddFile("/other/CLIP_1.avi", "someone else's");
    EXPECT_EQ(names.Reserve("/other/clip.mp4").Path, "/other/clip_2.mp4");
    EXPECT_EQ(fs.listings, 3);
}

// Another batch or the window took names after this batch listed the folder: creating the file
// fails, and the next name is taken instead of writing over theirs.
TEST(OutputNames, ANameTakenAfterTheListingIsPassedOver) {
    MemoryFileSystem fs;
    fs.AddFolder("/out");
    TOutputNames names(fs, '/');
    names.Open();
    EXPECT_EQ(names.Reserve("/out/clip.mp4").Path, "/out/clip.mp4");
    fs.AddFile("/out/clip_1.mp4", "the other batch's");
    fs.AddFile("/out/clip_2.mp4", "the window's");
    EXPECT_EQ(names.Reserve("/out/clip.mp4").Path, "/out/clip_3.mp4");
    EXPECT_EQ(fs.ReadFile("/out/clip_1.mp4"), "the other batch's");
    EXPECT_EQ(fs.ReadFile("/out/clip_2.mp4"), "the window's");

    // A folder that takes no file: the rule's name all the same, not created, and the rows
    // after it still get names of their own.
    fs.AddFolder("/locked");
    fs.ReadOnlyFolders.insert("/locked");
    const TOutputNames::TName first = names.Reserve("/locked/clip.mp4");
    EXPECT_EQ(first.Path, "/locked/clip.mp4");
    EXPECT_FALSE(first.Created);
    EXPECT_EQ(names.Reserve("/locked/clip.mp4").Path, "/locked/clip_1.mp4");
    EXPECT_FALSE(names.ReserveExactly("/locked/clip.mp4"));

    // A folder holding the very name is passed over too.
    fs.AddFolder("/out/show.mp3");
    EXPECT_EQ(names.Reserve("/out/show.mp3").Path, "/out/show_1.mp3");
}

TEST(OutputNames, AReleasedNameIsGivenAgain) {
    MemoryFileSystem fs;
    fs.AddFolder("/out");
    TOutputNames names(fs, '/');
    names.Open();
    for (int i = 0; i < 4; ++i) names.Reserve("/out/clip.mp4");  // clip, clip_1 ... clip_3
    fs.RemoveFile("/out/clip_1.mp4");
    names.Release("/out/clip_1.mp4");
    EXPECT_EQ(names.Reserve("/out/clip.mp4").Path, "/out/clip_1.mp4");
    EXPECT_EQ(names.Reserve("/out/clip.mp4").Path, "/out/clip_4.mp4");
    fs.RemoveFile("/out/clip.mp4");
    names.Release("/out/clip.mp4");
    EXPECT_EQ(names.Reserve("/out/clip.mp4").Path, "/out/clip.mp4");

    EXPECT_TRUE(names.ReserveExactly("/out/show.mp4"));
    EXPECT_FALSE(names.ReserveExactly("/out/show.mp4"));
    EXPECT_EQ(names.Reserve("/out/SHOW.mov").Path, "/out/SHOW_1.mov");
}

}  // namespace
