/*
 * Handles the options dialog's buttons and lists by forwarding to TQualityProfiles and keeping the
 * state that Cancel restores. FormShow must run before Cancel can restore anything: it records the
 * nine selectors' indexes and the family whose lists they index. Add, Save and Delete each run
 * their file operation, then reload the profile names and select the last one.
 */
#include "profiles/OptionsDialogLogic.h"

#include "profiles/OptionTables.h"

TOptionsDialogLogic::TOptionsDialogLogic(TQualityProfiles& profiles, IMessageBoxes& boxes)
    : profiles_(profiles), boxes_(boxes) {}

std::array<ISelector*, 9> TOptionsDialogLogic::SnapshotSelectors() {
    TSelectors& s = profiles_.Selectors();
    return {&s.cbbVideoSize,    &s.cbbVideoBitrate,    &s.cbbFramerate,
            &s.cbbAspectratio,  &s.cbbAudioBitrate,    &s.cbbAudioSample,
            &s.cbbAudioVolumeGain, &s.cbbAudioChannels, &s.cbbCustomProfile};
}

void TOptionsDialogLogic::FormShow() {
    TSelectors& s = profiles_.Selectors();
    // Reloaded on each showing, so profiles saved since the last time appear.
    s.cbbCustomProfile.SetItems(profiles_.Profiles().ReadProfileNames(profiles_.ProfileFile()));
    if (s.cbbCustomProfile.Text().empty())
        s.cbbCustomProfile.SetItemIndex(s.cbbProfile.ItemIndex() - kQualityLevelCount);
    const auto selectors = SnapshotSelectors();
    for (size_t i = 0; i < selectors.size(); ++i) snapshot_[i] = selectors[i]->ItemIndex();
    // Recorded with the snapshot because its indexes only mean the same items in that family's
    // lists.
    snapshotFamily_ = profiles_.ListsFamily();
}

void TOptionsDialogLogic::cbbCustomProfileChange() { profiles_.ApplyCustomProfile(); }

void TOptionsDialogLogic::ReloadAndSelectLast() {
    ISelector& box = profiles_.Selectors().cbbCustomProfile;
    box.SetItems(profiles_.Profiles().ReadProfileNames(profiles_.ProfileFile()));
    // With an empty list this passes -1.
    box.SetItemIndex(box.Count() - 1);
}

void TOptionsDialogLogic::btnAddClick(INamePrompt& prompt) {
    profiles_.AddCustomProfile(prompt, boxes_);
    ReloadAndSelectLast();
}

void TOptionsDialogLogic::btnSaveClick() {
    profiles_.SaveCustomProfile(boxes_);
    ReloadAndSelectLast();
}

void TOptionsDialogLogic::btnDelClick() {
    profiles_.DeleteCustomProfile();
    ReloadAndSelectLast();
    ISelector& box = profiles_.Selectors().cbbCustomProfile;
    // Clearing the text after the last profile is deleted lets the next FormShow select from the
    // main window's quality selector again.
    if (box.Count() == 0) box.SetText("");
}

void TOptionsDialogLogic::btnApplyClick() {
    ISelector& quality = profiles_.Selectors().cbbProfile;
    quality.Clear();
    // Cleared first so that FillQualityLevels rebuilds the levels and profile names from scratch
    // rather than appending to the old entries.
    profiles_.FillQualityLevels(quality);
}

void TOptionsDialogLogic::btnCancelClick() {
    // The snapshot's positions are those of the lists it was taken of: after an output type of
    // the other family was picked they would select other items, so the lists stay as they are.
    if (profiles_.ListsFamily() != snapshotFamily_) return;
    const auto selectors = SnapshotSelectors();
    for (size_t i = 0; i < selectors.size(); ++i) selectors[i]->SetItemIndex(snapshot_[i]);
}
