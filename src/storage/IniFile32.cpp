/*
 * Keeps an INI file as a vector of lines that the constructor loads once. Reads search those
 * lines, and each write edits them and then rewrites the whole file through the file system's
 * ReplaceFile. FindSection locates a section, and its body runs until the next line that
 * IsSectionLine accepts. Splitting, joining, key and value extraction and number parsing come from
 * IniText.
 */
#include "storage/IniFile32.h"

#include <utility>

#include "storage/Errors.h"
#include "storage/IniText.h"

using namespace IniText;

TIniFile32::TIniFile32(std::string fileName, IFileSystem& fs)
    : FileName_(std::move(fileName)), Fs_(&fs) {
    LoadFile();
}

void TIniFile32::LoadFile() {
    // A missing file leaves Lines_ empty. A FileError from an unreadable file escapes from the
    // constructor.
    if (const std::optional<std::string> bytes = Fs_->ReadFile(FileName_)) Lines_ = SplitLines(*bytes);
}

void TIniFile32::SaveFile() { Fs_->ReplaceFile(FileName_, JoinLines(Lines_)); }

int TIniFile32::FindSection(const std::string& section) const {
    // The whole untrimmed line must equal "[name]", letter case aside, so " [A]" is not found here
    // even though IsSectionLine still treats it as a section boundary. When a header appears
    // twice, the first one wins.
    const std::string header = "[" + section + "]";
    for (std::size_t i = 0; i < Lines_.size(); ++i)
        if (EqualsIgnoringCase(Lines_[i], header)) return static_cast<int>(i);
    return -1;
}

std::string TIniFile32::ReadString(const std::string& section, const std::string& key,
                                   const std::string& def) const {
    const int header = FindSection(section);
    if (header < 0) return def;
    // The scan stops at the next header, so a key is looked for only inside the first matching
    // section.
    for (std::size_t i = header + 1; i < Lines_.size() && !IsSectionLine(Lines_[i]); ++i) {
        if (KeyOfLine(Lines_[i]) != key) continue;
        const std::string value = ValueOfLine(Lines_[i], key);
        // An empty value, as in "k=", reads as def.
        return value.empty() ? def : value;
    }
    return def;
}

int TIniFile32::ReadInteger(const std::string& section, const std::string& key, int def) const {
    std::string text = ReadString(section, key, "");
    // "0x1F" becomes "$1F" and reads as 31. A bare "0x" is only two characters long, stays as it
    // is, fails to parse and gives def.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.replace(0, 2, "$");
    return ParseInteger(text).value_or(def);
}

bool TIniFile32::CanHold(std::string_view text) {
    // The explicit length of 3 keeps the NUL in the set; a plain literal would end before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

void TIniFile32::WriteString(const std::string& section, const std::string& key,
                             const std::string& value) {
    if (!CanHold(section) || !CanHold(key) || !CanHold(value))
        throw IniTextError("Cannot write to file \"" + FileName_ +
                           "\". A section name, key or value holds a line break or NUL character");
    const int header = FindSection(section);
    if (header < 0) {
        // A new section gets a blank line, then its header, then the key line. An empty key adds
        // only the header.
        Lines_.emplace_back();
        Lines_.push_back("[" + section + "]");
        if (!key.empty()) Lines_.push_back(key + "=" + value);
    } else if (!key.empty()) {
        std::size_t i = header + 1;
        while (i < Lines_.size() && !IsSectionLine(Lines_[i]) && KeyOfLine(Lines_[i]) != key) ++i;
        if (i < Lines_.size() && !IsSectionLine(Lines_[i]))
            Lines_[i] = key + "=" + value;
        else
            Lines_.insert(Lines_.begin() + static_cast<std::ptrdiff_t>(i), key + "=" + value);
    }
    // The file is saved even when an existing section and an empty key changed nothing.
    SaveFile();
}

void TIniFile32::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile32::EraseSection(const std::string& section) {
    const int header = FindSection(section);
    if (header < 0) return;
    const auto first = Lines_.begin() + header;
    auto last = first + 1;
    while (last != Lines_.end() && !IsSectionLine(*last)) ++last;
    Lines_.erase(first, last);
    // An empty line takes the section's place unless the section began at the very first line.
    if (header > 0) Lines_.insert(Lines_.begin() + header, std::string());
    SaveFile();
}

void TIniFile32::ReadSections(std::vector<std::string>& list) const {
    list.clear();
    for (const std::string& line : Lines_) {
        if (!IsSectionLine(line)) continue;
        const std::string trimmed = Trim(line);
        // Both the whole line and the inner name are trimmed, so "  [ Main ] " is listed as
        // "Main".
        list.push_back(Trim(std::string_view(trimmed).substr(1, trimmed.size() - 2)));
    }
}
