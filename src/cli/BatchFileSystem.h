#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "storage/FileSystem.h"

// The file system as the batch command's builds see it: the real one, plus the output files of
// rows already built, listed in their folders before their encoders have written them, so that
// two rows of the same name running at once still get names of their own (_1, _2). In a dry
// run nothing is written: the script and the log are left as they are, no folder is made.
class TBatchFileSystem : public IFileSystem {
public:
    TBatchFileSystem(IFileSystem& real, bool dryRun) : real_(real), dryRun_(dryRun) {}

    bool DryRun() const { return dryRun_; }

    // Lists `path` in its folder from now on.
    void Reserve(const std::string& path) { reserved_.insert(path); }

    // While held, what is appended to files (the log lines a build writes) is kept here instead
    // of written; TakeHeld hands it over, each file's bytes in order, and forgets it.
    void Hold(bool hold) { holding_ = hold; }
    std::vector<std::pair<std::string, std::string>> TakeHeld() {
        std::vector<std::pair<std::string, std::string>> held;
        held.swap(held_);
        return held;
    }

    bool FileExists(const std::string& path) const override { return real_.FileExists(path); }
    bool DirectoryExists(const std::string& path) const override { return real_.DirectoryExists(path); }
    std::vector<Entry> ListFolder(const std::string& folder) const override {
        std::vector<Entry> entries = real_.ListFolder(folder);
        for (const std::string& path : reserved_) {
            const size_t slash = path.rfind('/');
            if (slash == std::string::npos || path.substr(0, slash + 1) != folder) continue;
            entries.push_back(Entry{path.substr(slash + 1), false});
        }
        return entries;
    }
    void CreateDirectories(const std::string& path) override {
        if (!dryRun_) real_.CreateDirectories(path);
    }
    bool RemoveDirectory(const std::string& path) override {
        return dryRun_ ? false : real_.RemoveDirectory(path);
    }
    std::optional<std::string> ReadFile(const std::string& path) const override {
        return real_.ReadFile(path);
    }
    void ReplaceFile(const std::string& path, const std::string& bytes) override {
        if (!dryRun_) real_.ReplaceFile(path, bytes);
    }
    void AppendFile(const std::string& path, const std::string& bytes) override {
        if (holding_) {
            held_.emplace_back(path, bytes);
        } else if (!dryRun_) {
            real_.AppendFile(path, bytes);
        }
    }
    std::int64_t FileSize(const std::string& path) const override { return real_.FileSize(path); }

private:
    IFileSystem& real_;
    bool dryRun_;
    std::set<std::string> reserved_;
    bool holding_ = false;
    std::vector<std::pair<std::string, std::string>> held_;
};
