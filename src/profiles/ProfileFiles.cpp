/*
 * Maps each output family to its custom-profile file, its Add-counter file and the name Add
 * proposes, checks whether a name can be stored as a profile, and reads and writes those files
 * through the INI engine. A TProfileFiles keeps only the program path, the file system and the
 * separator. Each call builds the path under the Config folder and opens a fresh TIniFile32 on the
 * injected file system, so nothing is cached between calls. A profile is stored with its section
 * and its key both equal to its name.
 */
#include "profiles/ProfileFiles.h"

#include <limits>

#include "storage/IniFile32.h"
#include "storage/IniText.h"

bool IsStorableProfileName(const std::string& name, const std::vector<std::string>& storedNames) {
    // Comparing with the trimmed text refuses a name with leading or trailing blanks. The INI
    // engine would drop them, so the name would read back as a different one.
    if (name.empty() || !TIniFile32::CanHold(name) || IniText::Trim(name) != name) return false;
    if (name.find_first_of("=]") != std::string::npos) return false;
    for (const std::string& stored : storedNames) {
        // A stored name that differs only in case is refused, but an identical one is allowed so
        // that a profile can be saved again. With "Fast" stored, "fast" is refused and "Fast"
        // passes.
        if (stored != name && IniText::EqualsIgnoringCase(stored, name)) return false;
    }
    return true;
}

const char* ProfileFileOf(TOutputFamily family) {
    return family == TOutputFamily::Modern ? kModernProfileFile : kProfileFile;
}

const char* ProfileCountFileOf(TOutputFamily family) {
    return family == TOutputFamily::Modern ? kModernProfileCountFile : kProfileCountFile;
}

const char* ProposedProfileNameOf(TOutputFamily family) {
    return family == TOutputFamily::Modern ? "UserProfile" : "UserProfileInfo";
}

TProfileFiles::TProfileFiles(std::string appPath, IFileSystem& fs, char separator)
    : appPath_(std::move(appPath)), fs_(fs), separator_(separator) {}

std::string TProfileFiles::ConfigFile(const std::string& fileName) const {
    // No separator is inserted after appPath_, so it must already end in one: "/opt/app/" and
    // "UserProfileInfo.ini" give "/opt/app/Config/UserProfileInfo.ini".
    return appPath_ + "Config" + separator_ + fileName;
}

std::vector<std::string> TProfileFiles::ReadProfileNames(const std::string& fileName) const {
    std::vector<std::string> names;
    TIniFile32(ConfigFile(fileName), fs_).ReadSections(names);
    return names;
}

std::string TProfileFiles::ReadProfile(const std::string& fileName,
                                       const std::string& profileName) const {
    // The profile name serves as both section and key. A missing file, section or key yields the
    // default "".
    return TIniFile32(ConfigFile(fileName), fs_).ReadString(profileName, profileName, "");
}

void TProfileFiles::WriteProfile(const std::string& profileName, const std::string& value) {
    // The overloads without a file name always target the portable types' file kProfileFile.
    WriteProfile(kProfileFile, profileName, value);
}

void TProfileFiles::WriteProfile(const std::string& fileName, const std::string& profileName,
                                 const std::string& value) {
    TIniFile32(ConfigFile(fileName), fs_).WriteString(profileName, profileName, value);
}

void TProfileFiles::EraseProfile(const std::string& profileName) { EraseProfile(kProfileFile, profileName); }

void TProfileFiles::EraseProfile(const std::string& fileName, const std::string& profileName) {
    TIniFile32(ConfigFile(fileName), fs_).EraseSection(profileName);
}

int TProfileFiles::CountAdd() { return CountAdd(kProfileCountFile); }

int TProfileFiles::CountAdd(const std::string& countFileName) {
    TIniFile32 counter(ConfigFile(countFileName), fs_);
    // The count stays at the largest integer once it is there, instead of overflowing.
    const int stored = counter.ReadInteger("count", "count", 0);
    // A missing counter reads as 0, so the first Add returns 1 and writes it back.
    const int next = stored < std::numeric_limits<int>::max() ? stored + 1 : stored;
    counter.WriteInteger("count", "count", next);
    return next;
}
