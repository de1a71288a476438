// The selectors after start-up, and the presets on the user's picks only.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

#include "TestProgramFolder.h"
#include "app/BitmapButton.h"
#include "app/FrmMainForm.h"
#include "app/FrmOption.h"

namespace {

// Each test gets a fresh program folder and a started program. SetUp asserts that Start succeeded,
// so a failed start ends the test before its body runs.
class AppSelectors : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test.Start()); }

    // The shown text of each option selector, "" for no selection.
    std::map<std::string, std::string> Options() {
        // Every call reads the selectors afresh through test.Options(), so a map taken after a
        // pick shows that pick's effect. The short keys are the ones the expected maps below use.
        TfrmOption& o = test.Options();
        return {{"size", o.VideoSize().SelectedText()},     {"vbitrate", o.VideoBitrate().SelectedText()},
                {"fps", o.Framerate().SelectedText()},       {"aspect", o.Aspectratio().SelectedText()},
                {"abitrate", o.AudioBitrate().SelectedText()}, {"sample", o.AudioSample().SelectedText()},
                {"volume", o.AudioVolumeGain().SelectedText()}, {"channels", o.AudioChannels().SelectedText()}};
    }

    // This member must stay declared before test. Members are built in declaration order and test
    // is built from folder, so swapping the two would hand test a folder that is not yet
    // constructed.
    TestProgramFolder folder;
    TestProgram test{folder};
};

}  // namespace

TEST_F(AppSelectors, RightAfterStartUp) {
    TFrmMainForm& main = test.Main();
    EXPECT_EQ(main.cbbOutputFiletype->currentText(), "iPod MPEG-4 Video Files (*.mp4)");
    EXPECT_EQ(main.cbbOutputFiletype->count(), 11);  // the five portable types, then the six newer ones
    EXPECT_EQ(main.cbbProfile->currentText(), "Normal Quality");
    EXPECT_EQ(main.cbbProfile->count(), 5);
    const std::map<std::string, std::string> expected = {
        {"size", ""},       {"vbitrate", "128"}, {"fps", "15"},     {"aspect", "4:3"},
        {"abitrate", "128"}, {"sample", "44100"}, {"volume", "200"}, {"channels", "2 channels, Stereo"}};
    EXPECT_EQ(Options(), expected);
    EXPECT_EQ(test.Options().VideoSize().ItemIndex(), -1);
    // The custom profile list starts with no entries, so its shown text is empty.
    EXPECT_EQ(test.Options().cbbCustomProfile->count(), 0);
    EXPECT_EQ(test.Options().cbbCustomProfile->currentText(), "");
    EXPECT_TRUE(main.acceptDrops());
}

TEST_F(AppSelectors, OutputTypePickedByTheUserAppliesThePreset) {
    QComboBox& types = *test.Main().cbbOutputFiletype;
    types.setFocus();
    // The key press goes through the widget as a user's would, moving from the first type (index
    // 0) to index 1. That user path is what makes the MOV preset set mono and 22050.
    QTest::keyClick(&types, Qt::Key_Down);  // the user steps to the MOV type
    ASSERT_EQ(types.currentText(), "MOV Video Files (*.mov)");
    EXPECT_EQ(Options()["channels"], "1 channel, Mono");
    EXPECT_EQ(Options()["sample"], "22050");

    // Moving on to index 2 brings back stereo and 44100, so each user pick replaces the previous
    // type's values rather than keeping them.
    UserPicks(types, 2);  // AAC
    EXPECT_EQ(Options()["channels"], "2 channels, Stereo");
    EXPECT_EQ(Options()["sample"], "44100");
    EXPECT_TRUE(test.Options().cbbVideoBitrate->isEnabled());
    EXPECT_TRUE(test.Main().btnOptions->isEnabled());
}

TEST_F(AppSelectors, QualityPickedByTheUserAppliesThePreset) {
    UserPicks(*test.Main().cbbProfile, 0);  // Low Quality
    EXPECT_EQ(Options()["fps"], "14.985");
    EXPECT_EQ(Options()["vbitrate"], "40");
    EXPECT_EQ(Options()["abitrate"], "48");
    EXPECT_EQ(Options()["channels"], "1 channel, Mono");
    EXPECT_EQ(Options()["sample"], "22050");
}

// SetItemIndex is the program's own path. Channels and fps still hold their start-up values, so
// neither index 1 (MOV) nor index 0 (Low Quality) applied a preset here.
TEST_F(AppSelectors, ASelectionSetByTheProgramAppliesNoPreset) {
    test.Main().OutputFiletypeSelector().SetItemIndex(1);
    test.Main().ProfileSelector().SetItemIndex(0);
    EXPECT_EQ(Options()["channels"], "2 channels, Stereo");
    EXPECT_EQ(Options()["fps"], "15");
}

// Aspect and volume are set first, then all 25 pairs of the first five types and five qualities
// are tried. After each pair both values must still be the ones picked.
TEST_F(AppSelectors, AspectRatioAndVolumeSurviveEveryPreset) {
    UserPicks(*test.Options().cbbAspectratio, 1);      // 16:9
    UserPicks(*test.Options().cbbAudioVolumeGain, 4);  // 100
    for (int type = 0; type < 5; ++type) {
        UserPicks(*test.Main().cbbOutputFiletype, type);
        for (int quality = 0; quality < 5; ++quality) {
            UserPicks(*test.Main().cbbProfile, quality);
            EXPECT_EQ(Options()["aspect"], "16:9");
            EXPECT_EQ(Options()["volume"], "100");
        }
    }
}

namespace {

// The items of a list as the user sees them.
std::vector<std::string> Listed(const QComboBox& box) {
    // Reads itemText for indices 0 to count()-1 in order; an empty box gives an empty vector.
    std::vector<std::string> items;
    for (int i = 0; i < box.count(); ++i) items.push_back(box.itemText(i).toStdString());
    return items;
}

// A newer type picked in the main window puts its lists into the options dialog, at their
// defaults and its preset; a portable type picked again gives the portable lists back as the
// user left them.
TEST_F(AppSelectors, ANewerTypeShowsItsOwnListsInTheOptionsDialog) {
    QComboBox& types = *test.Main().cbbOutputFiletype;
    UserPicks(*test.Options().cbbAudioVolumeGain, 6);  // 150
    UserPicks(types, 5);
    ASSERT_EQ(types.currentText(), "H.264 MP4 Video Files (*.mp4)");
    TfrmOption& o = test.Options();
    EXPECT_EQ(Listed(*o.cbbVideoSize), (std::vector<std::string>{"Same as source", "At most 2160p", "At most 1440p",
                                                                  "At most 1080p", "At most 720p", "At most 480p"}));
    EXPECT_EQ(Listed(*o.cbbAspectratio), std::vector<std::string>{"Same as source"});
    EXPECT_EQ(o.cbbVideoBitrate->itemText(0), "Constant quality");
    const std::map<std::string, std::string> expected = {
        {"size", "Same as source"},     {"vbitrate", "Constant quality"}, {"fps", "Same as source"},
        {"aspect", "Same as source"},   {"abitrate", "160"},              {"sample", "48000"},
        {"volume", "100"},              {"channels", "Same as source"}};
    // Volume reads 100 here although 150 was picked, because the newer type's lists start at their
    // own defaults.
    EXPECT_EQ(Options(), expected);
    // The lists show their own items whole when they drop down.
    EXPECT_GE(o.cbbVideoBitrate->view()->minimumWidth(),
              o.cbbVideoBitrate->fontMetrics().horizontalAdvance("Constant quality"));

    // Back at index 0 the portable lists return: the size list holds a single item, volume shows
    // the 150 the user left, and the video bitrate shows 128 as at start-up.
    UserPicks(types, 0);
    EXPECT_EQ(Listed(*o.cbbVideoSize), std::vector<std::string>{"320x240"});
    EXPECT_EQ(Options()["volume"], "150");
    EXPECT_EQ(Options()["vbitrate"], "128");
}

}  // namespace
