/*
 * Backs IFileSystem with a set of folders and a map of files, with private path helpers. Every
 * public call first passes its path through Normal, so lookups, Parent and Leaf all see one
 * spelling per entry. Writes go through CheckCreatable, which holds the rules for a folder in the
 * way, a missing parent and a read-only parent. AddFile and AddFolder are the test's way in, and
 * AddFile stores bytes without that check. ReplaceCount and AppendCount let a test see how often
 * the code under test wrote.
 */
#pragma once

#include <map>
#include <set>
#include <string>

#include "storage/Errors.h"
#include "storage/FileSystem.h"

// An in-memory file system whose paths use the separator given to the constructor, so that
// Windows-style paths ("C:\Tools\Conv\") work as well as "/" ones. Folders are a set, files a
// map from path to bytes; a trailing separator names the same folder. Nothing exists until a
// test adds it (AddFolder, AddFile). A folder in ReadOnlyFolders refuses new entries.
class MemoryFileSystem : public IFileSystem {
public:
    // Only Normal, Parent and Leaf read Sep; with '\\' a "/" inside a path is an ordinary
    // character.
    explicit MemoryFileSystem(char separator = '/') : Sep(separator) {}

    void AddFolder(const std::string& path) { CreateDirectories(path); }
    // Missing parents are made as CreateDirectories makes them; the bytes then overwrite any
    // earlier ones without passing through CheckCreatable.
    void AddFile(const std::string& path, const std::string& bytes) {
        const std::string parent = Parent(Normal(path));
        if (!parent.empty()) CreateDirectories(parent);
        Files[Normal(path)] = bytes;
    }

    bool FileExists(const std::string& path) const override {
        return Files.count(Normal(path)) != 0;
    }
    bool DirectoryExists(const std::string& path) const override {
        return Folders.count(Normal(path)) != 0;
    }
    bool Exists(const std::string& path) const override { return FileExists(path) || DirectoryExists(path); }
    // Folders come before files, each group in its container's sorted order; only direct children
    // match, since Parent must equal the name exactly. An unknown folder gives an empty list, just
    // as an empty one does.
    std::vector<Entry> ListFolder(const std::string& folder) const override {
        std::vector<Entry> entries;
        const std::string name = Normal(folder);
        if (!Folders.count(name)) return entries;
        for (const std::string& f : Folders)
            if (f != name && Parent(f) == name) entries.push_back(Entry{Leaf(f), true});
        for (const auto& [f, bytes] : Files)
            if (Parent(f) == name) entries.push_back(Entry{Leaf(f), false});
        return entries;
    }
    // Parents are made first by recursion, so "/a/b" inserts "/", "/a" and then "/a/b". The
    // read-only check runs after the parent exists, so a throw leaves the folders above already
    // made.
    void CreateDirectories(const std::string& path) override {
        const std::string name = Normal(path);
        if (name.empty() || Folders.count(name)) return;
        if (Files.count(name)) throw FileError("Cannot create folder \"" + path + "\". A file");
        const std::string parent = Parent(name);
        if (!parent.empty()) CreateDirectories(parent);
        if (ReadOnlyFolders.count(parent))
            throw FileError("Cannot create folder \"" + path + "\". Read-only");
        Folders.insert(name);
    }
    bool RemoveDirectory(const std::string& path) override {
        const std::string name = Normal(path);
        if (!Folders.count(name) || !ListFolder(name).empty() || ReadOnlyFolders.count(Parent(name)))
            return false;
        Folders.erase(name);
        return true;
    }
    std::optional<std::string> ReadFile(const std::string& path) const override {
        const std::string name = Normal(path);
        if (Folders.count(name)) throw FileError("Cannot open file \"" + path + "\". A folder");
        const auto it = Files.find(name);
        if (it == Files.end()) return std::nullopt;
        return it->second;
    }
    // The count rises before the check, so a refused replace is counted too; mayExist false makes
    // a read-only parent refuse even an existing file.
    void ReplaceFile(const std::string& path, const std::string& bytes) override {
        ++ReplaceCount;
        CheckCreatable(path, /*mayExist=*/false);
        Files[Normal(path)] = bytes;
    }
    void AppendFile(const std::string& path, const std::string& bytes) override {
        ++AppendCount;
        CheckCreatable(path, /*mayExist=*/true);
        Files[Normal(path)] += bytes;
    }
    std::int64_t FileSize(const std::string& path) const override {
        const auto it = Files.find(Normal(path));
        if (it == Files.end()) throw FileError("Cannot read the size of \"" + path + "\".");
        return static_cast<std::int64_t>(it->second.size());
    }

    bool CreateNewFile(const std::string& path) override {
        const std::string name = Normal(path);
        if (Files.count(name) || Folders.count(name)) return false;
        CheckCreatable(path, /*mayExist=*/false);
        Files[name] = "";
        return true;
    }
    // Only the target is checked, with mayExist true, so an existing target in a read-only folder
    // is overwritten and the source's folder is not checked. The bytes are moved out before the
    // erase, so renaming onto the same path keeps them.
    void RenameFile(const std::string& from, const std::string& to) override {
        const auto it = Files.find(Normal(from));
        if (it == Files.end()) throw FileError("Cannot rename file \"" + from + "\". No such file");
        CheckCreatable(to, /*mayExist=*/true);
        std::string bytes = std::move(it->second);
        Files.erase(it);
        Files[Normal(to)] = std::move(bytes);
    }
    bool RemoveFile(const std::string& path) override { return Files.erase(Normal(path)) != 0; }
    // "/a/" and "/a" are the same entry, but two spellings of a path that does not exist are not.
    bool SameFile(const std::string& a, const std::string& b) const override {
        return Normal(a) == Normal(b) && (Files.count(Normal(a)) || Folders.count(Normal(a)));
    }

    char Sep;
    std::set<std::string> Folders;
    std::map<std::string, std::string> Files;
    std::set<std::string> ReadOnlyFolders;  // normalised: no trailing separator
    int ReplaceCount = 0;
    int AppendCount = 0;

private:
    // Drops every trailing separator but keeps a lone one, so "/" stays the root and "/a//"
    // becomes "/a".
    std::string Normal(std::string path) const {
        while (path.size() > 1 && path.back() == Sep) path.pop_back();
        return path;
    }
    // "/a/b" gives "/a", "/a" gives "/", and "/" or a name without a separator gives "", which
    // callers take as having no parent to make or check.
    std::string Parent(const std::string& name) const {
        const std::size_t at = name.rfind(Sep);
        if (at == std::string::npos || name.size() == 1) return "";
        return at == 0 ? std::string(1, Sep) : name.substr(0, at);
    }
    // Without a separator rfind gives npos, and npos + 1 wraps to 0, so the whole name is the
    // leaf.
    std::string Leaf(const std::string& name) const { return name.substr(name.rfind(Sep) + 1); }

    // Replacing writes a new file beside the old one, so it needs a writable folder even when
    // the file exists; appending to an existing file does not.
    void CheckCreatable(const std::string& path, bool mayExist) const {
        const std::string name = Normal(path);
        const std::string parent = Parent(name);
        const auto fail = [&](const char* why) {
            throw FileError("Cannot create file \"" + path + "\". " + why);
        };
        // The first failing check names the reason; an empty parent skips the existence check.
        if (Folders.count(name)) fail("A folder");
        if (!parent.empty() && !Folders.count(parent)) fail("No such folder");
        if (ReadOnlyFolders.count(parent) && !(mayExist && Files.count(name))) fail("Read-only");
    }
};
