#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "storage/FileSystem.h"

// The names outputs take, and the names a batch has taken.
//
// The rule: an output folder + base + extension takes the first of base, base_1, base_2, ...
// whose base name no entry of the folder carries, the letters A-Z compared without case and the
// extension left aside (an existing clip.avi blocks clip.mp4; a plain sub-folder blocks
// nothing). A name is taken on the disk the moment it is chosen: its file is created empty, in
// one step that only one program can win, so that two batches (or a batch and the window)
// writing into one folder never choose the same name; the encoder then writes into that file.
// A name whose file turns out to exist already is passed over for the next.
//
// The cost stays linear in the rows: each folder is listed once, the base names seen and taken
// are kept in a hash, and each starting base name keeps the next number to try. While a batch
// is open (Open ... Close) the listings are kept from row to row, and a name another program
// takes after the listing is met when its file cannot be created; outside a batch every name
// starts from a fresh listing.
class TOutputNames {
public:
    TOutputNames(IFileSystem& fs, char separator);

    struct TName {
        std::string Path;
        // The file was created; false when the folder would not take it (missing, not
        // writable): the rule's name all the same, which the encoder then fails to write.
        bool Created = false;
    };

    // The name the rule gives `path` (folder, base name, extension), created empty.
    TName Reserve(const std::string& path);
    // Exactly `path`, created empty; false when anything holds that name already.
    bool ReserveExactly(const std::string& path);
    // The name the rule gives `path`, nothing created.
    std::string Choose(const std::string& path);
    // The name may be given again: its file is gone (removed or renamed by the caller).
    void Release(const std::string& path);
    // Within a batch: an output of the batch goes under exactly `path` (a name Reserve or
    // ReserveExactly created is one already; a file a row will replace is claimed by the row).
    // Such a name is no earlier output for the batch's later rows: they take numbered names
    // rather than skip or replace another row's output.
    void Claim(const std::string& path);
    bool Claimed(const std::string& path) const { return claimed_.count(path) != 0; }

    // A batch begins and ends; batches may nest (the outermost one counts).
    void Open();
    void Close();
    bool IsOpen() const { return depth_ > 0; }

private:
    struct Folder {
        std::unordered_set<std::string> taken;          // base names, A-Z upper-cased
        std::unordered_map<std::string, std::uint64_t> next;  // starting base name -> number
    };

    Folder& Listed(const std::string& folder);
    // The first free number for `start` in `book`, from the one kept.
    std::uint64_t FirstFree(Folder& book, const std::string& start);
    std::string Split(const std::string& path, std::string& folder, std::string& ext) const;
    void ForgetOutsideBatch();

    IFileSystem& fs_;
    char separator_;
    int depth_ = 0;
    std::unordered_map<std::string, Folder> folders_;
    std::unordered_set<std::string> claimed_;  // exact paths, while a batch is open
};

// The base name the rule gives `start` with `number`: start itself for 0, else start_number.
std::string NumberedBaseName(const std::string& start, std::uint64_t number);
