#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "fakes/RecordingMessageBoxes.h"
#include "fakes/SelectorSet.h"
#include "fakes/TempFolder.h"
#include "profiles/OptionTables.h"
#include "profiles/OptionsDialogLogic.h"
#include "profiles/QualityProfiles.h"
#include "storage/Errors.h"

namespace {

// Answers the name prompt from a script; an empty optional stands for Cancel.
class ScriptedNamePrompt : public INamePrompt {
public:
    std::optional<std::string> AskName(const std::string& caption, const std::string& prompt,
                                       const std::string& proposed) override {
        Captions.push_back(caption);
        Prompts.push_back(prompt);
        Proposals.push_back(proposed);
        if (Answers.empty()) return proposed;
        auto answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    std::deque<std::optional<std::string>> Answers;
    std::vector<std::string> Captions, Prompts, Proposals;
};

// Custom profiles over real files in a temporary program folder.
class ProfilesCustom : public ::testing::Test {
protected:
    ProfilesCustom()
        : files(folder.Slash()), profiles(sel.Refs(), files), dialog(profiles, boxes) {
        std::filesystem::create_directories(folder.Path() / "Config");
    }

    void StartUp() {
        profiles.FillAllSelectors({});
        profiles.ApplyQualityProfile();
    }
    std::string ProfileFile() { return TempFolder::Read(folder / "Config/UserProfileInfo.ini"); }
    std::string CountFile() { return TempFolder::Read(folder / "Config/UserProfileCount.ini"); }

    TempFolder folder;
    SelectorSet sel;
    TProfileFiles files;
    TQualityProfiles profiles;
    RecordingMessageBoxes boxes;
    TOptionsDialogLogic dialog;
    ScriptedNamePrompt prompt;
};

TEST_F(ProfilesCustom, AddProposesCountedNamesAndStoresTheSelections) {
    StartUp();
    dialog.FormShow();
    prompt.Answers = {std::nullopt, std::string("Travel")};
    dialog.btnAddClick(prompt);  // cancelled: only the counter moves
    EXPECT_FALSE(std::filesystem::exists(folder / "Config/UserProfileInfo.ini"));
    dialog.btnAddClick(prompt);

    EXPECT_EQ(prompt.Proposals, (std::vector<std::string>{"UserProfileInfo1", "UserProfileInfo2"}));
    EXPECT_EQ(prompt.Prompts[0], "Plese input a name");
    EXPECT_EQ(prompt.Captions[0], "Kestrava");
    EXPECT_EQ(CountFile(), "\r\n[count]\r\ncount=2\r\n");
    EXPECT_EQ(ProfileFile(), "\r\n[Travel]\r\nTravel=-1|1|2|5|1|2\r\n");
    EXPECT_EQ(sel.customProfile.SelectedText(), "Travel");
}

TEST_F(ProfilesCustom, RoundTripThroughTheMainWindowBeforeTheDialogWasShown) {
    TempFolder::Write(folder / "Config/UserProfileInfo.ini",
                      "\r\n[Small]\r\nSmall=0|6|0|0|0|3\r\n\r\n[Big]\r\nBig=-1|4|4|8|1|2\r\n");
    StartUp();
    EXPECT_EQ(sel.quality.Count(), 7);
    EXPECT_EQ(sel.quality.Item(5), "Small");
    EXPECT_EQ(sel.customProfile.Count(), 2);
    EXPECT_EQ(sel.customProfile.ItemIndex(), -1);
    EXPECT_EQ(sel.customProfile.Text(), "");

    sel.quality.SetItemIndex(5);
    profiles.ApplyQualityProfile();
    EXPECT_EQ(sel.videoSize.SelectedText(), "320x240");
    EXPECT_EQ(sel.frameRate.SelectedText(), "30");
    EXPECT_EQ(sel.videoBitrate.SelectedText(), "40");
    EXPECT_EQ(sel.audioBitrate.SelectedText(), "16");
    EXPECT_EQ(sel.channels.SelectedText(), "1 channel, Mono");
    EXPECT_EQ(sel.sampleRate.SelectedText(), "48000");

    // Changing the output type applies the custom profile again, not a preset.
    sel.outputType.SetItemIndex(1);
    profiles.ApplyQualityProfile();
    EXPECT_EQ(sel.sampleRate.SelectedText(), "48000");

    // Position 6 of the quality list is position 1 of the dialog's list.
    sel.quality.SetItemIndex(6);
    profiles.ApplyQualityProfile();
    EXPECT_EQ(sel.customProfile.SelectedText(), "Big");
    EXPECT_EQ(sel.videoSize.ItemIndex(), -1);
    EXPECT_EQ(sel.frameRate.SelectedText(), "25");
}

TEST_F(ProfilesCustom, SaveOfATypedNameAndDeleteOfTheLast) {
    StartUp();
    dialog.FormShow();
    sel.customProfile.SetText("Phone");
    sel.frameRate.SetItemIndex(0);
    dialog.btnSaveClick();
    EXPECT_EQ(ProfileFile(), "\r\n[Phone]\r\nPhone=-1|0|2|5|1|2\r\n");
    EXPECT_EQ(sel.customProfile.SelectedText(), "Phone");
    EXPECT_EQ(CountFile(), "");  // Save never counts

    dialog.btnDelClick();
    EXPECT_EQ(ProfileFile(), "\r\n\r\n");  // the empty line before it, and one in its place
    EXPECT_EQ(sel.customProfile.Count(), 0);
    EXPECT_EQ(sel.customProfile.Text(), "");
    // The main window lists it until OK.
    EXPECT_EQ(sel.quality.Count(), 5);
}

TEST_F(ProfilesCustom, OkRefillsTheQualityListAndCancelRestoresTheSnapshot) {
    StartUp();
    dialog.FormShow();
    prompt.Answers = {std::string("Mine")};
    dialog.btnAddClick(prompt);
    sel.frameRate.SetItemIndex(6);
    sel.audioBitrate.SetItemIndex(0);
    dialog.btnCancelClick();
    EXPECT_EQ(sel.frameRate.SelectedText(), "15");
    EXPECT_EQ(sel.audioBitrate.SelectedText(), "128");
    EXPECT_EQ(sel.customProfile.ItemIndex(), -1);
    EXPECT_EQ(sel.quality.Count(), 5);  // Cancel does not refresh

    dialog.FormShow();
    sel.frameRate.SetItemIndex(6);
    dialog.btnApplyClick();
    EXPECT_EQ(sel.quality.Count(), 6);
    EXPECT_EQ(sel.quality.Item(5), "Mine");
    EXPECT_EQ(sel.quality.SelectedText(), "Normal Quality");
    EXPECT_EQ(sel.frameRate.SelectedText(), "30");  // no preset applied on OK
}

TEST_F(ProfilesCustom, ShowingTheDialogPicksTheMainWindowsProfile) {
    TempFolder::Write(folder / "Config/UserProfileInfo.ini", "\r\n[A]\r\nA=0|0|0|0|0|0\r\n");
    StartUp();
    dialog.FormShow();
    EXPECT_EQ(sel.customProfile.Text(), "");  // a quality level leaves the box empty

    sel.quality.SetItemIndex(5);
    dialog.FormShow();
    EXPECT_EQ(sel.customProfile.Text(), "A");
}

TEST_F(ProfilesCustom, StoredValuesThatDoNotFit) {
    TempFolder::Write(folder / "Config/UserProfileInfo.ini",
                      "\r\n[Five]\r\nFive=1|1|1|1|1\r\n"
                      "\r\n[Bad]\r\nBad=0|3|x|0|0|0\r\n"
                      "\r\n[Gaps]\r\nGaps=|6||0||1|\r\n"
                      "\r\n[ Blank ]\r\n Blank =0|0|0|0|0|0\r\n");
    StartUp();
    const std::string before = sel.frameRate.SelectedText();

    sel.customProfile.SetItemIndex(0);  // five pieces: ignored
    profiles.ApplyCustomProfile();
    EXPECT_EQ(sel.frameRate.SelectedText(), before);

    sel.customProfile.SetItemIndex(2);  // empty pieces leave their selector; a trailing one drops
    profiles.ApplyCustomProfile();
    EXPECT_EQ(sel.frameRate.SelectedText(), "30");
    EXPECT_EQ(sel.audioBitrate.SelectedText(), "16");
    EXPECT_EQ(sel.sampleRate.SelectedText(), "32000");
    EXPECT_EQ(sel.videoBitrate.SelectedText(), "128");
    EXPECT_EQ(sel.channels.SelectedText(), "2 channels, Stereo");

    sel.customProfile.SetItemIndex(3);  // a listed name with blanks finds no section
    EXPECT_EQ(sel.customProfile.SelectedText(), "Blank");
    EXPECT_EQ(profiles.ReadSelectedCustomProfile(), "");

    sel.customProfile.SetItemIndex(1);  // no integer: fails after setting the first two
    EXPECT_THROW(profiles.ApplyCustomProfile(), ConvertError);
    EXPECT_EQ(sel.videoSize.SelectedText(), "320x240");
    EXPECT_EQ(sel.frameRate.SelectedText(), "24");
}

// A profile name is a section name and a key: one holding a line break or NUL would add lines
// of its own to the file, so the prompt and Save refuse it with a warning, as they refuse a name
// that would read back changed (blanks at an end, "=", "]") or as another stored profile (equal
// under the INI engine's case folding). Quotes and blanks inside a name are stored as typed.
TEST_F(ProfilesCustom, NamesWithLineBreaksAreRefusedAtThePromptAndOnSave) {
    struct Case {
        std::string name;
        bool stored;
    };
    const Case cases[] = {
        {"a\rb", false},           {"a\nb", false},      {"a\r\n[b]\r\nb=0|0|0|0|0|0", false},
        {std::string("a\0b", 3), false}, {"\"a\" 'b'", true}, {"a  b", true},
        // Names the file would give back changed, or as another profile's.
        {"a=b", false},           {" a  b", false},     {"a  b\t", false},
        {"a]b", false},           {"\"A\" 'B'", false}, {"A  B", false},
    };
    StartUp();
    dialog.FormShow();
    std::string file;
    for (const Case& c : cases) {
        for (const bool typed : {false, true}) {
            boxes.Shown.clear();
            if (typed) {
                sel.customProfile.SetText(c.name);
                dialog.btnSaveClick();
            } else {
                prompt.Answers = {c.name};
                dialog.btnAddClick(prompt);
            }
            if (c.stored) {
                if (!typed) file += "\r\n[" + c.name + "]\r\n" + c.name + "=-1|1|2|5|1|2\r\n";
                EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
            } else {
                EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The name is invalid."});
                for (const auto& box : boxes.Shown) {
                    EXPECT_EQ(box.icon, IMessageBoxes::Icon::Warning);
                    EXPECT_EQ(box.caption, "Kestrava");
                }
            }
            EXPECT_EQ(ProfileFile(), file) << testing::PrintToString(c.name) << " typed " << typed;
        }
    }
    EXPECT_EQ(sel.customProfile.Count(), 2);
}

// The Add counter near the top of the int range: it proposes the next number up to the largest
// integer and then stays there, instead of overflowing.
TEST_F(ProfilesCustom, TheAddCounterStopsAtTheLargestInteger) {
    struct Case {
        const char* stored;
        const char* proposed;
    } cases[] = {
        {"2147483646", "UserProfileInfo2147483647"},
        {"2147483647", "UserProfileInfo2147483647"},
        {"0x7FFFFFFF", "UserProfileInfo2147483647"},
        {"-2147483648", "UserProfileInfo-2147483647"},
    };
    StartUp();
    for (const Case& c : cases) {
        TempFolder::Write(folder / "Config/UserProfileCount.ini",
                          std::string("\r\n[count]\r\ncount=") + c.stored + "\r\n");
        prompt.Answers = {std::nullopt};
        dialog.btnAddClick(prompt);
        EXPECT_EQ(prompt.Proposals.back(), c.proposed) << c.stored;
        EXPECT_EQ(CountFile(), std::string("\r\n[count]\r\ncount=") + (c.proposed + 15) + "\r\n");
    }
}

TEST_F(ProfilesCustom, MissingConfigFolderFailsTheSave) {
    std::filesystem::remove_all(folder.Path() / "Config");
    StartUp();  // missing files read as empty
    EXPECT_EQ(sel.quality.Count(), 5);
    sel.customProfile.SetText("X");
    EXPECT_THROW(profiles.SaveCustomProfile(boxes), FileError);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Config"));
}

// The newer types' profiles: in a file of their own, as the quality level and the six words,
// listed and applied while a newer type is picked, and never beside the portable types'.
enum { kH264 = 5, kOpus = 9 };

TEST_F(ProfilesCustom, NewerTypesKeepTheirProfilesInTheirOwnFileAsLevelAndWords) {
    TempFolder::Write(folder / "Config/UserProfileInfo.ini", "\r\n[Small]\r\nSmall=0|6|0|0|0|3\r\n");
    StartUp();
    sel.outputType.SetItemIndex(kH264);
    profiles.ApplyQualityProfile();
    EXPECT_EQ(sel.quality.Count(), 5);  // Small is a portable type's
    EXPECT_EQ(sel.customProfile.Count(), 0);
    sel.quality.SetItemIndex(4);
    profiles.ApplyQualityProfile();
    sel.videoSize.SetItemIndex(4);  // At most 720p
    dialog.FormShow();
    prompt.Answers = {std::nullopt, std::string("Phone")};
    dialog.btnAddClick(prompt);
    dialog.btnAddClick(prompt);
    EXPECT_EQ(prompt.Proposals, (std::vector<std::string>{"UserProfile1", "UserProfile2"}));
    EXPECT_EQ(TempFolder::Read(folder / "Config/ModernProfileInfo.ini"),
              "\r\n[Phone]\r\nPhone=superb|At most 720p|Same as source|Constant quality|256|Same as source|48000\r\n");
    EXPECT_EQ(TempFolder::Read(folder / "Config/ModernProfileCount.ini"), "\r\n[count]\r\ncount=2\r\n");
    EXPECT_EQ(ProfileFile(), "\r\n[Small]\r\nSmall=0|6|0|0|0|3\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "Config/UserProfileCount.ini"));
    dialog.btnApplyClick();
    ASSERT_EQ(sel.quality.Count(), 6);
    EXPECT_EQ(sel.quality.Item(5), "Phone");

    // Picked in the main window under another type of the family: its words, and its level
    // for the line.
    sel.outputType.SetItemIndex(kOpus);
    sel.quality.SetItemIndex(0);
    profiles.ApplyQualityProfile();
    EXPECT_EQ(sel.audioBitrate.SelectedText(), "64");
    sel.quality.SetItemIndex(5);
    profiles.ApplyQualityProfile();
    EXPECT_EQ(sel.audioBitrate.SelectedText(), "256");
    EXPECT_EQ(sel.videoSize.SelectedText(), "At most 720p");
    const TConversionSettings settings = profiles.SelectedSettings();
    EXPECT_EQ(settings.Quality, "superb");
    EXPECT_EQ(settings.CustomProfile, "Phone");
    EXPECT_EQ(settings.OutputType, "opus");

    // Back to a portable type: its own profiles, and the profile gives way to the default level.
    sel.outputType.SetItemIndex(0);
    profiles.ApplyQualityProfile();
    EXPECT_EQ(sel.quality.Count(), 6);
    EXPECT_EQ(sel.quality.Item(5), "Small");
    EXPECT_EQ(sel.quality.SelectedText(), "Normal Quality");
    EXPECT_EQ(sel.customProfile.Count(), 1);
    EXPECT_EQ(sel.customProfile.Text(), "");
    EXPECT_EQ(sel.frameRate.SelectedText(), "15");
}

TEST_F(ProfilesCustom, StoredNewerValuesThatDoNotFitSetOnlyWhatTheListsOffer) {
    TempFolder::Write(folder / "Config/ModernProfileInfo.ini",
                      "\r\n[Six]\r\nSix=low|At most 480p|25|1000|64|1 channel, Mono\r\n"
                      "\r\n[Odd]\r\nOdd=best|320x240||2500|999|2 channels, Stereo|\r\n");
    StartUp();
    sel.outputType.SetItemIndex(kH264);
    profiles.ApplyQualityProfile();
    const std::string before = profiles.CurrentProfileValue();
    EXPECT_EQ(before, "normal|Same as source|Same as source|Constant quality|160|Same as source|48000");

    sel.customProfile.SetItemIndex(0);  // six pieces: ignored
    profiles.ApplyCustomProfile();
    EXPECT_EQ(profiles.CurrentProfileValue(), before);
    EXPECT_EQ(profiles.SelectedSettings().Quality, "normal");  // no level stored: the main window's

    sel.customProfile.SetItemIndex(1);  // words no list offers and empty pieces are passed over
    profiles.ApplyCustomProfile();
    EXPECT_EQ(sel.videoSize.SelectedText(), "Same as source");
    EXPECT_EQ(sel.videoBitrate.SelectedText(), "2500");
    EXPECT_EQ(sel.audioBitrate.SelectedText(), "160");
    EXPECT_EQ(sel.channels.SelectedText(), "2 channels, Stereo");
    EXPECT_EQ(sel.sampleRate.SelectedText(), "48000");
    EXPECT_EQ(profiles.SelectedSettings().Quality, "normal");
}

// Cancel restores positions in the lists the snapshot was taken of; after a type of the other
// family brought its lists those positions would pick other items, so they are left.
TEST_F(ProfilesCustom, CancelAfterTheOtherFamilysTypeWasPickedLeavesItsLists) {
    StartUp();
    dialog.FormShow();
    sel.frameRate.SetItemIndex(6);
    sel.outputType.SetItemIndex(kH264);
    profiles.ApplyQualityProfile();
    dialog.btnCancelClick();
    EXPECT_EQ(sel.frameRate.SelectedText(), "Same as source");
    EXPECT_EQ(sel.volume.SelectedText(), "100");
}

}  // namespace
