// The command's arguments and the window's selectors make the same rows: for a table of choices,
// the row the command builds from its settings value and the row the window builds from its
// selectors, set as a user of a window just started sets them, are equal to the byte, and so are
// the log lines and the script they leave.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "cli/BatchChoices.h"
#include "cli/BatchUsageError.h"
#include "conversion/RowBuild.h"
#include "fakes/ConversionRig.h"
#include "fakes/MemoryFileSystem.h"
#include "profiles/OptionTables.h"
#include "storage/Errors.h"

namespace {

// The window's lists, in the order its user sees them.
const std::vector<std::string> kTypes{"mp4", "mov", "aac", "m4a", "mp3", "h264", "hevc", "av1", "mkv", "opus", "flac"};
const std::vector<std::string> kQualities{"low", "acceptable", "normal", "excellent", "superb"};

// Custom profiles as a profile file holds them: saved by the window (six indices, -1 for a list
// without a selection), and edited by hand (empty pieces keep what the lists hold; another
// number of pieces is ignored).
const char* const kProfiles =
    "\r\n[Web]\r\nWeb=0|6|4|0|0|3\r\n"
    "\r\n[Saved]\r\nSaved=-1|1|2|5|1|2\r\n"
    "\r\n[Hand]\r\nHand=|3||1||2\r\n"
    "\r\n[Short]\r\nShort=1|2|3\r\n";

// The newer types' profiles, in their own file: saved by the window (the level, then the six
// words), and edited by hand (a word no list offers, empty pieces, no level, six pieces).
const char* const kModernProfiles =
    "\r\n[Phone]\r\nPhone=superb|At most 720p|Same as source|Constant quality|256|Same as source|48000\r\n"
    "\r\n[Web]\r\nWeb=low|At most 480p|25|1000|64|1 channel, Mono|44100\r\n"
    "\r\n[Hand]\r\nHand=best|320x240||2500|999|2 channels, Stereo|\r\n"
    "\r\n[Short]\r\nShort=normal|At most 1080p|30|5000|96|Same as source\r\n";

constexpr const char* kDuration = "00:02:00";

struct Choice {
    std::string what{};
    std::string type = "mp4";
    std::string quality = "normal";
    std::string profile{};
    std::vector<std::pair<TOptionKind, std::string>> options{};  // as the dialog shows them
    std::string start{}, end{};                                 // every row's segment; empty: its own
    std::string source = "/videos/clip.avi";
};

int IndexOf(const std::vector<std::string>& items, const std::string& item) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == item) return static_cast<int>(i);
    ADD_FAILURE() << item << " is not listed";
    return -1;
}

std::vector<std::string> Items(const ISelector& selector) {
    std::vector<std::string> items;
    for (int i = 0; i < selector.Count(); ++i) items.push_back(selector.Item(i));
    return items;
}

// One program folder "/prog" with the profile file, a source folder and an output folder that
// already holds clip.mp4.
void Furnish(MemoryFileSystem& fs) {
    fs.AddFolder("/prog");
    fs.AddFolder("/videos");
    fs.AddFile("/prog/Config/UserProfileInfo.ini", kProfiles);
    fs.AddFile("/prog/Config/ModernProfileInfo.ini", kModernProfiles);
    fs.AddFile("/out/clip.mp4", "an earlier output");
}

struct Built {
    TConversionRow row;
    std::string log, script;
};

Built Read(const MemoryFileSystem& fs, TConversionRow row) {
    return Built{std::move(row), fs.ReadFile("/prog/log.txt").value_or(""),
                 fs.ReadFile("/prog/VideoFile.avs").value_or("")};
}

// The window: started, then the output type picked, then the quality level or the custom
// profile, then each option in the dialog, then the row's segment edited in the list.
Built ByWindow(const Choice& c) {
    MemoryFileSystem fs;
    Furnish(fs);
    ConversionRig rig("/prog/", NativeNaming(), fs, "/out");
    rig.sel.outputType.SetItemIndex(IndexOf(kTypes, c.type));
    rig.proc.ApplyQualityProfile();
    if (c.profile.empty()) {
        rig.sel.quality.SetItemIndex(IndexOf(kQualities, c.quality));
    } else {
        const std::vector<std::string> listed = Items(rig.sel.quality);
        rig.sel.quality.SetItemIndex(IndexOf(listed, c.profile));
    }
    rig.proc.ApplyQualityProfile();
    for (const auto& [kind, word] : c.options) {
        ISelector& list = rig.proc.Selectors().Option(kind);
        list.SetItemIndex(IndexOf(Items(list), word));
    }
    rig.list.AddFile(c.source, kDuration, c.start.empty() ? "00:00:00" : c.start,
                     c.end.empty() ? kDuration : c.end);
    return Read(fs, rig.proc.BuildRow(c.source));
}

// The command: the same choices as arguments, the source as it lists it.
Built ByCommand(const Choice& c) {
    MemoryFileSystem fs;
    Furnish(fs);
    ConversionRig rig("/prog/", NativeNaming(), fs, "/out");  // its job object and profiles only
    TBatchArguments arguments;
    arguments.Type = c.type;
    arguments.Quality = c.quality;
    arguments.Profile = c.profile;
    for (const auto& [kind, word] : c.options)
        for (const TDialogOption& option : DialogOptions())
            if (option.Kind == kind) arguments.*option.Value = word;
    TConversionSettings settings = ChooseSettings(arguments, rig.files);
    settings.OutputFolder = "/out";
    settings.SegmentStart = c.start;
    settings.SegmentEnd = c.end;
    const TConversionSource source{c.source, TSourceCells{kDuration, "00:00:00", kDuration}};
    return Read(fs, BuildRow(settings, source, rig.lib));
}

void ExpectSame(const Choice& c) {
    SCOPED_TRACE(c.what);
    const Built window = ByWindow(c);
    const Built command = ByCommand(c);
    EXPECT_EQ(command.row.CommandLine, window.row.CommandLine);
    EXPECT_FALSE(window.row.CommandLine.empty());
    EXPECT_EQ(command.row.OutputFile, window.row.OutputFile);
    EXPECT_EQ(command.row.StartSeconds, window.row.StartSeconds);
    EXPECT_EQ(command.row.LengthSeconds, window.row.LengthSeconds);
    EXPECT_EQ(command.row.AudioOnly, window.row.AudioOnly);
    EXPECT_EQ(command.row.UsesScript, window.row.UsesScript);
    EXPECT_EQ(command.log, window.log);
    EXPECT_EQ(command.script, window.script);
}

TEST(BatchSettings, EveryTypeAndQualityBuildsTheWindowsRow) {
    for (const std::string& type : kTypes)
        for (const std::string& quality : kQualities)
            ExpectSame(Choice{.what = type + " " + quality, .type = type, .quality = quality});
}

TEST(BatchSettings, EveryValueOfEveryOptionBuildsTheWindowsRow) {
    for (const std::string type : {"mp4", "mp3", "h264", "opus"})
        for (const TDialogOption& option : DialogOptions())
            for (const std::string& word : OfferedValues(option, OutputFamily(type))) {
                ExpectSame(Choice{.what = type + " " + option.Name + " " + word,
                                  .type = type,
                                  .options = {{option.Kind, word}}});
            }
    ExpectSame(Choice{.what = "several options over a preset",
                      .type = "mov",
                      .quality = "superb",
                      .options = {{TOptionKind::Aspect, "16:9"},
                                  {TOptionKind::Volume, "25"},
                                  {TOptionKind::FrameRate, "29.97"},
                                  {TOptionKind::Channels, "1 channel, Mono"}}});
    ExpectSame(Choice{.what = "several options over a newer type's preset",
                      .type = "hevc",
                      .quality = "superb",
                      .options = {{TOptionKind::VideoSize, "At most 1080p"},
                                  {TOptionKind::Volume, "150"},
                                  {TOptionKind::FrameRate, "25"},
                                  {TOptionKind::VideoBitrate, "8000"},
                                  {TOptionKind::Channels, "1 channel, Mono"}}});
}

TEST(BatchSettings, CustomProfilesBuildTheWindowsRow) {
    for (const std::string profile : {"Web", "Saved", "Hand", "Short"})
        for (const std::string type : {"mp4", "mov", "m4a"}) {
            Choice c{.what = profile + " " + type, .type = type, .profile = profile};
            ExpectSame(c);
            c.what += " with aspect and volume";
            c.options = {{TOptionKind::Aspect, "16:9"}, {TOptionKind::Volume, "500"}};
            ExpectSame(c);
        }
    for (const std::string profile : {"Phone", "Web", "Hand", "Short"})
        for (const std::string type : {"h264", "av1", "flac"}) {
            Choice c{.what = profile + " " + type, .type = type, .quality = "low", .profile = profile};
            ExpectSame(c);
            c.what += " with volume";
            c.options = {{TOptionKind::Volume, "75"}};
            ExpectSame(c);
        }
}

TEST(BatchSettings, SegmentsAndRealMediaBuildTheWindowsRow) {
    const Choice cases[] = {
        {.what = "start and end", .start = "00:00:10", .end = "00:01:00"},
        {.what = "start only: to the source's end", .type = "mp3", .quality = "low", .start = "00:00:30"},
        {.what = "end at the source's end", .type = "aac", .end = kDuration},
        {.what = "end only", .type = "mov", .end = "00:00:45"},
        {.what = "RealMedia", .quality = "excellent", .start = "00:00:05", .end = "00:00:50",
         .source = "/videos/show.rmvb"},
        {.what = "capital RM is no RealMedia", .type = "m4a", .source = "/videos/old.RM"},
        {.what = "a newer type's segment", .type = "h264", .start = "00:00:10", .end = "00:01:00"},
        {.what = "a newer type from RealMedia", .type = "mkv", .quality = "superb", .start = "00:00:05",
         .source = "/videos/show.rmvb"},
        {.what = "a newer audio type to the end", .type = "flac", .end = kDuration},
    };
    for (const Choice& c : cases) ExpectSame(c);
}

// What the options dialog cannot show, the command refuses, naming what it offers; a profile
// that holds a piece which is no integer is refused as the window's apply refuses it.
TEST(BatchSettings, ChoicesTheWindowDoesNotOfferAreRefused) {
    MemoryFileSystem fs;
    Furnish(fs);
    fs.AddFile("/prog/Config/UserProfileInfo.ini", std::string(kProfiles) + "\r\n[Bad]\r\nBad=0|x|0|0|0|0\r\n");
    const TProfileFiles profiles("/prog/", fs);
    TBatchArguments arguments;
    arguments.Type = "webm";
    EXPECT_THROW(ChooseSettings(arguments, profiles), BatchUsageError);
    arguments.Type = "h264";  // a portable type's word is no newer type's
    arguments.VideoSize = "320x240";
    EXPECT_THROW(ChooseSettings(arguments, profiles), BatchUsageError);
    arguments.VideoSize = "at most 720P";
    EXPECT_EQ(ChooseSettings(arguments, profiles).Options.VideoSize, "At most 720p");
    arguments.VideoSize.clear();
    arguments.Profile = "Saved";  // a portable type's profile is not one of the newer types'
    EXPECT_THROW(ChooseSettings(arguments, profiles), BatchUsageError);
    arguments.Profile = "Phone";
    EXPECT_EQ(ChooseSettings(arguments, profiles).Quality, "superb");
    arguments.Profile.clear();
    arguments.Type = "MP3";
    EXPECT_EQ(ChooseSettings(arguments, profiles).OutputType, "mp3");
    arguments.Channels = "mono";
    EXPECT_THROW(ChooseSettings(arguments, profiles), BatchUsageError);
    arguments.Channels = " 1 ";
    EXPECT_EQ(ChooseSettings(arguments, profiles).Options.Channels, "1 channel, Mono");
    arguments.Channels.clear();
    arguments.Profile = "web";  // no exact name: chosen without letter case
    EXPECT_EQ(ChooseSettings(arguments, profiles).CustomProfile, "Web");
    arguments.Channels = "1";  // a profile sets the channels
    EXPECT_THROW(ChooseSettings(arguments, profiles), BatchUsageError);
    arguments.Channels.clear();
    arguments.Profile = "Bad";
    EXPECT_THROW(ChooseSettings(arguments, profiles), ConvertError);
}

}  // namespace
