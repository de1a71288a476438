#include "storage/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "storage/Errors.h"

namespace fs = std::filesystem;

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string ErrnoText(int error) {
    return error != 0 ? std::string(std::strerror(error)) : std::string("Unknown error");
}

constexpr std::size_t kTemporarySuffixLength = 8;

fs::path FolderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

std::string TemporaryPrefixFor(const fs::path& target) {
    return "." + target.filename().string() + ".tmp";
}

// A name beside `target` that nothing else uses yet: ".<name>.tmp" and 8 of [0-9a-z].
std::string TemporaryNameFor(const fs::path& target) {
    static std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::uniform_int_distribution<int> pick(0, 35);
    std::string suffix;
    for (std::size_t i = 0; i < kTemporarySuffixLength; ++i) suffix += kDigits[pick(generator)];
    return (target.parent_path() / (TemporaryPrefixFor(target) + suffix)).string();
}

bool IsTemporaryNameOf(const std::string& name, const fs::path& target) {
    const std::string prefix = TemporaryPrefixFor(target);
    if (name.size() != prefix.size() + kTemporarySuffixLength || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}

// Removes the temporary files of `target` that an interrupted replace left behind. Only plain
// files named exactly as TemporaryNameFor names them go; failures are ignored.
void RemoveStaleTemporaryFiles(const fs::path& target) {
    std::error_code ec;
    fs::directory_iterator it(FolderOf(target), ec);
    if (ec) return;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code statusError;
        if (!IsTemporaryNameOf(it->path().filename().string(), target) ||
            !fs::is_regular_file(it->symlink_status(statusError)) || statusError)
            continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

// Writes `bytes` into a new file that did not exist before; false (with errno) on any failure.
bool WriteNewFile(const std::string& path, const std::string& bytes, int& error) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wbx");  // "x": never reuse an existing file
    if (file == nullptr) {
        error = errno;
        return false;
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (!ok) error = errno;
    errno = 0;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    return ok;
}

}  // namespace

bool StdFileSystem::FileExists(const std::string& path) const {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return !ec && fs::exists(status) && !fs::is_directory(status);
}

bool StdFileSystem::DirectoryExists(const std::string& path) const {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool StdFileSystem::Exists(const std::string& path) const {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::vector<IFileSystem::Entry> StdFileSystem::ListFolder(const std::string& folder) const {
    std::vector<Entry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return entries;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code statusError;
        const bool plain = fs::is_directory(it->symlink_status(statusError)) && !statusError;
        entries.push_back(Entry{it->path().filename().string(), plain});
    }
    return entries;
}

void StdFileSystem::CreateDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) throw FileError("Cannot create folder " + Quoted(path) + ". " + ec.message());
    if (!fs::is_directory(path, ec))
        throw FileError("Cannot create folder " + Quoted(path) + ". Not a folder");
}

bool StdFileSystem::RemoveDirectory(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(path, ec)) || ec) return false;
    return fs::remove(path, ec) && !ec;  // fails on a folder that is not empty
}

std::optional<std::string> StdFileSystem::ReadFile(const std::string& path) const {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return std::nullopt;
    if (fs::is_directory(status))
        throw FileError("Cannot open file " + Quoted(path) + ". " +
                        std::make_error_code(std::errc::is_a_directory).message());
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileError("Cannot open file " + Quoted(path) + ". " + ErrnoText(errno));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw FileError("Cannot read file " + Quoted(path) + ". " + ErrnoText(errno));
    return bytes;
}

namespace {

// Writes `bytes` into a new temporary file beside `target`, with the old file's permissions.
// Returns its name; throws FileError naming `path`.
std::string WriteTemporaryFile(const fs::path& target, const std::string& path,
                               const std::string& bytes) {
    std::error_code ec;
    std::string temporary;
    int error = 0;
    bool written = false;
    for (int attempt = 0; attempt < 16 && !written; ++attempt) {
        temporary = TemporaryNameFor(target);
        written = WriteNewFile(temporary, bytes, error);
        if (!written && error != EEXIST) break;
    }
    if (!written) {
        if (error != EEXIST) fs::remove(temporary, ec);  // a half-written file of ours
        throw FileError("Cannot create file " + Quoted(path) + ". " + ErrnoText(error));
    }

    // Keep the permissions the old file had.
    const fs::file_status old = fs::status(target, ec);
    if (!ec && fs::is_regular_file(old)) fs::permissions(temporary, old.permissions(), ec);
    return temporary;
}

struct RenameResult {
    std::string failure;  // empty when the file was renamed
    bool vanished = false;  // the temporary file was gone when it failed
};

// Flushes the temporary file and renames it over `target`; on failure the temporary file is
// removed.
RenameResult FlushAndRename(const std::string& temporary, const fs::path& target, IDiskFlush* flush) {
    RenameResult result;
    try {
        if (flush != nullptr) flush->FlushFile(temporary);
        std::error_code ec;
        fs::rename(temporary, target, ec);
        if (ec) result.failure = ec.message();
    } catch (const FileError& error) {
        result.failure = error.what();
    }
    if (!result.failure.empty()) {
        std::error_code ec;
        result.vanished = !fs::exists(fs::symlink_status(temporary, ec));
        fs::remove(temporary, ec);
    }
    return result;
}

}  // namespace

void StdFileSystem::ReplaceFile(const std::string& path, const std::string& bytes) {
    const fs::path target(path);
    RemoveStaleTemporaryFiles(target);
    // Another program instance saving the same file at this moment may take our temporary file
    // for a stale one and remove it; then the file is written once more.
    for (int attempt = 0;; ++attempt) {
        const std::string temporary = WriteTemporaryFile(target, path, bytes);
        const RenameResult result = FlushAndRename(temporary, target, Flush_);
        if (result.failure.empty()) break;
        if (result.vanished && attempt < 2) continue;
        throw FileError("Cannot create file " + Quoted(path) + ". " + result.failure);
    }
    // The rename itself reaches the disk with the folder; the new content is in place either way.
    if (Flush_ != nullptr) Flush_->FlushFolder(FolderOf(target).string());
}

void StdFileSystem::AppendFile(const std::string& path, const std::string& bytes) {
    if (Appender_ != nullptr) {
        Appender_->AppendWhole(path, bytes);
        return;
    }
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr)
        throw FileError("Cannot open file " + Quoted(path) + " for appending. " + ErrnoText(errno));
    // Unbuffered, the bytes are handed on in one piece instead of in buffer-sized ones.
    std::setvbuf(file, nullptr, _IONBF, 0);
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int error = errno;
    errno = 0;
    if (std::fclose(file) != 0 && ok) {  // closed in every case
        ok = false;
        error = errno;
    }
    if (!ok) throw FileError("Cannot write file " + Quoted(path) + ". " + ErrnoText(error));
}

std::int64_t StdFileSystem::FileSize(const std::string& path) const {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) throw FileError("Cannot read the size of file " + Quoted(path) + ". " + ec.message());
    return static_cast<std::int64_t>(size);
}

bool StdFileSystem::CreateNewFile(const std::string& path) {
    int error = 0;
    if (WriteNewFile(path, {}, error)) return true;
    if (error == EEXIST) return false;
    throw FileError("Cannot create file " + Quoted(path) + ". " + ErrnoText(error));
}

void StdFileSystem::RenameFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) throw FileError("Cannot rename file " + Quoted(from) + " to " + Quoted(to) + ". " + ec.message());
}

bool StdFileSystem::RemoveFile(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status) || fs::is_directory(status)) return false;
    return fs::remove(path, ec) && !ec;
}

bool StdFileSystem::SameFile(const std::string& a, const std::string& b) const {
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return same && !ec;
}

IFileSystem& DefaultFileSystem() {
    static StdFileSystem fileSystem;
    return fileSystem;
}
