/*
 * Reads real folders for the folder walk. FolderIdentity gives a folder's device and inode pair,
 * or nothing when the path, with links followed, is not a folder. ReadFolder lists every entry
 * except "." and ".." with its kind, whether it is a link, and, for folders, that same identity,
 * so the walk can tell when it meets a folder a second time. An entry that cannot be examined is
 * still listed, with only its name.
 */
#include "platform/PosixFolderReader.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "storage/Errors.h"

namespace {

IFolderReader::TKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return IFolderReader::TKind::File;
    if (S_ISDIR(mode)) return IFolderReader::TKind::Folder;
    if (S_ISFIFO(mode)) return IFolderReader::TKind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return IFolderReader::TKind::Device;
    // Anything that is not a regular file, folder, pipe or device, such as a socket, is Other.
    return IFolderReader::TKind::Other;
}

IFolderReader::TIdentity IdentityOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::optional<IFolderReader::TIdentity> PosixFolderReader::FolderIdentity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return IdentityOf(info);
}

std::vector<IFolderReader::TEntry> PosixFolderReader::ReadFolder(const std::string& folder) {
    // DirCloser closes the stream on every way out, including the throws below.
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) throw FileError(std::string("cannot be read: ") + std::strerror(errno));
    std::vector<TEntry> entries;
    // A trailing slash is kept as given, so both "/a/" and "/a" give paths like "/a/name".
    const std::string prefix = !folder.empty() && folder.back() == '/' ? folder : folder + "/";
    for (;;) {
        // readdir returns null both at the end and on an error; errno, set to 0 beforehand, is
        // what tells the two apart.
        errno = 0;
        const dirent* item = ::readdir(dir.get());
        if (item == nullptr) {
            if (errno != 0) throw FileError(std::string("cannot be read: ") + std::strerror(errno));
            break;
        }
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = prefix + name;
        TEntry entry;
        entry.Name = name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            entries.push_back(std::move(entry));  // gone since the listing: Missing
            continue;
        }
        // lstat shows whether the entry is a link; for a link, stat then fills info with what it
        // leads to, so Kind and Identity describe the target.
        entry.Link = S_ISLNK(info.st_mode);
        if (entry.Link && ::stat(path.c_str(), &info) != 0) {
            entries.push_back(std::move(entry));  // a dangling link
            continue;
        }
        entry.Kind = KindOf(info.st_mode);
        // Only folders get an identity, the device and inode pair the walk uses to visit each real
        // folder once.
        if (entry.Kind == TKind::Folder) entry.Identity = IdentityOf(info);
        entries.push_back(std::move(entry));
    }
    return entries;
}
