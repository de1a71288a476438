#include "conversion/OutputNames.h"

#include "conversion/FileNaming.h"
#include "storage/Errors.h"
#include "text/AsciiCase.h"

std::string NumberedBaseName(const std::string& start, std::uint64_t number) {
    return number == 0 ? start : start + "_" + std::to_string(number);
}

TOutputNames::TOutputNames(IFileSystem& fs, char separator) : fs_(fs), separator_(separator) {}

void TOutputNames::Open() { ++depth_; }

void TOutputNames::Close() {
    if (depth_ > 0 && --depth_ == 0) {
        folders_.clear();
        claimed_.clear();
    }
}

void TOutputNames::ForgetOutsideBatch() {
    if (depth_ == 0) folders_.clear();
}

std::string TOutputNames::Split(const std::string& path, std::string& folder, std::string& ext) const {
    const TFileFunc names(fs_, separator_);
    folder = names.FilePath(path);
    ext = names.FileExt(path);
    return names.FileBaseName(path);
}

TOutputNames::Folder& TOutputNames::Listed(const std::string& folder) {
    const auto found = folders_.find(folder);
    if (found != folders_.end()) return found->second;
    Folder& book = folders_[folder];
    const TFileFunc names(fs_, separator_);
    for (const IFileSystem::Entry& entry : fs_.ListFolder(folder)) {
        if (entry.plainDirectory) continue;
        book.taken.insert(UpperAscii(names.FileBaseName(entry.name)));
    }
    return book;
}

std::uint64_t TOutputNames::FirstFree(Folder& book, const std::string& start) {
    const std::string key = UpperAscii(start);
    std::uint64_t& number = book.next[key];
    while (book.taken.count(UpperAscii(NumberedBaseName(start, number))) != 0) ++number;
    return number;
}

std::string TOutputNames::Choose(const std::string& path) {
    ForgetOutsideBatch();
    std::string folder, ext;
    const std::string start = Split(path, folder, ext);
    Folder& book = Listed(folder);
    const std::string chosen = folder + NumberedBaseName(start, FirstFree(book, start)) + ext;
    ForgetOutsideBatch();
    return chosen;
}

TOutputNames::TName TOutputNames::Reserve(const std::string& path) {
    ForgetOutsideBatch();
    std::string folder, ext;
    const std::string start = Split(path, folder, ext);
    Folder& book = Listed(folder);
    TName name;
    for (;;) {
        const std::string base = NumberedBaseName(start, FirstFree(book, start));
        name.Path = folder + base + ext;
        // Taken either way: by this row, by something that got there first, or (when the folder
        // will not take it) by this row's encoder, which then fails as it would have.
        book.taken.insert(UpperAscii(base));
        try {
            name.Created = fs_.CreateNewFile(name.Path);
            if (name.Created) {
                Claim(name.Path);
                break;
            }
        } catch (const FileError&) {
            break;
        }
    }
    ForgetOutsideBatch();
    return name;
}

bool TOutputNames::ReserveExactly(const std::string& path) {
    ForgetOutsideBatch();
    std::string folder, ext;
    const std::string base = Split(path, folder, ext);
    bool created = false;
    try {
        created = fs_.CreateNewFile(path);
    } catch (const FileError&) {
        created = false;
    }
    if (depth_ > 0) Listed(folder).taken.insert(UpperAscii(base));
    if (created) Claim(path);
    return created;
}

void TOutputNames::Claim(const std::string& path) {
    if (depth_ > 0) claimed_.insert(path);
}

void TOutputNames::Release(const std::string& path) {
    claimed_.erase(path);
    std::string folder, ext;
    const std::string base = Split(path, folder, ext);
    const auto found = folders_.find(folder);
    if (found == folders_.end()) return;
    Folder& book = found->second;
    const std::string key = UpperAscii(base);
    book.taken.erase(key);
    // The name is number 0 of itself, and number n of the base before "_n".
    book.next.erase(key);
    const std::size_t bar = base.rfind('_');
    if (bar == std::string::npos) return;
    const std::string digits = base.substr(bar + 1);
    if (digits.empty() || digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string::npos)
        return;
    const std::uint64_t number = std::stoull(digits);
    if (number == 0 || std::to_string(number) != digits) return;
    const auto kept = book.next.find(UpperAscii(base.substr(0, bar)));
    if (kept != book.next.end() && kept->second > number) kept->second = number;
}
