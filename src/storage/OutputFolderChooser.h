#pragma once

#include <optional>
#include <string>

#include "storage/FileSystem.h"
#include "storage/MessageBoxes.h"

// The system's folder-browse dialog, opened in `startFolder` (empty: the dialog's own choice)
// with no folder preselected.
class IFolderBrowser {
public:
    virtual ~IFolderBrowser() = default;
    // The chosen folder, or nothing when the user cancels.
    virtual std::optional<std::string> BrowseForFolder(const std::string& title,
                                                       const std::string& startFolder) = 0;
};

// Lets the user browse for the output folder and accepts it only when a folder "test" can be
// made inside it and its name can be stored in the settings; otherwise warns and keeps
// `currentFolder` ("The path is invalid." also for a name holding a CR, LF or NUL). The folder returned is created
// when missing (errors ignored), so even a cancelled browse makes the current folder exist.
// The browser opens in `currentFolder`, or in `homeFolder` while that does not exist, never in
// the program folder where its Config folder could be picked by mistake.
std::string SelectOutputFolder(const std::string& currentFolder, IFolderBrowser& browser,
                               IFileSystem& fs, IMessageBoxes& boxes, char separator = '/',
                               const std::string& homeFolder = "");
