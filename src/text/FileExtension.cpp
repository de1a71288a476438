/*
 * A last dot lying before the name part is rejected, so "a.b/c" gives "" and "x/.cfg" gives
 * ".cfg".
 */
#include "text/FileExtension.h"

std::string FileExtension(const std::string& path, char separator) {
    const auto cut = path.rfind(separator);
    const auto nameStart = cut == std::string::npos ? 0 : cut + 1;
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart) return "";
    return path.substr(dot);
}
