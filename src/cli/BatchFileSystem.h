#pragma once

#include <unordered_set>
#include <string>
#include <utility>
#include <vector>

#include "storage/FileSystem.h"

// The file system as the batch command's builds see it: the real one, or in a dry run one
// that writes nothing (the script and the log are left as they are, no folder is made) and
// keeps the files a real run would have created (the output names taken) in memory, so that
// the names it shows are those a real run would take.
class TBatchFileSystem : public IFileSystem {
public:
    TBatchFileSystem(IFileSystem& real, bool dryRun) : real_(real), dryRun_(dryRun) {}

    bool DryRun() const { return dryRun_; }

    // While held, what is appended to files (the log lines a build writes) is kept here instead
    // of written; TakeHeld hands it over, each file's bytes in order, and forgets it.
    void Hold(bool hold) { holding_ = hold; }
    std::vector<std::pair<std::string, std::string>> TakeHeld() {
        std::vector<std::pair<std::string, std::string>> held;
        held.swap(held_);
        return held;
    }

    bool FileExists(const std::string& path) const override {
        return (dryRun_ && created_.count(path) != 0) || real_.FileExists(path);
    }
    bool DirectoryExists(const std::string& path) const override { return real_.DirectoryExists(path); }
    bool Exists(const std::string& path) const override {
        return (dryRun_ && created_.count(path) != 0) || real_.Exists(path);
    }
    std::vector<Entry> ListFolder(const std::string& folder) const override {
        return real_.ListFolder(folder);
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
    std::int64_t FileSize(const std::string& path) const override {
        if (dryRun_ && created_.count(path) != 0) return 0;
        return real_.FileSize(path);
    }
    bool CreateNewFile(const std::string& path) override {
        if (!dryRun_) return real_.CreateNewFile(path);
        return !real_.Exists(path) && created_.insert(path).second;
    }
    void RenameFile(const std::string& from, const std::string& to) override {
        if (!dryRun_) real_.RenameFile(from, to);
    }
    bool RemoveFile(const std::string& path) override {
        if (dryRun_) return created_.erase(path) != 0;
        return real_.RemoveFile(path);
    }
    bool SameFile(const std::string& a, const std::string& b) const override {
        return real_.SameFile(a, b);
    }

private:
    IFileSystem& real_;
    bool dryRun_;
    std::unordered_set<std::string> created_;
    bool holding_ = false;
    std::vector<std::pair<std::string, std::string>> held_;
};
