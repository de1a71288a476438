#pragma once

#include <string>
#include <vector>

#include "storage/FileSystem.h"

// Why the report may not be written where --report names it: that file is one of the batch's
// sources, its --list file, or the file a source's output is named after (writing the report
// there would replace what the batch reads or writes), or a numbered name that output may take
// (base_1, base_2, ... when base is taken). Empty when it may. `sources` are the
// scanned sources (absolute); `outputFolder` the absolute output folder; `outputExt` the output
// type's extension with its dot.
std::string ReportPathConflict(const std::string& report, const std::vector<std::string>& sources,
                               const std::string& listFile, const std::string& outputFolder,
                               const std::string& outputExt, IFileSystem& fs);
