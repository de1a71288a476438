/*
 * Finds the folder of the running executable and the user's home folder. Each result gets a
 * trailing slash added when it lacks one, so a file name can be appended directly.
 */
#include "platform/ProgramFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

std::string ProgramFolder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "./";
    std::string folder = exe.parent_path().string();
    // A root parent such as "/" already ends in a slash and is left as it is.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string HomeFolder() {
    const passwd* entry = getpwuid(getuid());
    std::string home = entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
    if (home.empty() || home.back() != '/') home += '/';
    return home;
}
