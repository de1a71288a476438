#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The file system as the core sees it. Paths are plain texts in the naming the program runs
// with ("/" here); the real implementation is StdFileSystem, tests may use an in-memory one.
class IFileSystem {
public:
    struct Entry {
        std::string name;             // name inside the folder, no folder part
        bool plainDirectory = false;  // a folder carrying no other attribute
    };

    virtual ~IFileSystem() = default;

    virtual bool FileExists(const std::string& path) const = 0;       // anything that is not a folder
    virtual bool DirectoryExists(const std::string& path) const = 0;
    // Anything under the name: a file, a folder, a link (a dangling one too).
    virtual bool Exists(const std::string& path) const = 0;
    // Every entry of a folder except "." and ".."; empty when the folder cannot be listed.
    virtual std::vector<Entry> ListFolder(const std::string& folder) const = 0;
    // Creates the folder with its missing parents; an existing folder is no error.
    // Throws FileError when the folder cannot be made.
    virtual void CreateDirectories(const std::string& path) = 0;
    // Removes an empty folder; false when it could not be removed.
    virtual bool RemoveDirectory(const std::string& path) = 0;
    // The whole content, or nothing when the file does not exist. Throws FileError when it exists
    // but cannot be read.
    virtual std::optional<std::string> ReadFile(const std::string& path) const = 0;
    // Replaces the file with exactly these bytes: a temporary file in the same folder, renamed
    // over the old one, so a crash never leaves a truncated file. Temporary files of the same
    // file left by an earlier, interrupted replace are removed first. Throws FileError.
    virtual void ReplaceFile(const std::string& path, const std::string& bytes) = 0;
    // Appends the bytes, creating the file when it is missing; closed before returning.
    // Throws FileError.
    virtual void AppendFile(const std::string& path, const std::string& bytes) = 0;
    // Size in bytes; throws FileError when it cannot be read.
    virtual std::int64_t FileSize(const std::string& path) const = 0;
    // Creates an empty file under a name nothing holds yet, in one step, so that of two
    // programs asking for the same name only one gets it: false when the name is taken (by a
    // file, a folder or a link, a dangling one too). Throws FileError when it cannot be created
    // for another reason (no such folder, no permission).
    virtual bool CreateNewFile(const std::string& path) = 0;
    // Gives the file `from` the name `to` in one step, replacing what `to` names: a reader sees
    // the old file or the new one, never neither. Throws FileError.
    virtual void RenameFile(const std::string& from, const std::string& to) = 0;
    // Removes a file (never a folder); false when there was none or it could not be removed.
    virtual bool RemoveFile(const std::string& path) = 0;
    // Whether the two paths name one file (the same file reached by two names included).
    virtual bool SameFile(const std::string& a, const std::string& b) const = 0;
};

// Makes what was written survive a power cut: the platform's flush to the disk.
class IDiskFlush {
public:
    virtual ~IDiskFlush() = default;
    // The file's content and attributes; throws FileError when they cannot be flushed.
    virtual void FlushFile(const std::string& path) = 0;
    // The folder's entries (a rename in it); false when they could not be flushed.
    virtual bool FlushFolder(const std::string& folder) = 0;
};

// Appends bytes to a file as one piece, so that another process appending to the same file
// (a second window sharing the program folder writes the same log) can never land its bytes
// inside them: the platform's single write on a file opened for appending.
class IFileAppender {
public:
    virtual ~IFileAppender() = default;
    // Creates the file when it is missing; closed before returning. Throws FileError.
    virtual void AppendWhole(const std::string& path, const std::string& bytes) = 0;
};

// The real file system through std::filesystem and file streams. With a flush, ReplaceFile
// flushes the new content to the disk before renaming it over the old file and then the
// folder, so that a power cut leaves the old content or the new one. With an appender,
// AppendFile hands the bytes to it; without one they go through an unbuffered C stream.
class StdFileSystem : public IFileSystem {
public:
    explicit StdFileSystem(IDiskFlush* flush = nullptr, IFileAppender* appender = nullptr)
        : Flush_(flush), Appender_(appender) {}

    bool FileExists(const std::string& path) const override;
    bool DirectoryExists(const std::string& path) const override;
    bool Exists(const std::string& path) const override;
    std::vector<Entry> ListFolder(const std::string& folder) const override;
    void CreateDirectories(const std::string& path) override;
    bool RemoveDirectory(const std::string& path) override;
    std::optional<std::string> ReadFile(const std::string& path) const override;
    void ReplaceFile(const std::string& path, const std::string& bytes) override;
    void AppendFile(const std::string& path, const std::string& bytes) override;
    std::int64_t FileSize(const std::string& path) const override;
    bool CreateNewFile(const std::string& path) override;
    void RenameFile(const std::string& from, const std::string& to) override;
    bool RemoveFile(const std::string& path) override;
    bool SameFile(const std::string& a, const std::string& b) const override;

private:
    IDiskFlush* Flush_;
    IFileAppender* Appender_;
};

// The process-wide real file system, without flushes to the disk.
IFileSystem& DefaultFileSystem();
