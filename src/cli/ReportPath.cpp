#include "cli/ReportPath.h"

#include <filesystem>

#include "conversion/FileNaming.h"

namespace {

std::string Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// `name` without a "_N" that the output names add (N a whole number from 1, as NumberedBaseName
// writes it); empty when it has none.
std::string WithoutNumber(const std::string& name) {
    const std::size_t bar = name.rfind('_');
    if (bar == std::string::npos || bar + 1 >= name.size()) return {};
    const std::string digits = name.substr(bar + 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits[0] == '0') return {};
    return name.substr(0, bar);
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
    // An output whose first name is taken goes under base_1, base_2, ...: a report named so in
    // the output folder could be where one goes.
    std::string numbered;
    const std::string reportName = path.substr(path.rfind('/') + 1);
    if (Absolute(folder + reportName) == path && reportName.size() > outputExt.size() &&
        reportName.compare(reportName.size() - outputExt.size(), outputExt.size(), outputExt) == 0)
        numbered = WithoutNumber(reportName.substr(0, reportName.size() - outputExt.size()));
    for (const std::string& source : sources) {
        if (same(source)) return "--report: " + report + " is one of the sources";
        const std::string base = names.FileBaseName(source);
        if (Absolute(folder + base + outputExt) == path || (!numbered.empty() && base == numbered))
            return "--report: " + report + " is where the output of " + source + " goes";
    }
    return {};
}
