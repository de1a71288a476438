#pragma once

#include <string>
#include <vector>

#include "storage/FileSystem.h"

// The window's own choices beyond the user settings, in Config/WindowSettings.ini (section
// "Window"), so that UserSettings.ini keeps exactly its keys: how many rows a batch converts at
// once, and the source list's column widths and hidden columns.
struct TWindowChoices {
    int RowsAtOnce = 1;
    std::vector<int> ColumnWidths;   // by column; empty: the window's own (given so when they are)
    std::vector<int> HiddenColumns;  // column indices
};

class TWindowSettings {
public:
    TWindowSettings(std::string appPath, IFileSystem& fs);
    // Missing keys, and values that are no numbers, give the defaults.
    TWindowChoices Load() const;
    // Writes only when something differs from what the file holds (and, with no file, from the
    // defaults), so that the window's defaults leave no file behind. FileError when it cannot.
    void Save(const TWindowChoices& choices) const;

    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
    IFileSystem* fs_;
};
