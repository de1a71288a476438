/*
 * Drives the option selectors, which are the only store of the current options. It fills them from
 * tables, swaps in the other family's option lists when the output type changes family, applies
 * quality presets and custom profiles, and builds the value a custom profile stores. Besides the
 * selectors, only listsFamily_ and the per-family saved selections in held_ are kept.
 * ApplyQualityProfile calls SwitchLists first, so the lists match the output type before anything
 * is selected in them. Custom profiles are always read and written in the file of listsFamily_.
 */
#include "profiles/QualityProfiles.h"

#include <string>

#include "profiles/ModernOutputTables.h"
#include "profiles/OptionTables.h"
#include "storage/IniFile32.h"
#include "storage/MessageBoxes.h"

namespace {

void FillFromTable(ISelector& selector, const std::vector<std::string>& table) {
    // Items are appended without clearing, so a refill must clear the selector first, as
    // SwitchLists does.
    for (const std::string& item : SelectorItems(table)) selector.AddItem(item);
    selector.SetItemIndex(SelectorDefault(table));
}

// A profile name is a section name and a key of the profile file: one that would not read
// back exactly and as no other profile is refused with a warning.
bool AcceptProfileName(const std::string& name, const TProfileFiles& profiles, const std::string& file,
                       IMessageBoxes& boxes) {
    // The stored names are read from the file on every check, so the duplicate test sees the
    // file's current sections.
    if (IsStorableProfileName(name, profiles.ReadProfileNames(file))) return true;
    ShowMessageBox(boxes, kInvalidProfileName, 1);
    return false;
}

}  // namespace

ISelector& TSelectors::Option(TOptionKind kind) const {
    switch (kind) {
        case TOptionKind::VideoSize: return cbbVideoSize;
        case TOptionKind::VideoBitrate: return cbbVideoBitrate;
        case TOptionKind::FrameRate: return cbbFramerate;
        case TOptionKind::Aspect: return cbbAspectratio;
        case TOptionKind::AudioBitrate: return cbbAudioBitrate;
        case TOptionKind::SampleRate: return cbbAudioSample;
        case TOptionKind::Volume: return cbbAudioVolumeGain;
        case TOptionKind::Channels: return cbbAudioChannels;
    }
    // Reached only for a value that no case above names.
    return cbbVideoSize;  // every kind is listed above
}

TQualityProfiles::TQualityProfiles(TSelectors selectors, TProfileFiles& profiles)
    : s_(selectors), profiles_(profiles) {}

void TQualityProfiles::FillOutputFileTypes(ISelector& s) {
    // The newer types follow the portable types; the default stays the first portable type.
    const std::vector<std::string> table = cstOutputFileTypes();
    for (const std::string& item : SelectorItems(table)) s.AddItem(item);
    // The newer types' indices follow the portable ones, and OutputTypeId maps an index back to
    // its type.
    for (const std::string& item : cstModernOutputFileTypes()) s.AddItem(item);
    s.SetItemIndex(SelectorDefault(table));
}
void TQualityProfiles::FillAspectRatios(ISelector& s) { FillFromTable(s, cstAspectRatios()); }
void TQualityProfiles::FillVideoBitrates(ISelector& s) { FillFromTable(s, cstVideoBitrates()); }
void TQualityProfiles::FillAudioBitrates(ISelector& s) { FillFromTable(s, cstAudioBitrates()); }
void TQualityProfiles::FillAudioChannels(ISelector& s) { FillFromTable(s, cstAudioChannels()); }
void TQualityProfiles::FillFrameRates(ISelector& s) { FillFromTable(s, cstFrameRates()); }
void TQualityProfiles::FillSampleRates(ISelector& s) { FillFromTable(s, cstSampleRates()); }
void TQualityProfiles::FillVolumeLevels(ISelector& s) { FillFromTable(s, cstVolumeLevels()); }
void TQualityProfiles::FillVideoSizes(ISelector& s) { FillFromTable(s, cstVideoSizes()); }

void TQualityProfiles::FillQualityLevels(ISelector& selector) {
    const std::vector<std::string> table = cstQualityNames();
    for (const std::string& item : SelectorItems(table)) selector.AddItem(item);
    // The custom names start right after the quality levels. The arithmetic quality -
    // kQualityLevelCount elsewhere relies on the levels filling the first kQualityLevelCount
    // items.
    for (const std::string& name : profiles_.ReadProfileNames(ProfileFile())) selector.AddItem(name);
    selector.SetItemIndex(SelectorDefault(table));
}

void TQualityProfiles::FillAllSelectors(const std::function<void()>& loadUserSettings) {
    // The fills below load the portable lists, so the family is reset to match them. held_ is
    // cleared so that no earlier selection is restored by a later switch.
    listsFamily_ = TOutputFamily::Portable;
    held_.clear();
    FillOutputFileTypes(s_.cbbOutputFiletype);
    FillQualityLevels(s_.cbbProfile);
    FillAspectRatios(s_.cbbAspectratio);
    FillVideoBitrates(s_.cbbVideoBitrate);
    FillAudioBitrates(s_.cbbAudioBitrate);
    FillAudioChannels(s_.cbbAudioChannels);
    FillFrameRates(s_.cbbFramerate);
    FillSampleRates(s_.cbbAudioSample);
    FillVolumeLevels(s_.cbbAudioVolumeGain);
    FillVideoSizes(s_.cbbVideoSize);

    // The custom-profile box lists the same names that followed the quality levels, so that a
    // custom profile picked in the main window applies before the options dialog was ever shown.
    std::vector<std::string> names;
    // Copies the items after the quality levels, which are the custom names FillQualityLevels
    // appended.
    for (int i = kQualityLevelCount; i < s_.cbbProfile.Count(); ++i)
        names.push_back(s_.cbbProfile.Item(i));
    s_.cbbCustomProfile.SetItems(names);
    // An empty text leaves no custom profile looking selected.
    s_.cbbCustomProfile.SetText("");

    // Runs last so that the user's saved settings override the table defaults; an empty function
    // is skipped.
    if (loadUserSettings) loadUserSettings();
}

void TQualityProfiles::SwitchLists() {
    const int type = s_.cbbOutputFiletype.ItemIndex();
    // An index below zero means no item is selected.
    if (type < 0) return;  // no output type: the lists stay as they are
    const TOutputFamily family = OutputFamily(OutputTypeId(type));
    // The same family needs no refill, and returning here keeps the current selections.
    if (family == listsFamily_) return;

    auto& held = held_[listsFamily_];
    // The leaving family's indices are saved in kOptionKinds order; operator[] creates its entry
    // on the first switch.
    for (size_t i = 0; i < held.size(); ++i) held[i] = s_.Option(kOptionKinds[i]).ItemIndex();
    listsFamily_ = family;
    for (TOptionKind kind : kOptionKinds) {
        ISelector& list = s_.Option(kind);
        // Cleared first because FillFromTable only appends.
        list.Clear();
        FillFromTable(list, OptionTable(kind, family));
    }
    // Restores the selections only for a family that was left before; otherwise the table defaults
    // stay.
    if (const auto found = held_.find(family); found != held_.end())
        for (size_t i = 0; i < found->second.size(); ++i) s_.Option(kOptionKinds[i]).SetItemIndex(found->second[i]);

    // The family's custom profiles follow the quality levels; a level stays picked, a profile
    // of the other family gives way to the default level.
    const int quality = s_.cbbProfile.ItemIndex();
    s_.cbbProfile.Clear();
    FillQualityLevels(s_.cbbProfile);
    // Keeps a quality level picked; for a custom profile (quality at least kQualityLevelCount) the
    // default from FillQualityLevels stays.
    if (quality < kQualityLevelCount) s_.cbbProfile.SetItemIndex(quality);
    s_.cbbCustomProfile.SetItems(profiles_.ReadProfileNames(ProfileFile()));
    s_.cbbCustomProfile.SetText("");
}

void TQualityProfiles::SelectWord(TOptionKind kind, const std::string& word) {
    ISelector& list = s_.Option(kind);
    for (int i = 0; i < list.Count(); ++i) {
        // Matches the exact text; when no item matches, the selection is left unchanged.
        if (list.Item(i) == word) {
            list.SetItemIndex(i);
            return;
        }
    }
}

void TQualityProfiles::ApplyQualityProfile() {
    SwitchLists();
    const int quality = s_.cbbProfile.ItemIndex();
    if (listsFamily_ == TOutputFamily::Modern) {
        // Items below kQualityLevelCount are presets. Higher ones are custom profiles: quality
        // kQualityLevelCount + 2 selects the custom box's third item.
        if (quality <= kQualityLevelCount - 1) {
            for (const auto& [kind, word] : ModernPresetWords(OutputTypeId(s_.cbbOutputFiletype.ItemIndex()), quality))
                SelectWord(kind, word);
        } else {
            s_.cbbCustomProfile.SetItemIndex(quality - kQualityLevelCount);
            ApplyCustomProfile();
        }
        return;
    }
    // On the custom path the row stays kNoPresetRow, and the call at the end receives that row
    // after ApplyCustomProfile has set the selectors.
    std::string row = kNoPresetRow;
    if (quality <= kQualityLevelCount - 1) {
        row = QualityPresetRow(s_.cbbOutputFiletype.ItemIndex(), quality);
    } else {
        s_.cbbCustomProfile.SetItemIndex(quality - kQualityLevelCount);
        ApplyCustomProfile();
    }
    ForEachPresetField(row, [this](TOptionKind kind, int index) { s_.Option(kind).SetItemIndex(index); });
}

std::string TQualityProfiles::ReadSelectedCustomProfile() const {
    const std::string name = s_.cbbCustomProfile.SelectedText();
    return profiles_.ReadProfile(ProfileFile(), name);
}

void TQualityProfiles::ApplyCustomProfile() {
    if (listsFamily_ == TOutputFamily::Modern) {
        // The newer types store words, not indices, so each word is matched against the current
        // list by SelectWord.
        for (const auto& [kind, word] : ReadModernProfileValue(ReadSelectedCustomProfile()).Words)
            SelectWord(kind, word);
        return;
    }
    // The portable value holds indices, which are applied directly to each field's selector.
    ForEachProfileField(ReadSelectedCustomProfile(),
                        [this](TOptionKind kind, int index) { s_.Option(kind).SetItemIndex(index); });
}

std::string TQualityProfiles::CurrentProfileValue() const {
    if (listsFamily_ == TOutputFamily::Modern) {
        const TConversionSettings settings = SelectedSettings();
        // The level is derived from the selected options by ModernLevelOf and stored as its id
        // from QualityIds.
        return ModernProfileValue(QualityIds()[static_cast<size_t>(ModernLevelOf(settings))], settings.Options);
    }
    std::string value;
    // Indices are joined in kProfileFields order: three fields at 2, 0 and 3 give "2|0|3".
    for (TOptionKind kind : kProfileFields) {
        if (!value.empty()) value += '|';
        value += std::to_string(s_.Option(kind).ItemIndex());
    }
    return value;
}

TConversionSettings TQualityProfiles::SelectedSettings() const {
    TConversionSettings settings;
    settings.OutputType = OutputTypeId(s_.cbbOutputFiletype.ItemIndex());
    const int quality = s_.cbbProfile.ItemIndex();
    // A custom profile or no selection leaves Quality at its default.
    if (quality >= 0 && quality < kQualityLevelCount) settings.Quality = QualityIds()[static_cast<size_t>(quality)];
    settings.CustomProfile = s_.cbbCustomProfile.SelectedText();
    for (TOptionKind kind : kOptionKinds) settings.Options[kind] = s_.Option(kind).SelectedText();
    // For the newer types, a custom profile's stored level replaces the one left by the quality
    // box.
    if (listsFamily_ == TOutputFamily::Modern && !settings.CustomProfile.empty()) {
        const TModernProfile profile = ReadModernProfileValue(ReadSelectedCustomProfile());
        if (!profile.Quality.empty()) settings.Quality = profile.Quality;
    }
    return settings;
}

bool TQualityProfiles::AddCustomProfile(INamePrompt& prompt, IMessageBoxes& boxes) {
    // The counter advances before the prompt, so a cancelled Add still uses up a number; each
    // family has its own counter file.
    const int next = profiles_.CountAdd(ProfileCountFileOf(listsFamily_));
    const std::optional<std::string> name =
        prompt.AskName(kApplicationTitle, kProfileNamePrompt,
                       ProposedProfileNameOf(listsFamily_) + std::to_string(next));
    if (!name || !AcceptProfileName(*name, profiles_, ProfileFile(), boxes)) return false;
    profiles_.WriteProfile(ProfileFile(), *name, CurrentProfileValue());
    return true;
}

void TQualityProfiles::SaveCustomProfile(IMessageBoxes& boxes) {
    // Uses the box's typed text rather than its selection, so typing a new name saves a new
    // profile.
    const std::string name = s_.cbbCustomProfile.Text();
    if (!name.empty() && AcceptProfileName(name, profiles_, ProfileFile(), boxes))
        profiles_.WriteProfile(ProfileFile(), name, CurrentProfileValue());
}

void TQualityProfiles::DeleteCustomProfile() {
    // Erases the section named by the box's text, which may differ from any listed profile; an
    // empty box erases nothing.
    if (s_.cbbCustomProfile.Count() > 0) profiles_.EraseProfile(ProfileFile(), s_.cbbCustomProfile.Text());
}
