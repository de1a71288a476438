#pragma once

#include "storage/FileSystem.h"

// One write(2) of all the bytes on a descriptor opened with O_APPEND: the kernel places the
// whole write at the file's end at once, so lines appended by several processes never mix.
class PosixFileAppender : public IFileAppender {
public:
    void AppendWhole(const std::string& path, const std::string& bytes) override;
};
