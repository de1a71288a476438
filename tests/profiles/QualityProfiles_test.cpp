/*
 * These tests check how TQualityProfiles fills and presets a set of fake selectors.
 * FillAllSelectors lists the tables' items and calls the settings-load callback once.
 * ApplyQualityProfile then sets the option selectors from the chosen output type and quality
 * level, and each pick has to be followed by it to take effect. MOV and M4A follow their own
 * preset rows, and aspect and volume are never set by a preset. The newer types from index 5 on
 * swap in their own lists and presets, and each family's selections come back when its lists
 * return.
 */
#include "profiles/QualityProfiles.h"

#include <gtest/gtest.h>

#include "fakes/SelectorSet.h"
#include "fakes/TempFolder.h"
#include "profiles/ModernOutputTables.h"
#include "profiles/OptionTables.h"

namespace {

// The selectors filled and preset as at start-up, over a program folder with a Config folder.
class ProfilesSelection : public ::testing::Test {
protected:
    // Members are built in declaration order, so folder exists before files takes its path. The
    // Config folder is created only after profiles is constructed.
    ProfilesSelection() : files(folder.Slash()), profiles(sel.Refs(), files) {
        std::filesystem::create_directories(folder.Path() / "Config");
    }

    // This is the start-up order: fill the lists first, then apply the preset for the selected
    // type and quality.
    void StartUp() {
        profiles.FillAllSelectors([&] { ++settingsLoads; });
        profiles.ApplyQualityProfile();
    }

    // The displayed texts of the option selectors in one line, "-" for no selection.
    std::string Options() {
        std::string out;
        for (ISelector* s : {(ISelector*)&sel.videoSize, (ISelector*)&sel.frameRate,
                             (ISelector*)&sel.videoBitrate, (ISelector*)&sel.aspect,
                             (ISelector*)&sel.audioBitrate, (ISelector*)&sel.sampleRate,
                             (ISelector*)&sel.volume, (ISelector*)&sel.channels}) {
            if (!out.empty()) out += " | ";
            // An ItemIndex of -1 means nothing is selected, so "-" is printed instead of reading
            // SelectedText.
            out += s->ItemIndex() < 0 ? "-" : s->SelectedText();
        }
        return out;
    }

    // Setting an index alone changes no other selector. ApplyQualityProfile must follow, as it
    // does after a user's pick.
    void PickOutputType(int type) {
        sel.outputType.SetItemIndex(type);
        profiles.ApplyQualityProfile();
    }
    void PickQuality(int quality) {
        sel.quality.SetItemIndex(quality);
        profiles.ApplyQualityProfile();
    }

    TempFolder folder;
    SelectorSet sel;
    TProfileFiles files;
    TQualityProfiles profiles;
    int settingsLoads = 0;
};

// Before any preset, each selector sits at its table default. For example, audio bitrate reads 48
// here and becomes 128 once the Normal preset is applied.
TEST_F(ProfilesSelection, TablesDefaultsBeforeAnyPreset) {
    profiles.FillAllSelectors([&] { ++settingsLoads; });
    EXPECT_EQ(settingsLoads, 1);
    EXPECT_EQ(sel.outputType.SelectedText(), "iPod MPEG-4 Video Files (*.mp4)");
    EXPECT_EQ(sel.quality.SelectedText(), "Normal Quality");
    EXPECT_EQ(Options(), "320x240 | 15 | 128 | 4:3 | 48 | 44100 | 200 | 2 channels, Stereo");
    EXPECT_EQ(sel.volume.Count(), 21);
    EXPECT_EQ(sel.frameRate.Item(0), "14.985");
    EXPECT_EQ(sel.frameRate.Item(2), "23.967");
}

TEST_F(ProfilesSelection, StartUpAppliesNormalPresetOfMp4) {
    StartUp();
    // After start-up the video size is unselected and audio bitrate comes from MP4's Normal row.
    // The fresh Config folder gives the custom-profile list no items.
    EXPECT_EQ(Options(), "- | 15 | 128 | 4:3 | 128 | 44100 | 200 | 2 channels, Stereo");
    EXPECT_EQ(sel.quality.Count(), 5);
    EXPECT_EQ(sel.customProfile.Count(), 0);
}

TEST_F(ProfilesSelection, OutputTypeAndQualityPickApplyTheirGroupRow) {
    StartUp();
    PickOutputType(1);  // MOV: group B
    EXPECT_EQ(Options(), "- | 15 | 128 | 4:3 | 128 | 22050 | 200 | 1 channel, Mono");
    PickOutputType(2);  // AAC: group A again
    EXPECT_EQ(Options(), "- | 15 | 128 | 4:3 | 128 | 44100 | 200 | 2 channels, Stereo");
    PickQuality(0);
    // This is AAC's lowest row: 14.985 fps, 40 video, 48 audio, 22050 Hz mono.
    EXPECT_EQ(Options(), "- | 14.985 | 40 | 4:3 | 48 | 22050 | 200 | 1 channel, Mono");
    PickQuality(4);
    EXPECT_EQ(Options(), "- | 15 | 512 | 4:3 | 224 | 48000 | 200 | 2 channels, Stereo");
}

TEST_F(ProfilesSelection, MovAndM4aAreMono22050AtEveryLevel) {
    StartUp();
    // Types 1 and 3 are MOV and M4A. The type is set without applying, and PickQuality then
    // applies both the type and the level.
    for (int type : {1, 3}) {
        for (int q = 0; q < kQualityLevelCount; ++q) {
            sel.outputType.SetItemIndex(type);
            PickQuality(q);
            EXPECT_EQ(sel.channels.SelectedText(), "1 channel, Mono") << type << "/" << q;
            EXPECT_EQ(sel.sampleRate.SelectedText(), "22050") << type << "/" << q;
        }
    }
}

TEST_F(ProfilesSelection, AspectAndVolumeSurvivePresets) {
    StartUp();
    // Aspect index 1 is 16:9 and volume index 4 is 100. Both must stay that way through every
    // type-and-level preset.
    sel.aspect.SetItemIndex(1);
    sel.volume.SetItemIndex(4);
    for (int type = 0; type < kOutputTypeCount; ++type) {
        PickOutputType(type);
        for (int q = 0; q < kQualityLevelCount; ++q) PickQuality(q);
    }
    EXPECT_EQ(sel.aspect.SelectedText(), "16:9");
    EXPECT_EQ(sel.volume.SelectedText(), "100");
}

TEST_F(ProfilesSelection, NoOutputTypeChangesNothing) {
    StartUp();
    // Frame rate index 6 is "30". With no output type selected, applying a preset must leave it.
    sel.frameRate.SetItemIndex(6);
    sel.outputType.SetItemIndex(-1);
    PickQuality(0);
    EXPECT_EQ(sel.frameRate.SelectedText(), "30");
}

TEST_F(ProfilesSelection, FillingTwiceListsTwice) {
    // Each fill appends two items without clearing the list, so two fills give four, and item 2,
    // the first item of the second fill, is "4:3".
    profiles.FillAspectRatios(sel.aspect);
    profiles.FillAspectRatios(sel.aspect);
    EXPECT_EQ(sel.aspect.Count(), 4);
    EXPECT_EQ(sel.aspect.Item(2), "4:3");
}

}  // namespace

namespace {

// The newer types follow the portable types in the output-type list (H.264 at 5 ... FLAC at 10).
enum { kH264 = 5, kHevc, kAv1, kMkv, kOpus, kFlac };

TEST_F(ProfilesSelection, NewerTypesAreListedAfterThePortableOnesAndTheDefaultStays) {
    StartUp();
    std::vector<std::string> listed;
    for (int i = 0; i < sel.outputType.Count(); ++i) listed.push_back(sel.outputType.Item(i));
    EXPECT_EQ(listed, (std::vector<std::string>{
                          "iPod MPEG-4 Video Files (*.mp4)", "MOV Video Files (*.mov)", "AAC Audio Files (*.aac)",
                          "M4A MPEG Audio Files (*.m4a)", "MP3 Files (*.mp3)", "H.264 MP4 Video Files (*.mp4)",
                          "HEVC MP4 Video Files (*.mp4)", "AV1 WebM Video Files (*.webm)",
                          "Matroska Video Files (*.mkv)", "Opus Audio Files (*.opus)", "FLAC Audio Files (*.flac)"}));
    // Adding the newer types at the end keeps index 0, the iPod MP4 type, as the selected default.
    EXPECT_EQ(sel.outputType.ItemIndex(), 0);
}

// Options() order: size | frame rate | video bitrate | aspect | audio bitrate | sample rate |
// volume | channels.
TEST_F(ProfilesSelection, ANewerTypeBringsItsListsAndItsPresetsAndAPortableTypeTakesThemBack) {
    StartUp();
    PickOutputType(kH264);
    EXPECT_EQ(Options(), "Same as source | Same as source | Constant quality | Same as source | 160 | 48000 | 100 | "
                         "Same as source");
    const std::pair<ISelector*, std::vector<std::string>> lists[] = {
        {&sel.videoSize, cstModernVideoSizes()},       {&sel.frameRate, cstModernFrameRates()},
        {&sel.videoBitrate, cstModernVideoBitrates()}, {&sel.aspect, cstModernAspectRatios()},
        {&sel.audioBitrate, cstModernAudioBitrates()}, {&sel.sampleRate, cstModernSampleRates()},
        {&sel.volume, cstModernVolumeLevels()},        {&sel.channels, cstModernAudioChannels()},
    };
    // Each option selector must now hold exactly the modern table's items, in order.
    for (const auto& [list, table] : lists) {
        std::vector<std::string> items;
        for (int i = 0; i < list->Count(); ++i) items.push_back(list->Item(i));
        EXPECT_EQ(items, SelectorItems(table));
    }

    // Index 4 is "At most 720p". The quality-0 preset puts the size back to the source's and sets
    // audio to 96.
    sel.videoSize.SetItemIndex(4);  // At most 720p
    PickQuality(0);                 // a preset sets the picture back to the source's
    EXPECT_EQ(Options(), "Same as source | Same as source | Constant quality | Same as source | 96 | 48000 | 100 | "
                         "Same as source");
    PickOutputType(kOpus);  // the same family: the same lists, the type's preset
    EXPECT_EQ(sel.audioBitrate.SelectedText(), "64");
    PickOutputType(kFlac);
    EXPECT_EQ(sel.sampleRate.SelectedText(), "Same as source");
    // Level 4 stays selected when the type changes, so AV1 gets its Superb audio bitrate of 192.
    PickQuality(4);
    PickOutputType(kAv1);
    EXPECT_EQ(sel.audioBitrate.SelectedText(), "192");

    // The quality is still 4, so MOV's Superb row applies. The portable lists return with one
    // video size and 21 volume levels.
    PickOutputType(1);  // MOV: the portable lists, at their defaults under MOV's Superb row
    EXPECT_EQ(Options(), "- | 15 | 512 | 4:3 | 224 | 22050 | 200 | 1 channel, Mono");
    EXPECT_EQ(sel.videoSize.Count(), 1);
    EXPECT_EQ(sel.volume.Count(), 21);
}

// The lists of each family come back as they were left (aspect and volume, which no preset
// sets, show it): a portable type's 150 % is not carried into a newer type's list, whose default
// is 100 %.
TEST_F(ProfilesSelection, EachFamilyKeepsWhatItsListsHeldAcrossTheOther) {
    StartUp();
    sel.aspect.SetItemIndex(1);  // 16:9
    // Volume index 6 is "150" in the portable list and index 2 is "50" in the modern one (below).
    // Each family restores its own selection.
    sel.volume.SetItemIndex(6);  // 150
    PickOutputType(kHevc);
    EXPECT_EQ(sel.volume.SelectedText(), "100");
    sel.volume.SetItemIndex(2);  // 50
    PickOutputType(0);
    EXPECT_EQ(sel.aspect.SelectedText(), "16:9");
    EXPECT_EQ(sel.volume.SelectedText(), "150");
    PickOutputType(kMkv);
    EXPECT_EQ(sel.volume.SelectedText(), "50");
    // MKV shows the newer family's lists as HEVC left them, and that family's aspect was never
    // moved from its default.
    EXPECT_EQ(sel.aspect.SelectedText(), "Same as source");
    // No output type keeps the lists where they are.
    sel.outputType.SetItemIndex(-1);
    PickQuality(0);
    EXPECT_EQ(sel.videoSize.Item(0), "Same as source");
}

}  // namespace
