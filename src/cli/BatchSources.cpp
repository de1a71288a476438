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
#include "media/TimeCode.h"

namespace fs = std::filesystem;

namespace {

std::string Absolute(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// Why a path that should be a media file is none the batch can read; empty when it is one.
std::string FileProblem(const std::string& path, const struct stat& info) {
    if (S_ISFIFO(info.st_mode)) return "is a named pipe, not a file";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "is a device, not a file";
    if (!S_ISREG(info.st_mode)) return "is not a regular file";
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return std::string("cannot be read: ") + std::strerror(errno);
    ::close(descriptor);
    return {};
}

class Scanner {
public:
    Scanner(TSourceScan& scan, bool recursive) : scan_(scan), recursive_(recursive) {}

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
        const std::string problem = FileProblem(path, info);
        if (!problem.empty()) {
            Refuse(given, problem);
        } else if (!IsAcceptedSourceType(path)) {
            Refuse(given, "is not of a type Kestrava converts (its extension)");
        } else {
            scan_.Files.push_back(path);
        }
    }

private:
    // The folder's files of the accepted types, by name; its sub-folders too with --recursive.
    void Folder(const std::string& path, const std::string& given) {
        std::error_code error;
        fs::directory_iterator it(path, error);
        if (error) {
            Refuse(given, "cannot be read: " + error.message());
            return;
        }
        std::vector<std::string> entries;
        for (const fs::directory_entry& entry : it) entries.push_back(entry.path().string());
        std::sort(entries.begin(), entries.end());
        for (const std::string& entry : entries) {
            struct stat info {};
            if (::stat(entry.c_str(), &info) != 0) continue;  // a dangling link
            if (S_ISDIR(info.st_mode)) {
                if (recursive_) Folder(entry, entry);
                continue;
            }
            if (!IsAcceptedSourceType(entry)) continue;
            const std::string problem = FileProblem(entry, info);
            if (problem.empty()) {
                scan_.Files.push_back(entry);
            } else {
                Refuse(entry, problem);
            }
        }
    }

    void Refuse(const std::string& path, const std::string& reason) {
        scan_.Refused.push_back(TRefusedSource{path, reason});
    }

    TSourceScan& scan_;
    bool recursive_;
};

void ReadList(std::istream& in, std::vector<std::string>& paths) {
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) paths.push_back(line);
    }
}

}  // namespace

TSourceScan ScanSources(const TBatchArguments& arguments, std::istream& standardInput) {
    std::vector<std::string> given = arguments.Sources;
    if (arguments.ListFile == "-") {
        ReadList(standardInput, given);
    } else if (!arguments.ListFile.empty()) {
        std::ifstream list(arguments.ListFile);
        if (!list) throw BatchUsageError("--list: " + arguments.ListFile + " cannot be read");
        ReadList(list, given);
    }
    TSourceScan scan;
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
