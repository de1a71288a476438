#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/BatchArguments.h"
#include "conversion/RowBuild.h"
#include "media/MediaProbe.h"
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

// The scanned files as the window's add lists them (ProbeSource: their duration and size
// read), each a source whose row runs from 00:00:00 to its end; a file whose duration cannot be
// read is refused, and so is one that ends before `start` (hh:mm:ss; empty for none). Once `stop`
// (when given) says so, the files not probed yet go to NotProbed instead.
std::vector<TConversionSource> ListSources(TSourceScan& scan, IMediaProbe& probe, IFileSystem& fs,
                                           const std::string& start,
                                           const std::function<bool()>& stop = {});
