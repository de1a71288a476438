/*
 * Holds the path helpers for output naming, splitting on the separator character given at
 * construction. UniqueFileName records the starting base name and leaves the choice of name to
 * TOutputNames.
 */
#include "conversion/FileNaming.h"

#include "conversion/OutputNames.h"
#include "text/FileExtension.h"

std::string TStrFunc::TextAfterLast(const std::string& text, const std::string& separator) const {
    if (separator.empty()) return text;
    const size_t at = text.rfind(separator);
    return at == std::string::npos ? text : text.substr(at + separator.size());
}

TFileFunc::TFileFunc(IFileSystem& fs, char separator) : fs_(fs), separator_(separator) {}

std::string TFileFunc::FileBaseName(const std::string& path) const {
    const std::string name = TStrFunc().TextAfterLast(path, std::string(1, separator_));
    const size_t dot = name.rfind('.');
    // A leading dot counts as the extension dot, so .avi gives an empty base name.
    return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

std::string TFileFunc::FilePath(const std::string& path) const {
    const size_t at = path.rfind(separator_);
    // The separator is kept, so /a/b.avi gives /a/.
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string TFileFunc::FileExt(const std::string& path) const { return FileExtension(path, separator_); }

std::vector<std::string> TFileFunc::ListFiles(const std::string& folder,
                                              const std::string& extensionFilter) const {
    std::vector<std::string> files;
    for (const IFileSystem::Entry& entry : fs_.ListFolder(folder)) {
        if (entry.plainDirectory) continue;
        if (!extensionFilter.empty() && FileExt(entry.name) != extensionFilter) continue;
        // folder is joined as given, so it must already end with the separator, as FilePath
        // returns it.
        files.push_back(folder + entry.name);
    }
    return files;
}

std::string TFileFunc::UniqueFileName(const std::string& path) {
    // This is overwritten on every call, so StartBaseName reflects only the latest path.
    startBaseName_ = FileBaseName(path);
    return TOutputNames(fs_, separator_).Choose(path);
}
