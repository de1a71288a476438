#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/BatchArguments.h"
#include "media/MediaProbe.h"
#include "media/SourceList.h"
#include "storage/FileSystem.h"

// A source the batch will not convert, and why, as one line of standard error says it.
struct TRefusedSource {
    std::string Path;
    std::string Reason;
};

// The files named on the command line, found in its folders and read from its list, as
// absolute paths in order, each once; and those refused on the way: missing, no regular file
// (a named pipe, a device, a socket), unreadable, or of a type the window does not take.
struct TSourceScan {
    std::vector<std::string> Files;
    std::vector<TRefusedSource> Refused;
    // Files that an interrupt kept ListSources from probing.
    std::vector<std::string> NotProbed;
};

// `standardInput` is read for "--list -". Throws BatchUsageError when the list cannot be read.
TSourceScan ScanSources(const TBatchArguments& arguments, std::istream& standardInput);

// Lists the scanned files as the window's add does (AddSourceFiles: probed for their duration,
// each a checked row from 00:00:00 to its end); a file whose duration cannot be read is
// refused. Then `start` and `end` (hh:mm:ss, or empty for the row's own) become every row's
// segment; a row whose source ends before `start` is refused and removed. Once `stop` (when
// given) says so, the files not probed yet go to NotProbed instead.
void ListSources(TSourceScan& scan, ISourceList& list, IMediaProbe& probe, IFileSystem& fs,
                 const std::string& start, const std::string& end,
                 const std::function<bool()>& stop = {});
