#include "cli/BatchSources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>

#include "cli/BatchUsageError.h"
#include "media/AddSourceFiles.h"
#include "media/FolderWalk.h"
#include "media/TimeCode.h"
#include "platform/PosixFolderReader.h"
#include "storage/AppFunc.h"

namespace fs = std::filesystem;

namespace {

std::string Absolute(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// Why a path that should be a media file is none the batch can read; empty when it is one.
std::string FileProblem(const std::string& path, IFolderReader::TKind kind) {
    switch (kind) {
        case IFolderReader::TKind::Pipe: return "is a named pipe, not a file";
        case IFolderReader::TKind::Device: return "is a device, not a file";
        case IFolderReader::TKind::File: break;
        default: return "is not a regular file";
    }
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return std::string("cannot be read: ") + std::strerror(errno);
    ::close(descriptor);
    return {};
}

IFolderReader::TKind KindOf(const struct stat& info) {
    if (S_ISREG(info.st_mode)) return IFolderReader::TKind::File;
    if (S_ISFIFO(info.st_mode)) return IFolderReader::TKind::Pipe;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return IFolderReader::TKind::Device;
    return IFolderReader::TKind::Other;
}

class Scanner {
public:
    Scanner(TSourceScan& scan, bool recursive)
        : scan_(scan), walker_(reader_, recursive, [](const std::string& path) { return IsAcceptedSourceType(path); }) {}

    // A path given by the user: a folder is searched, a file is taken when it can be read.
    void Given(const std::string& given) {
        const std::string path = Absolute(given);
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            Refuse(given, errno == ENOENT || errno == ENOTDIR
                              ? "no such file or folder"
                              : std::string("cannot be read: ") + std::strerror(errno));
            return;
        }
        if (S_ISDIR(info.st_mode)) {
            Folder(path, given);
            return;
        }
        const std::string problem = FileProblem(path, KindOf(info));
        if (!problem.empty()) {
            Refuse(given, problem);
        } else if (!IsAcceptedSourceType(path)) {
            Refuse(given, "is not of a type Kestrava converts (its extension)");
        } else {
            scan_.Files.push_back(path);
        }
    }

private:
    // The folder's files of the accepted types, by name; its sub-folders too with --recursive,
    // each real folder once (TFolderWalker).
    void Folder(const std::string& path, const std::string& given) {
        const TFolderWalk walk = walker_.Walk(path);
        for (const TFolderWalk::TNote& unreadable : walk.Unreadable)
            Refuse(unreadable.Path == path ? given : unreadable.Path, unreadable.Why);
        for (const TFolderWalk::TFound& found : walk.Files) {
            const std::string problem = FileProblem(found.Path, found.Kind);
            if (problem.empty()) {
                scan_.Files.push_back(found.Path);
            } else {
                Refuse(found.Path, problem);
            }
        }
        for (const TFolderWalk::TNote& link : walk.LinksNotFollowed)
            scan_.LinksNotFollowed.push_back(TRefusedSource{link.Path, link.Why});
    }

    void Refuse(const std::string& path, const std::string& reason) {
        scan_.Refused.push_back(TRefusedSource{path, reason});
    }

    TSourceScan& scan_;
    PosixFolderReader reader_;
    TFolderWalker walker_;
};

// The list's lines, each a path. A line holding a NUL byte names no file (no name can hold
// one, and what follows it would be cut off or read as another path): it is refused, shown
// with its bytes escaped.
void ReadList(std::istream& in, std::vector<std::string>& paths, std::vector<TRefusedSource>& refused) {
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line.find('\0') != std::string::npos) {
            refused.push_back(TRefusedSource{LogText(line), "holds a NUL byte, which no file name can hold"});
            continue;
        }
        paths.push_back(line);
    }
}

}  // namespace

TSourceScan ScanSources(const TBatchArguments& arguments, std::istream& standardInput) {
    std::vector<std::string> given = arguments.Sources;
    TSourceScan scan;
    if (arguments.ListFile == "-") {
        ReadList(standardInput, given, scan.Refused);
    } else if (!arguments.ListFile.empty()) {
        std::ifstream list(arguments.ListFile, std::ios::binary);
        if (!list) throw BatchUsageError("--list: " + arguments.ListFile + " cannot be read");
        ReadList(list, given, scan.Refused);
    }
    Scanner scanner(scan, arguments.Recursive);
    for (const std::string& path : given) scanner.Given(path);
    scan.Files = RemoveDuplicateNames(scan.Files);
    return scan;
}

std::vector<TConversionSource> ListSources(TSourceScan& scan, IMediaProbe& probe, IFileSystem& fs,
                                           const std::string& start,
                                           const std::function<bool()>& stop) {
    std::int64_t startSeconds = 0;
    if (!start.empty()) ReadTimeCode(start, startSeconds);
    std::vector<TConversionSource> sources;
    for (const std::string& file : scan.Files) {
        if (!scan.NotProbed.empty() || (stop && stop())) {
            scan.NotProbed.push_back(file);
            continue;
        }
        std::string why;
        const std::optional<TProbedSource> probed = ProbeSource(file, probe, fs, '.', &why);
        if (!probed) {
            scan.Refused.push_back(TRefusedSource{file, why});
            continue;
        }
        std::int64_t duration = 0;
        ReadTimeCode(probed->Duration, duration);
        // A clip shorter than a second shows "00:00:00" and is converted whole, as the window
        // converts it; only a start given at or past its end leaves nothing to convert.
        if (startSeconds > 0 && startSeconds >= duration) {
            scan.Refused.push_back(TRefusedSource{
                file, "ends at " + probed->Duration + ", before --start " + start});
            continue;
        }
        sources.push_back(TConversionSource{file, TSourceCells{probed->Duration, "00:00:00", probed->Duration}});
    }
    return sources;
}
