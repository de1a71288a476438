#include "cli/ReportPath.h"

#include <filesystem>

#include "conversion/FileNaming.h"

namespace {

std::string Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

}  // namespace

std::string ReportPathConflict(const std::string& report, const std::vector<std::string>& sources,
                               const std::string& listFile, const std::string& outputFolder,
                               const std::string& outputExt, IFileSystem& fs) {
    if (report.empty()) return {};
    const std::string path = Absolute(report);
    // The same file under another name counts too; only a report file that exists can be one.
    const bool exists = fs.Exists(path);
    const auto same = [&](const std::string& other) {
        return Absolute(other) == path || (exists && fs.SameFile(path, other));
    };
    if (!listFile.empty() && listFile != "-" && same(listFile)) return "--report: " + report + " is the --list file";
    const TFileFunc names(fs, '/');
    std::string folder = outputFolder;
    if (folder.empty() || folder.back() != '/') folder += '/';
    for (const std::string& source : sources) {
        if (same(source)) return "--report: " + report + " is one of the sources";
        if (Absolute(folder + names.FileBaseName(source) + outputExt) == path)
            return "--report: " + report + " is where the output of " + source + " goes";
    }
    return {};
}
