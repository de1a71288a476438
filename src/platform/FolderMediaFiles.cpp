/*
 * Walks `folder` with a real folder reader, keeping files of accepted source types, and returns
 * only their paths, in the walk's order.
 */
#include "platform/FolderMediaFiles.h"

#include "media/FolderWalk.h"
#include "media/SourceTypes.h"
#include "platform/PosixFolderReader.h"

std::vector<std::string> FolderMediaFiles(const std::string& folder) {
    PosixFolderReader reader;
    TFolderWalker walker(reader, true, IsAcceptedSourceType);
    std::vector<std::string> files;
    for (const TFolderWalk::TFound& found : walker.Walk(folder).Files) files.push_back(found.Path);
    return files;
}
