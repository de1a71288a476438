#pragma once

#include <string>
#include <vector>

#include "profiles/ConversionSettings.h"
#include "storage/FileSystem.h"

inline constexpr const char* kProfileFile = "UserProfileInfo.ini";
inline constexpr const char* kProfileCountFile = "UserProfileCount.ini";

// The newer output types' custom profiles live in files of their own, beside the portable
// types' and of the same shape (a section per profile whose only key is its name again), so
// that the portable types' file keeps its exact bytes and a portable type's profile never
// meets a newer type's lists. Their value is ModernProfileValue's (ConversionSettings.h): the
// quality level, then the six options' words.
inline constexpr const char* kModernProfileFile = "ModernProfileInfo.ini";
inline constexpr const char* kModernProfileCountFile = "ModernProfileCount.ini";

// The custom-profile file of a family's types, its Add counter, and the name Add proposes
// before the count.
const char* ProfileFileOf(TOutputFamily family);
const char* ProfileCountFileOf(TOutputFamily family);
const char* ProposedProfileNameOf(TOutputFamily family);

// Whether a profile saved under `name` reads back from the profile file under exactly that name
// and as no other profile: the name is a section name and a key, so it may not be empty, hold a
// line break or NUL, begin or end with a blank or control character (the INI engine trims
// them), hold "=" (a key ends at the first) or "]" (a section name ends at the first for INI
// readers), or equal another stored name under the engine's case folding (it would be the same
// section). A name stored exactly as it is may be saved again.
bool IsStorableProfileName(const std::string& name, const std::vector<std::string>& storedNames);

// The custom-profile files in the Config folder beside the program: one section per profile
// whose only key is the profile name again and whose value is six indices joined with "|"; and
// the counter of Add commands that proposes new names. Every call opens its own INI engine.
class TProfileFiles {
public:
    explicit TProfileFiles(std::string appPath, IFileSystem& fs = DefaultFileSystem(),
                           char separator = '/');

    // The section names of Config/<fileName>, in file order; empty for a missing file.
    std::vector<std::string> ReadProfileNames(const std::string& fileName) const;
    // The stored value of one profile, empty when there is none.
    std::string ReadProfile(const std::string& fileName, const std::string& profileName) const;

    // In the portable types' file, or in Config/<fileName>.
    void WriteProfile(const std::string& profileName, const std::string& value);
    void WriteProfile(const std::string& fileName, const std::string& profileName, const std::string& value);
    void EraseProfile(const std::string& profileName);
    void EraseProfile(const std::string& fileName, const std::string& profileName);
    // Reads the Add counter n (0 when missing) of the portable types' counter file, or of
    // Config/<countFileName>, stores n + 1 and returns it; at the largest integer it stays there.
    int CountAdd();
    int CountAdd(const std::string& countFileName);

    std::string ConfigFile(const std::string& fileName) const;

private:
    std::string appPath_;
    IFileSystem& fs_;
    char separator_;
};
