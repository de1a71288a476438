#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "media/MediaProbe.h"
#include "media/SourceTypes.h"
#include "media/SourceList.h"
#include "storage/FileSystem.h"
#include "storage/MessageBoxes.h"
#include "text/FileExtension.h"

// Warnings for a file whose duration (or size) cannot be read, by whether the list had rows.
inline constexpr const char* kReadErrorEmptyList = "Files reading error! Please check your files.";
inline constexpr const char* kReadErrorWithRows =
    "Files reading error! Please check your files or install a new codec.";

// The names in order, each later exact repeat (letter case included) left out.
std::vector<std::string> RemoveDuplicateNames(const std::vector<std::string>& names);

// Size text: B, KB or MB below 2^30 bytes, GB from there on; the number cut (never rounded) to
// two decimals, without trailing zeros. A negative size counts as 0.
std::string FormatFileSize(std::int64_t size, char decimalSeparator = '.');

// The busy window's spinner: 1 "Installing File...  |", 2 "/", 3 "-", 4 "\".
std::string BusySpinnerText(int spinStep);
// The following spinner step, 4 wrapping to 1.
int NextSpinStep(int spinStep);

// What the add lists of one file: its size text and its duration cell.
struct TProbedSource {
    std::string Size;
    std::string Duration;
    std::string Media;  // what the file holds, as the probe tells it; may be empty
};
// Why a file the add refuses is refused.
inline constexpr const char* kNoDurationReason = "cannot be read as media (no duration)";
// Reads a file's duration and size as the add does; none when the file has no readable
// duration or cannot be opened for its size, and then `why` (when given) says which.
std::optional<TProbedSource> ProbeSource(const std::string& name, IMediaProbe& probe, IFileSystem& fs,
                                         char decimalSeparator = '.', std::string* why = nullptr);

// Appends a row for every accepted, not yet listed name whose duration and size can be read, in
// order (a clip shorter than a second too, its duration cells "00:00:00"); an unreadable file
// gets a warning box, whose details name the file and why it was refused, and no row. Then selects the first row, if any,
// and runs showSelectedFile.
void AddSourceFiles(ISourceList& grid, const std::vector<std::string>& names, IMediaProbe& probe,
                    IFileSystem& fs, IMessageBoxes& boxes,
                    const std::function<void()>& showSelectedFile, char decimalSeparator = '.');
