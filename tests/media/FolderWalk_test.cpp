/*
 * Checks that TFolderWalker lists files of accepted types folder by folder in name order, searches
 * each real folder once however many links lead to it, and reports the links it did not follow and
 * the folders it could not read. TreeReader holds a file tree in memory, built with Folder, File
 * and Link, and the walker reads it back through FolderIdentity and ReadFolder, both of which
 * resolve links on the way. The fixture builds /in with two nested subfolders and five files. Walk
 * makes a new walker for each call, so only the last test, which keeps one walker, sees folders
 * remembered between walks.
 */
#include "media/FolderWalk.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "media/SourceTypes.h"
#include "storage/Errors.h"

namespace {

using Kind = IFolderReader::TKind;

// Folders in memory: each has an inode; a path is read through the links on its way, as the
// system reads it.
class TreeReader : public IFolderReader {
public:
    // One name inside a folder; target is empty for files and folders and non-empty for links.
    struct Item {
        Kind kind = Kind::File;
        std::string target;  // a link's: the absolute path it leads to
    };

    // Gives the folder the next inode from 100 upward, so the root "" gets 100, and adds it to its
    // parent unless it is the root; a repeated call keeps the first inode because emplace does not
    // overwrite.
    void Folder(const std::string& path) {
        folders_[path];
        inodes_.emplace(path, inodes_.size() + 100);
        if (!path.empty()) Add(path, Item{Kind::Folder, ""});
    }
    void File(const std::string& path, Kind kind = Kind::File) { Add(path, Item{kind, ""}); }
    // A link is stored as Missing; ReadFolder replaces that with the kind of what the target
    // resolves to, so a link to nowhere stays Missing.
    void Link(const std::string& path, const std::string& target) { Add(path, Item{Kind::Missing, target}); }
    std::set<std::string> locked;  // folders that cannot be read
    int reads = 0;

    // The first field is 1 for every folder, so the inode alone tells folders apart; a path that
    // resolves to a file or to nothing gives nullopt, which the last test expects to be reported
    // as "is no folder".
    std::optional<TIdentity> FolderIdentity(const std::string& path) override {
        const std::string real = Resolve(path);
        if (!folders_.count(real)) return std::nullopt;
        return TIdentity{1, Inode(real)};
    }
    // Lists the real folder's entries in name order, since folders_ is a std::map; a locked folder
    // throws FileError, whose text the walker is expected to put into its Unreadable note.
    std::vector<TEntry> ReadFolder(const std::string& folder) override {
        ++reads;
        const std::string real = Resolve(folder);
        if (locked.count(real)) throw FileError("cannot be read: Permission denied");
        std::vector<TEntry> entries;
        for (const auto& [name, item] : folders_.at(real)) {
            TEntry entry;
            entry.Name = name;
            entry.Link = !item.target.empty();
            // Example: in /in/sub, the link up resolves to "/in", a folder, so it is reported as
            // Folder with /in's inode, and the walker can tell that folder was searched already.
            const std::string leads = Resolve(real + "/" + name);
            if (folders_.count(leads)) {
                entry.Kind = Kind::Folder;
                entry.Identity = TIdentity{1, Inode(leads)};
            } else {
                // A plain item keeps its stored kind, such as Pipe; a link takes the kind of the
                // file it leads to, or stays Missing when it leads nowhere, as /in/dangling does.
                entry.Kind = entry.Link ? Kind::Missing : item.kind;
                if (entry.Link && Files().count(leads)) entry.Kind = Files().at(leads);
            }
            entries.push_back(entry);
        }
        return entries;
    }

private:
    // Splits at the last slash: "/in/a.mp4" goes into "/in" as "a.mp4", and "/in" into the root ""
    // as "in".
    void Add(const std::string& path, const Item& item) {
        const size_t slash = path.rfind('/');
        folders_[path.substr(0, slash)][path.substr(slash + 1)] = item;
    }
    // Every plain file by full path, rebuilt on each call, leaving out names that are also
    // registered folders.
    std::map<std::string, Kind> Files() const {
        std::map<std::string, Kind> files;
        for (const auto& [folder, items] : folders_)
            for (const auto& [name, item] : items)
                if (item.target.empty() && !folders_.count(folder + "/" + name)) files[folder + "/" + name] = item.kind;
        return files;
    }
    // The real path of `path`, each link on the way replaced by where it leads.
    std::string Resolve(const std::string& path) const {
        std::string real;
        // Starts after the leading slash, so paths are taken as absolute.
        size_t begin = 1;
        while (begin <= path.size()) {
            size_t end = path.find('/', begin);
            if (end == std::string::npos) end = path.size();
            const std::string name = path.substr(begin, end - begin);
            begin = end + 1;
            // Empty pieces from a doubled or trailing slash are skipped, so "/in/sub/" resolves
            // like "/in/sub".
            if (name.empty()) continue;
            const auto folder = folders_.find(real.empty() ? "" : real);
            std::string next = real + "/" + name;
            if (folder != folders_.end()) {
                const auto item = folder->second.find(name);
                // A link on the way restarts from its own resolved target: /in/sub/up/sub goes ""
                // -> /in -> /in/sub, then up becomes /in, then /in/sub.
                if (item != folder->second.end() && !item->second.target.empty()) next = Resolve(item->second.target);
            }
            real = next;
        }
        return real;
    }
    // Called only for paths that resolve to folders; at() throws for any other.
    std::uint64_t Inode(const std::string& real) const { return inodes_.at(real); }

    std::map<std::string, std::map<std::string, Item>> folders_;
    std::map<std::string, std::uint64_t> inodes_;
};

std::vector<std::string> Paths(const TFolderWalk& walk) {
    std::vector<std::string> paths;
    for (const TFolderWalk::TFound& found : walk.Files) paths.push_back(found.Path);
    return paths;
}

std::vector<std::string> Notes(const std::vector<TFolderWalk::TNote>& notes) {
    std::vector<std::string> texts;
    // Formats each note as "path: reason", the form the expected lists are written in.
    for (const TFolderWalk::TNote& note : notes) texts.push_back(note.Path + ": " + note.Why);
    return texts;
}

class FolderWalk : public ::testing::Test {
protected:
    FolderWalk() {
        tree.Folder("");
        tree.Folder("/in");
        tree.Folder("/in/sub");
        tree.Folder("/in/sub/deeper");
        tree.File("/in/a.mp4");
        tree.File("/in/notes.txt");
        tree.File("/in/sub/b.mp4");
        tree.File("/in/sub/deeper/c.mov");
        tree.File("/in/z.mp3");
    }
    TFolderWalk Walk(const std::string& folder, bool recursive = true) {
        return TFolderWalker(tree, recursive, IsAcceptedSourceType).Walk(folder);
    }

    TreeReader tree;
};

TEST_F(FolderWalk, TheFilesOfTheTakenTypesFolderByFolderInNameOrder) {
    // notes.txt is left out by IsAcceptedSourceType; the files of sub and deeper come between
    // a.mp4 and z.mp3 because "sub" sorts there.
    EXPECT_EQ(Paths(Walk("/in")), (std::vector<std::string>{"/in/a.mp4", "/in/sub/b.mp4", "/in/sub/deeper/c.mov", "/in/z.mp3"}));
    EXPECT_EQ(Paths(Walk("/in", false)), (std::vector<std::string>{"/in/a.mp4", "/in/z.mp3"}));
    // A path given with its trailing separator keeps it once.
    EXPECT_EQ(Paths(Walk("/in/sub/")), (std::vector<std::string>{"/in/sub/b.mp4", "/in/sub/deeper/c.mov"}));
    // A pipe of a taken type is found, with its kind, for the caller to refuse.
    tree.File("/in/pipe.mp4", Kind::Pipe);
    // By name, pipe.mp4 is the second of the three files, between a.mp4 and z.mp3.
    const TFolderWalk walk = Walk("/in", false);
    ASSERT_EQ(walk.Files.size(), 3u);
    EXPECT_EQ(walk.Files[1].Path, "/in/pipe.mp4");
    EXPECT_EQ(walk.Files[1].Kind, Kind::Pipe);
}

TEST_F(FolderWalk, EachRealFolderIsSearchedOnceWhateverLinksLeadToIt) {
    tree.Link("/in/sub/up", "/in");              // to a parent: once went round 40 times
    tree.Link("/in/sub/deeper/top", "/in/sub");  // another
    tree.Folder("/in/x");
    tree.Folder("/in/y");
    tree.Link("/in/x/to-y", "/in/y");            // two links to each other: once endless
    tree.Link("/in/y/to-x", "/in/x");
    tree.File("/in/y/y.mp4");
    // Resolves to nothing, so it is expected to yield neither a file, nor a note, nor an
    // unreadable folder.
    tree.Link("/in/dangling", "/nowhere");
    const TFolderWalk walk = Walk("/in");
    // x holds only a link, so y.mp4 is the one file added, and nothing under /in is listed twice
    // even though up leads back to it.
    EXPECT_EQ(Paths(walk), (std::vector<std::string>{"/in/a.mp4", "/in/sub/b.mp4", "/in/sub/deeper/c.mov",
                                                     "/in/y/y.mp4", "/in/z.mp3"}));
    EXPECT_EQ(Notes(walk.LinksNotFollowed),
              (std::vector<std::string>{"/in/sub/deeper/top: leads to /in/sub, searched already",
                                        "/in/sub/up: leads to /in, searched already",
                                        "/in/x/to-y: leads to /in/y, searched already",
                                        "/in/y/to-x: leads to /in/x, searched already"}));
    EXPECT_TRUE(walk.Unreadable.empty());
}

TEST_F(FolderWalk, ALinkToAFolderNotSearchedYetIsFollowedAfterTheRealFolders) {
    tree.Folder("/elsewhere");
    tree.File("/elsewhere/far.avi");
    tree.Link("/elsewhere/back", "/in/sub");
    tree.Link("/in/a-link", "/elsewhere");       // comes first by name, followed last
    tree.Link("/in/b-link", "/in/z-real");       // the real folder's own name wins
    tree.Link("/in/c-link", "/elsewhere");       // the same folder again
    tree.Folder("/in/z-real");
    tree.File("/in/z-real/f.mp4");
    // far.avi is listed under the link's path /in/a-link rather than /elsewhere, and after z.mp3,
    // because that link is followed only once the real folders are done.
    const TFolderWalk walk = Walk("/in");
    EXPECT_EQ(Paths(walk), (std::vector<std::string>{"/in/a.mp4", "/in/sub/b.mp4", "/in/sub/deeper/c.mov",
                                                     "/in/z-real/f.mp4", "/in/z.mp3", "/in/a-link/far.avi"}));
    // c-link's note names /in/a-link, the path /elsewhere was searched under, not /elsewhere
    // itself.
    EXPECT_EQ(Notes(walk.LinksNotFollowed),
              (std::vector<std::string>{"/in/b-link: leads to /in/z-real, searched already",
                                        "/in/c-link: leads to /in/a-link, searched already",
                                        "/in/a-link/back: leads to /in/sub, searched already"}));
}

TEST_F(FolderWalk, OneWalkerRemembersItsFoldersAndSaysWhichCouldNotBeRead) {
    tree.Folder("/in/locked");
    tree.locked.insert("/in/locked");
    // One walker for every walk below, so the folders it searched stay remembered between calls.
    TFolderWalker walker(tree, true, IsAcceptedSourceType);
    const TFolderWalk first = walker.Walk("/in");
    EXPECT_EQ(first.Files.size(), 4u);
    // The locked folder's error becomes a note, while the walk still yields the other four files.
    EXPECT_EQ(Notes(first.Unreadable), std::vector<std::string>{"/in/locked: cannot be read: Permission denied"});
    // A folder given again, or one found in a folder given before, gives nothing more.
    EXPECT_TRUE(walker.Walk("/in/sub").Files.empty());
    EXPECT_TRUE(walker.Walk("/in").Files.empty());
    // A file has no folder identity, so it is reported as unreadable rather than walked.
    EXPECT_EQ(Notes(walker.Walk("/in/a.mp4").Unreadable), std::vector<std::string>{"/in/a.mp4: is no folder"});
}

}  // namespace
