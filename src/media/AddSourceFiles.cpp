/*
 * Adds source files to the list. Each new name of an accepted type is probed for duration and
 * size. A file where either cannot be read gets a warning and no row; otherwise it becomes a
 * checked row spanning the whole clip. The helpers format the size text, drop repeated names and
 * step the busy spinner.
 */
#include "media/AddSourceFiles.h"

#include <algorithm>
#include <unordered_set>

#include "media/TimeCode.h"
#include "text/AsciiCase.h"
#include "storage/Errors.h"

namespace {

// Scans the file name column linearly, matching exact strings with letter case included.
bool IsListed(const ISourceList& grid, const std::string& name) {
    for (int row = 0; row < grid.RowCount(); ++row) {
        if (grid.Cell(row, colFileName) == name) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> RemoveDuplicateNames(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const std::string& name : names) {
        // insert reports false for a name already seen, so only a name's first occurrence is kept.
        if (seen.insert(name).second) out.push_back(name);
    }
    return out;
}

std::string FormatFileSize(std::int64_t size, char decimalSeparator) {
    constexpr std::int64_t kKilo = 1024, kMega = kKilo * 1024, kGiga = kMega * 1024;
    if (size < 0) size = 0;
    std::int64_t unit = 1;
    const char* unitText = " B";
    // Units step by 1024, so 2^30 bytes is exactly 1 GB and 1023 bytes stays in B.
    if (size >= kGiga) {
        unit = kGiga, unitText = " GB";
    } else if (size >= kMega) {
        unit = kMega, unitText = " MB";
    } else if (size >= kKilo) {
        unit = kKilo, unitText = " KB";
    }
    // Hundredths of the unit, cut, in exact integers (no floating error can round up).
    const std::int64_t hundredths = (size / unit) * 100 + (size % unit) * 100 / unit;
    // For 1536 bytes the unit is 1024 and hundredths is 1*100 + 512*100/1024 = 150. That gives "1"
    // and a fraction of 50, written "1.5" because the trailing zero digit is dropped.
    std::string text = std::to_string(hundredths / 100);
    const int fraction = static_cast<int>(hundredths % 100);
    if (fraction != 0) {
        text += decimalSeparator;
        text += static_cast<char>('0' + fraction / 10);
        // Only a zero second digit is dropped. A fraction of 5 writes "0" then "5", as in "1.05".
        if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
    }
    return text + unitText;
}

std::string BusySpinnerText(int spinStep) {
    static constexpr char kSigns[] = {'|', '/', '-', '\\'};
    // Steps 1 to 4 map to indices 0 to 3. Adding 4 before the second modulo keeps zero or negative
    // steps in range: step 0 gives (−1 + 4) % 4 = 3, the backslash.
    const int index = ((spinStep - 1) % 4 + 4) % 4;
    return std::string("Installing File...  ") + kSigns[index];
}

// Any step of 4 or more goes back to 1.
int NextSpinStep(int spinStep) { return spinStep >= 4 ? 1 : spinStep + 1; }

std::optional<TProbedSource> ProbeSource(const std::string& name, IMediaProbe& probe, IFileSystem& fs,
                                         char decimalSeparator, std::string* why) {
    // A clip shorter than a second is listed with the duration "00:00:00" it shows; only a
    // file without a readable duration is refused.
    std::string media;
    const std::int64_t milliseconds = probe.ReadMedia(name, media);
    // A result of 0 or below counts as no readable duration, whatever media text the probe filled
    // in.
    if (milliseconds <= 0) {
        if (why) *why = kNoDurationReason;
        return std::nullopt;
    }
    // The size is read before the row exists, so a file that cannot be opened for it is
    // refused like an unreadable one and never leaves a half-filled row.
    std::int64_t size = 0;
    try {
        size = fs.FileSize(name);
    } catch (const FileError& error) {
        if (why) *why = std::string("cannot be read: ") + error.what();
        return std::nullopt;
    }
    // Milliseconds are cut to whole seconds before formatting, so 2500 ms becomes 2 seconds.
    return TProbedSource{FormatFileSize(size, decimalSeparator), SecondsToTimeCode(milliseconds / 1000), media};
}

void AddSourceFiles(ISourceList& grid, const std::vector<std::string>& names, IMediaProbe& probe,
                    IFileSystem& fs, IMessageBoxes& boxes,
                    const std::function<void()>& showSelectedFile, char decimalSeparator) {
    for (const std::string& name : names) {
        // hadRows is taken anew for each name, so it counts rows this loop has already appended.
        // It picks the warning text and skips the duplicate scan on an empty list.
        const bool hadRows = grid.RowCount() > 0;
        if (hadRows && IsListed(grid, name)) continue;
        // Names of types that are not accepted are skipped without any warning.
        if (!IsAcceptedSourceType(name)) continue;

        std::string why;
        const std::optional<TProbedSource> source = ProbeSource(name, probe, fs, decimalSeparator, &why);
        if (!source) {
            ShowMessageBox(boxes, hadRows ? kReadErrorWithRows : kReadErrorEmptyList, 1, name + ": " + why);
            continue;
        }
        // The start is 00:00:00 and both the end and cut times are the full duration, so a new row
        // covers the whole clip.
        const int row = grid.AppendRow();
        grid.SetCell(row, colCheckStatus, kChecked);
        grid.SetCell(row, colFileName, name);
        grid.SetCell(row, colFileSize, source->Size);
        grid.SetCell(row, colDuration, source->Duration);
        grid.SetCell(row, colStartTime, "00:00:00");
        grid.SetCell(row, colEndTime, source->Duration);
        grid.SetCell(row, colCutTime, source->Duration);
        grid.SetMediaText(row, source->Media);
    }
    // The first row is selected whenever the list has rows, even when this call appended none.
    if (grid.RowCount() > 0) {
        grid.SetSelected(0, true);
        if (showSelectedFile) showSelectedFile();
    }
}
