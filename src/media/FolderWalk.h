#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Reads folders for the walk: what each entry leads to and, for a folder, what it is on its
// device, the same whatever path or link reaches it. src/platform reads real folders; tests use
// an in-memory tree.
class IFolderReader {
public:
    struct TIdentity {
        std::uint64_t Device = 0;
        std::uint64_t Inode = 0;
        bool operator<(const TIdentity& other) const {
            return Device != other.Device ? Device < other.Device : Inode < other.Inode;
        }
    };
    // What a name leads to, links followed.
    enum class TKind { File, Folder, Pipe, Device, Other, Missing };
    struct TEntry {
        std::string Name;      // inside its folder, no folder part
        TKind Kind = TKind::Missing;
        bool Link = false;     // the name is a symbolic link
        TIdentity Identity;    // of a folder
    };

    virtual ~IFolderReader() = default;
    // The identity of the folder `path` leads to; nothing when it leads to no folder.
    virtual std::optional<TIdentity> FolderIdentity(const std::string& path) = 0;
    // The folder's entries but "." and "..", in no particular order. Throws FileError, whose
    // text says why, when the folder cannot be read.
    virtual std::vector<TEntry> ReadFolder(const std::string& folder) = 0;
};

// What a walk found.
struct TFolderWalk {
    struct TFound {
        std::string Path;
        IFolderReader::TKind Kind;  // never Folder or Missing
    };
    struct TNote {
        std::string Path;
        std::string Why;
    };
    // The entries that are no folders and whose names the walk's filter takes: the real folders'
    // first, each folder's by name, its sub-folders' in their place among them; then those
    // reached through links to folders.
    std::vector<TFound> Files;
    // Links to folders the walk did not follow, each with where it leads: a folder already
    // searched (by any path), a parent of the link among them.
    std::vector<TNote> LinksNotFollowed;
    // Folders that could not be read, and why.
    std::vector<TNote> Unreadable;
};

// The one walk of the folders the user gives, for the batch command's --recursive and the
// window's folder add alike. Each real folder is searched once, by its device and inode: a link
// to a folder is followed only when that folder was not searched yet, after the real folders
// below the given one, so that files keep the names of their real folders where they have them
// and no link (to a parent, or two links to each other) can make the walk go round. A walker
// remembers the folders searched over every folder given to it. Entries whose names `take`
// refuses are passed over; so are dangling links. Without `recursive` only the given folder's
// own entries count: sub-folders and links to folders are passed over without a word.
class TFolderWalker {
public:
    TFolderWalker(IFolderReader& reader, bool recursive, std::function<bool(const std::string&)> take);

    // Walks `folder` (a path that leads to a folder), given as it is written: every path found
    // begins with it. A folder searched already gives nothing.
    TFolderWalk Walk(const std::string& folder);

private:
    struct TPendingLink {
        std::string Path;
        IFolderReader::TIdentity Identity;
    };
    // Searches the real folders below `folder`, keeping its links to folders for later.
    void Search(const std::string& folder, TFolderWalk& walk, std::vector<TPendingLink>& links);

    IFolderReader& reader_;
    bool recursive_;
    std::function<bool(const std::string&)> take_;
    std::map<IFolderReader::TIdentity, std::string> searched_;  // and the path it was searched as
};
