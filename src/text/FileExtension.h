#pragma once

#include <string>

// The extension of a path's name part (after its last `separator`): from the name's last dot
// on, dot included, letter case kept; "" when the name has no dot.
std::string FileExtension(const std::string& path, char separator = '/');
