#pragma once

#include "storage/FileSystem.h"

// fsync(2) on a file or a folder opened by its path.
class PosixDiskFlush : public IDiskFlush {
public:
    void FlushFile(const std::string& path) override;
    bool FlushFolder(const std::string& folder) override;
};

// The process-wide real file system whose replaced files are flushed to the disk before they
// take the old file's place (the program's settings and profile files), and whose appends are
// written whole (the log).
IFileSystem& DurableFileSystem();
