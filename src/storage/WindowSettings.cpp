/*
 * Keeps the window's choices in Config/WindowSettings.ini under "Window": the row count as an
 * integer, and the column widths and hidden columns as comma-separated integers. Save reads the
 * file back through Load and writes only when something differs.
 */
#include "storage/WindowSettings.h"

#include <charconv>

#include "storage/IniFile32.h"

namespace {

constexpr const char* kSection = "Window";

// Reads "120,80,40" as {120,80,40}. One piece that is empty (",,") or not wholly an int empties
// the whole list, so a damaged line gives the window's own widths rather than part of them. A
// trailing comma ends the loop without adding a piece.
std::vector<int> Numbers(const std::string& text) {
    std::vector<int> numbers;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find(',', begin);
        if (end == std::string::npos) end = text.size();
        int value = 0;
        const auto [stop, error] = std::from_chars(text.data() + begin, text.data() + end, value);
        if (error != std::errc() || stop != text.data() + end) return {};
        numbers.push_back(value);
        begin = end + 1;
    }
    return numbers;
}

std::string Joined(const std::vector<int>& numbers) {
    std::string text;
    for (int number : numbers) text += (text.empty() ? "" : ",") + std::to_string(number);
    return text;
}

}  // namespace

TWindowSettings::TWindowSettings(std::string appPath, IFileSystem& fs)
    : fileName_(std::move(appPath) + "Config/WindowSettings.ini"), fs_(&fs) {}

TWindowChoices TWindowSettings::Load() const {
    const TIniFile32 ini(fileName_, *fs_);
    TWindowChoices choices;
    choices.RowsAtOnce = ini.ReadInteger(kSection, "RowsAtOnce", 1);
    // A stored count of 0 or below is taken as 1.
    if (choices.RowsAtOnce < 1) choices.RowsAtOnce = 1;
    choices.ColumnWidths = Numbers(ini.ReadString(kSection, "ColumnWidths", ""));
    choices.HiddenColumns = Numbers(ini.ReadString(kSection, "HiddenColumns", ""));
    return choices;
}

void TWindowSettings::Save(const TWindowChoices& choices) const {
    const TWindowChoices stored = Load();
    const bool exists = fs_->FileExists(fileName_);
    const std::string widths = Joined(choices.ColumnWidths), hidden = Joined(choices.HiddenColumns);
    const bool defaults = choices.RowsAtOnce == 1 && widths.empty() && hidden.empty();
    if (!exists && defaults) return;
    // Compared as the text Save would write, after Load has already folded the file's values to
    // defaults where they were unreadable.
    if (exists && stored.RowsAtOnce == choices.RowsAtOnce && Joined(stored.ColumnWidths) == widths &&
        Joined(stored.HiddenColumns) == hidden)
        return;
    TIniFile32 ini(fileName_, *fs_);
    ini.WriteString(kSection, "RowsAtOnce", std::to_string(choices.RowsAtOnce));
    ini.WriteString(kSection, "ColumnWidths", widths);
    ini.WriteString(kSection, "HiddenColumns", hidden);
}
