#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "profiles/ConversionSettings.h"
#include "profiles/ProfileFiles.h"
#include "profiles/Selector.h"

// The ten option selectors and the options dialog's custom-profile box. They are the only store
// of the current options.
struct TSelectors {
    ISelector& cbbOutputFiletype;
    ISelector& cbbProfile;
    ISelector& cbbVideoSize;
    ISelector& cbbVideoBitrate;
    ISelector& cbbFramerate;
    ISelector& cbbAspectratio;
    ISelector& cbbAudioBitrate;
    ISelector& cbbAudioSample;
    ISelector& cbbAudioVolumeGain;
    ISelector& cbbAudioChannels;
    ISelector& cbbCustomProfile;

    // The options dialog's list of that option.
    ISelector& Option(TOptionKind kind) const;
};

// Asks the user for a profile name (a text-input dialog with OK and Cancel).
class INamePrompt {
public:
    virtual ~INamePrompt() = default;
    // The text confirmed with OK, or nothing on Cancel.
    virtual std::optional<std::string> AskName(const std::string& caption,
                                               const std::string& prompt,
                                               const std::string& proposed) = 0;
};

inline constexpr const char* kProfileNamePrompt = "Plese input a name";
// The warning for a profile name that the profile file cannot hold (a line break in it).
inline constexpr const char* kInvalidProfileName = "The name is invalid.";

class IMessageBoxes;

// Filling the selectors from the tables, the quality presets, and the custom profiles.
class TQualityProfiles {
public:
    TQualityProfiles(TSelectors selectors, TProfileFiles& profiles);

    // Each appends its table's items to the selector (a fill never clears) and selects the
    // table's default.
    void FillOutputFileTypes(ISelector& selector);
    void FillQualityLevels(ISelector& selector);  // then the stored custom profile names
    void FillAspectRatios(ISelector& selector);
    void FillVideoBitrates(ISelector& selector);
    void FillAudioBitrates(ISelector& selector);
    void FillAudioChannels(ISelector& selector);
    void FillFrameRates(ISelector& selector);
    void FillSampleRates(ISelector& selector);
    void FillVolumeLevels(ISelector& selector);
    void FillVideoSizes(ISelector& selector);

    // Fills all ten selectors and the custom-profile box, then runs `loadUserSettings`. The
    // option lists are the portable types' (the output type's default is one of them).
    void FillAllSelectors(const std::function<void()>& loadUserSettings);

    // Sets the option selectors from the current output type and quality selection. An output
    // type of the other family first puts that family's lists into the option selectors (at
    // their defaults, or at what they held when that family was last left), its custom profile
    // names after the quality levels (a custom profile picked there gives way to the default
    // level) and into the custom-profile box (with no text).
    void ApplyQualityProfile();

    // The family whose lists the option selectors hold, and whose custom profiles are listed.
    TOutputFamily ListsFamily() const { return listsFamily_; }
    // That family's custom profile file.
    std::string ProfileFile() const { return ProfileFileOf(listsFamily_); }

    // The stored value of the profile selected in the custom-profile box, empty when none.
    std::string ReadSelectedCustomProfile() const;
    // Sets the six profile selectors from the selected custom profile. Throws ConvertError for
    // a stored piece that is no integer (the selectors before it are already set).
    void ApplyCustomProfile();

    // What a custom profile stores of the selectors: for the portable types the six profile
    // selections joined with "|"; for the newer types the quality level and the six words
    // (ModernProfileValue).
    std::string CurrentProfileValue() const;
    // What the selectors hold, as one value: the output type, the quality level, the custom
    // profile selected in the options dialog (which a build applies again) and the eight
    // options' words. For a newer type, a custom profile selected there that stores a level
    // gives the level (a build applies it again, its level with it). The output folder is not
    // theirs: it is left empty.
    TConversionSettings SelectedSettings() const;
    // Add: counts the command, proposes "UserProfileInfo" + n and stores the options under the
    // confirmed name. False when the prompt was cancelled, or when the name would not read back
    // from the profile file exactly and as no other profile (IsStorableProfileName), which is
    // refused with the warning kInvalidProfileName and stores nothing.
    bool AddCustomProfile(INamePrompt& prompt, IMessageBoxes& boxes);
    // Save: stores the options under the box's text when it is not empty; a text that would not
    // read back is refused with the same warning.
    void SaveCustomProfile(IMessageBoxes& boxes);
    // Delete: erases the section named by the box's text when the box lists any profile.
    void DeleteCustomProfile();

    TSelectors& Selectors() { return s_; }
    TProfileFiles& Profiles() { return profiles_; }

private:
    void SwitchLists();
    void SelectWord(TOptionKind kind, const std::string& word);

    TSelectors s_;
    TProfileFiles& profiles_;
    TOutputFamily listsFamily_ = TOutputFamily::Portable;
    // The option selections each family's lists held when the other family's took their place.
    std::map<TOutputFamily, std::array<int, std::size(kOptionKinds)>> held_;
};
