/*
 * Walks folders depth first, searching real sub-folders before any symbolic link to a folder. Walk
 * checks that the given path leads to an unsearched folder. Search reads and sorts each folder's
 * entries by name, collecting the files take accepts, recursing into real sub-folders and queuing
 * links to folders. Walk then follows the queued links in order, and each may queue more. The
 * searched_ map, keyed by device and inode, persists across calls, so each folder is searched at
 * most once.
 */
#include "media/FolderWalk.h"

#include <algorithm>
#include <utility>

#include "storage/Errors.h"

namespace {

std::string Join(const std::string& folder, const std::string& name) {
    // A separator is added only when the folder does not already end in one, so "a" and "a/" both
    // give "a/name".
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

TFolderWalker::TFolderWalker(IFolderReader& reader, bool recursive,
                             std::function<bool(const std::string&)> take)
    : reader_(reader), recursive_(recursive), take_(std::move(take)) {}

TFolderWalk TFolderWalker::Walk(const std::string& folder) {
    TFolderWalk walk;
    const std::optional<IFolderReader::TIdentity> identity = reader_.FolderIdentity(folder);
    if (!identity) {
        walk.Unreadable.push_back({folder, "is no folder"});
        return walk;
    }
    if (!searched_.emplace(*identity, folder).second) return walk;
    std::vector<TPendingLink> links;
    Search(folder, walk, links);
    // The links, in the order they were met; those met in the folders they lead to join them.
    for (std::size_t next = 0; next < links.size(); ++next) {
        const TPendingLink link = links[next];
        const auto [at, fresh] = searched_.emplace(link.Identity, link.Path);
        if (!fresh) {
            walk.LinksNotFollowed.push_back({link.Path, "leads to " + at->second + ", searched already"});
            continue;
        }
        Search(link.Path, walk, links);
    }
    return walk;
}

void TFolderWalker::Search(const std::string& folder, TFolderWalk& walk, std::vector<TPendingLink>& links) {
    std::vector<IFolderReader::TEntry> entries;
    try {
        entries = reader_.ReadFolder(folder);
    } catch (const FileError& error) {
        walk.Unreadable.push_back({folder, error.what()});
        return;
    }
    // Sorting by name makes the order of files independent of the reader's order.
    std::sort(entries.begin(), entries.end(),
              [](const IFolderReader::TEntry& a, const IFolderReader::TEntry& b) { return a.Name < b.Name; });
    for (const IFolderReader::TEntry& entry : entries) {
        const std::string path = Join(folder, entry.Name);
        switch (entry.Kind) {
            case IFolderReader::TKind::Missing:
                break;
            case IFolderReader::TKind::Folder:
                if (!recursive_) break;
                if (entry.Link) {
                    links.push_back({path, entry.Identity});
                } else if (searched_.emplace(entry.Identity, path).second) {
                    Search(path, walk, links);
                }
                break;
            default:
                if (take_(path)) walk.Files.push_back({path, entry.Kind});
                break;
        }
    }
}
