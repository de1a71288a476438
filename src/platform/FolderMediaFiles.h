#pragma once

#include <string>
#include <vector>

// The window's folder add: what the program's folder walk finds in `folder` and its
// sub-folders (each real folder once) whose names are of the types Kestrava converts, in the
// walk's order. A folder that cannot be read gives what was found before it.
std::vector<std::string> FolderMediaFiles(const std::string& folder);
