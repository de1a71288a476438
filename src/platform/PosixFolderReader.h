#pragma once

#include "media/FolderWalk.h"

// Real folders read for the folder walk: the entries of readdir, each looked at through stat
// (what a link leads to) and lstat (whether it is a link).
class PosixFolderReader : public IFolderReader {
public:
    std::optional<TIdentity> FolderIdentity(const std::string& path) override;
    std::vector<TEntry> ReadFolder(const std::string& folder) override;
};
