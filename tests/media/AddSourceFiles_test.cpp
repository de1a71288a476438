/*
 * Tests which names count as media, the extension list and the open dialog's filter built from it,
 * duplicate removal, size text and the busy spinner, and then AddSourceFiles itself. The fakes
 * stand in for its collaborators: FakeProbe gives durations and records each probe,
 * SizeOnlyFileSystem gives sizes or throws, and RecordedBoxes keeps every warning. The fixture
 * sends them all to AddSourceFiles with a callback that counts its runs and checks that row 0 is
 * already selected when it runs.
 */
#include "media/AddSourceFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "fakes/MemorySourceList.h"
#include "storage/Errors.h"

namespace {

// Durations by name, in seconds or (for clips of a part of a second) milliseconds; unknown
// names read as 0 (unreadable). Records every probe.
class FakeProbe : public IMediaProbe {
public:
    std::map<std::string, std::int64_t> durations, milliseconds;
    std::vector<std::string> probed;
    // A name in `milliseconds` wins over `durations`, so a clip can be given a length under a
    // second; `durations` is scaled by 1000, and an unknown name gives 0.
    std::int64_t GetMediaMilliseconds(const std::string& name) override {
        probed.push_back(name);
        if (const auto ms = milliseconds.find(name); ms != milliseconds.end()) return ms->second;
        const auto it = durations.find(name);
        return it == durations.end() ? 0 : it->second * 1000;
    }
};

// Only file sizes matter here; a name in `locked` cannot be opened for its size.
class SizeOnlyFileSystem : public IFileSystem {
public:
    std::map<std::string, std::int64_t> sizes;
    std::set<std::string> locked;

    // `locked` is checked first, so a locked name throws even when it has a size.
    std::int64_t FileSize(const std::string& path) const override {
        if (locked.count(path)) throw FileError("Cannot open file \"" + path + "\".");
        const auto it = sizes.find(path);
        if (it == sizes.end()) throw FileError("Cannot open file \"" + path + "\".");
        return it->second;
    }
    bool FileExists(const std::string& path) const override { return sizes.count(path) > 0; }
    bool DirectoryExists(const std::string&) const override { return false; }
    bool Exists(const std::string& path) const override { return FileExists(path); }
    std::vector<Entry> ListFolder(const std::string&) const override { return {}; }
    void CreateDirectories(const std::string&) override {}
    bool RemoveDirectory(const std::string&) override { return false; }
    std::optional<std::string> ReadFile(const std::string&) const override { return {}; }
    void ReplaceFile(const std::string&, const std::string&) override {}
    void AppendFile(const std::string&, const std::string&) override {}
    bool CreateNewFile(const std::string&) override { return false; }
    void RenameFile(const std::string&, const std::string&) override {}
    bool RemoveFile(const std::string&) override { return false; }
    bool SameFile(const std::string&, const std::string&) const override { return false; }
};

class RecordedBoxes : public IMessageBoxes {
public:
    struct Box {
        std::string text, caption;
        Icon icon;
        Buttons buttons;
    };
    std::vector<Box> shown;
    int Show(const std::string& text, const std::string& caption, Icon icon,
             Buttons buttons) override {
        shown.push_back({text, caption, icon, buttons});
        // Every box is answered OK, so no test here steers AddSourceFiles through an answer.
        return kOk;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const Box& b : shown) out.push_back(b.text);
        return out;
    }
};

TEST(MediaSourceTypes, ExtensionOfTheNamePartDecides) {
    const struct {
        std::string name;
        bool accepted;
    } cases[] = {
        {"/v/MOVIE.AVI", true},       {"/v/movie.txt", false},     {"/v/clip.Mp4", true},
        {"/v/a.3gp", true},           {"/v/a.3g2", true},          {"/v/a.m4v", true},
        {"/v/a.mpeg", true},          {"/v/a.mpg", true},          {"/v/a.asf", true},
        {"/v/a.mov", true},           {"/v/a.wmv", true},          {"/v/a.vob", true},
        {"/v/a.flv", true},           {"/v/a.swf", true},          {"/v/a.rm", true},
        {"/v/a.RMVB", true},          {"/v/a.avi.txt", false},     {"/v/avi", false},
        {"/v/my.videos/clip", false}, {"/v/my.avi/clip", false},   {"/v/my.dir/clip.avi", true},
        {"/v/.avi", true},            {"/v/clip.", false},         {"", false},
        // Containers people have today beyond the fifteen classic types.
        {"/v/a.mkv", true},           {"/v/a.MKA", true},          {"/v/a.webm", true},
        {"/v/a.ogg", true},           {"/v/a.ogv", true},          {"/v/a.oga", true},
        {"/v/a.opus", true},          {"/v/a.mp3", true},          {"/v/a.wav", true},
        {"/v/a.flac", true},          {"/v/a.m4a", true},          {"/v/a.ts", true},
        {"/v/a.m2ts", true},          {"/v/a.MTS", true},          {"/v/a.aac", true},
        {"/v/a.srt", false},          {"/v/a.jpg", false},         {"/v/a.mp4.part", false},
    };
    // Only the extension of the last path part counts, whatever its case: "/v/my.avi/clip" is
    // refused, "/v/.avi" is accepted, and "clip." and ".mp4.part" are refused.
    for (const auto& c : cases) EXPECT_EQ(IsAcceptedSourceType(c.name), c.accepted) << c.name;
    // A dot in a folder name is not an extension, and only the last dot counts, with its case
    // kept.
    EXPECT_EQ(FileExtension("/a.b/c"), "");
    EXPECT_EQ(FileExtension("/a.b/c.tar.GZ"), ".GZ");
}

// One list serves the window, its dialog and the batch program: the fifteen classic types lead
// it, every extension appears once, lower case, and each is offered by "Supported Files".
TEST(MediaSourceTypes, TheClassicTypesLeadOneListThatTheDialogOffersWhole) {
    const std::vector<std::string>& types = AcceptedSourceExtensions();
    const std::vector<std::string> classic = {".3gp", ".3g2", ".avi", ".m4v", ".mp4",
                                              ".mpeg", ".mpg", ".asf", ".mov", ".wmv",
                                              ".vob", ".flv", ".swf", ".rm", ".rmvb"};
    ASSERT_GT(types.size(), classic.size());
    EXPECT_EQ(std::vector<std::string>(types.begin(), types.begin() + 15), classic);
    // The set drops repeats, so equal sizes mean every extension appears once.
    EXPECT_EQ(std::set<std::string>(types.begin(), types.end()).size(), types.size());

    const std::string filter = SourceFileFilter();
    const std::string classicFilter =
        "|3GP Files (*.3gp)|*.3gp|AVI Files (*.avi)|*.avi|ASF Files (*.asf)|*.asf|MOV Files (*.mov)|*.mov"
        "|WMV Files (*.wmv)|*.wmv|MP4 File (*.mp4,*.m4v)|*.mp4;*.m4v|MPEG Files (*.mpeg,*.mpg)|*.mpeg;*.mpg;"
        "|RM Files (*.rm,*.rmvb)|*.rm;*.rmvb;";
    // Names 13 types: ".3g2" and ".vob" are classic types that no classic filter entry offers.
    const std::string head =
        "Supported Files|*.3gp;*.mp4;*.m4v;*.mpeg;*.mpg;*.avi;*.asf;*.mov;*.wmv;*.flv;*.swf;*.rm;*.rmvb;";
    ASSERT_EQ(filter.substr(0, head.size()), head);
    // The first '|' after the head ends the "Supported Files" pattern list, which the further
    // types extend.
    const std::size_t supportedEnd = filter.find('|', head.size());
    ASSERT_NE(supportedEnd, std::string::npos);
    // The classic eight entries follow "Supported Files" unchanged; the further ones after them.
    EXPECT_EQ(filter.substr(supportedEnd, classicFilter.size()), classicFilter);
    // The ";" appended lets the last pattern match "*ext;" like the others.
    const std::string supported = filter.substr(0, supportedEnd) + ";";
    const std::string further = filter.substr(supportedEnd + classicFilter.size());
    for (const std::string& ext : types) {
        EXPECT_EQ(ext, [&] {
            std::string lower = ext;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return lower;
        }());
        EXPECT_NE(supported.find("*" + ext + ";"), std::string::npos) << ext;
        // Each type that no classic entry offers has an entry of its own group after them (the
        // classic filter lists ".flv" and ".swf" under "Supported Files" only, as it always did).
        const std::set<std::string> inClassicEntries = {".3gp", ".avi", ".asf",  ".mov", ".wmv", ".mp4",
                                                        ".m4v", ".mpeg", ".mpg", ".rm",  ".rmvb", ".flv", ".swf"};
        // Appears among the later entries exactly when no classic entry offers it, so ".3g2" and
        // ".vob" must appear there as well as every newer type.
        EXPECT_EQ(further.find("*" + ext + ";") != std::string::npos, inClassicEntries.count(ext) == 0)
            << ext;
    }
    EXPECT_NE(further.find("|MKV Files (*.mkv,*.mka)|*.mkv;*.mka;"), std::string::npos) << further;
}

TEST(MediaRemoveDuplicateNames, KeepsFirstOfExactRepeatsInOrder) {
    // Matching is exact and case-sensitive: "/A.avi" stays beside "/a.avi", and the first of each
    // repeat keeps its place.
    EXPECT_EQ(RemoveDuplicateNames({"/b.avi", "/a.avi", "/b.avi", "/A.avi", "/a.avi", "/c.avi"}),
              (std::vector<std::string>{"/b.avi", "/a.avi", "/A.avi", "/c.avi"}));
    EXPECT_TRUE(RemoveDuplicateNames({}).empty());
}

// Units step by 1024 and the figure is cut, not rounded, to two decimals with trailing zeros
// dropped: 1035 / 1024 = 1.0107 gives "1.01", 1048575 / 1024 = 1023.999 gives "1023.99". GB is the
// largest unit, so 1 TiB reads "1024 GB", and a negative size reads "0 B".
TEST(MediaFormatFileSize, CutToTwoDecimals) {
    const struct {
        std::int64_t size;
        char separator;
        std::string text;
    } cases[] = {
        {0, '.', "0 B"},
        {1, '.', "1 B"},
        {1023, '.', "1023 B"},
        {1024, '.', "1 KB"},
        {1536, '.', "1.5 KB"},
        {1536, ',', "1,5 KB"},
        {1034, '.', "1 KB"},  // 1.0097... cuts to 1
        {1035, '.', "1.01 KB"},
        {1000000, '.', "976.56 KB"},
        {1000000, ',', "976,56 KB"},
        {1048575, '.', "1023.99 KB"},
        {1048576, '.', "1 MB"},
        {1073741823, '.', "1023.99 MB"},
        {1073741824, '.', "1 GB"},
        {5000000000LL, '.', "4.65 GB"},
        {1099511627776LL, '.', "1024 GB"},
        {9223372036854775807LL, '.', "8589934591.99 GB"},
        {-5, '.', "0 B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFileSize(c.size, c.separator), c.text) << c.size;
    }
}

TEST(MediaBusySpinner, StepsAndWrap) {
    const char* texts[] = {"Installing File...  |", "Installing File...  /",
                           "Installing File...  -", "Installing File...  \\"};
    // The step runs from 1 to 4, and NextSpinStep wraps 4 back to 1.
    for (int step = 1; step <= 4; ++step) EXPECT_EQ(BusySpinnerText(step), texts[step - 1]);
    EXPECT_EQ(NextSpinStep(1), 2);
    EXPECT_EQ(NextSpinStep(3), 4);
    EXPECT_EQ(NextSpinStep(4), 1);
}

class MediaAddSourceFiles : public ::testing::Test {
protected:
    MemorySourceList grid;
    FakeProbe probe;
    SizeOnlyFileSystem fs;
    RecordedBoxes boxes;
    int shown = 0;

    // The default 2048 bytes reads as "2 KB" in the size cell.
    void File(const std::string& name, std::int64_t seconds, std::int64_t size = 2048) {
        probe.durations[name] = seconds;
        fs.sizes[name] = size;
    }
    void Add(const std::vector<std::string>& names, char separator = '.') {
        AddSourceFiles(grid, names, probe, fs, boxes, [this] {
            ++shown;
            EXPECT_TRUE(grid.IsSelected(0)) << "first row selected before the callback";
        }, separator);
    }
};

TEST_F(MediaAddSourceFiles, NewRowCellsAndFirstRowSelected) {
    File("/v/clip.avi", 3723, 1536);
    // 3723 s is 1 h 2 min 3 s, hence "01:02:03"; 1536 bytes with ',' gives "1,5 KB". The start
    // cell reads "00:00:00", and the last two cells repeat the duration.
    Add({"/v/clip.avi"}, ',');
    ASSERT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.rows[0].cells, (MemorySourceList::Cells{"True", "/v/clip.avi", "1,5 KB",
                                                           "01:02:03", "00:00:00", "01:02:03",
                                                           "01:02:03"}));
    EXPECT_TRUE(grid.IsSelected(0));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MediaAddSourceFiles, DuplicatesExactCaseSkippedOtherCaseAdded) {
    File("/v/clip.avi", 10);
    File("/v/CLIP.avi", 10);
    // Repeats within one call and against rows already listed are skipped before probing: the
    // probe log holds each name once, and the second call adds nothing yet still runs the
    // callback.
    Add({"/v/clip.avi", "/v/clip.avi", "/v/CLIP.avi"});
    Add({"/v/clip.avi"});
    EXPECT_EQ(grid.Paths(), (std::vector<std::string>{"/v/clip.avi", "/v/CLIP.avi"}));
    EXPECT_EQ(probe.probed, (std::vector<std::string>{"/v/clip.avi", "/v/CLIP.avi"}));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(shown, 2);
}

TEST_F(MediaAddSourceFiles, OtherTypesSkippedSilentlyWithoutProbing) {
    File("/v/movie.srt", 10);
    File("/v/folder.d", 10);
    // Names of other types add no row, show no box and are never probed; with no row in the list
    // the callback never runs.
    Add({"/v/movie.srt", "/v/folder.d"});
    EXPECT_EQ(grid.RowCount(), 0);
    EXPECT_TRUE(probe.probed.empty());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(shown, 0);
}

TEST_F(MediaAddSourceFiles, WarningTextDependsOnWhetherTheListHadRows) {
    File("/v/good.avi", 10);
    // "/v/bad.avi" is unknown, so it probes as 0 and has no size. The first warning comes while
    // the list is empty, the second after good.avi was added, so each unreadable file gets one box
    // whose text depends on whether the list had rows at that moment.
    Add({"/v/bad.avi", "/v/good.avi", "/v/bad2.avi"});
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kReadErrorEmptyList, kReadErrorWithRows}));
    EXPECT_EQ(boxes.shown[0].text, "Files reading error! Please check your files.");
    EXPECT_EQ(boxes.shown[1].text,
              "Files reading error! Please check your files or install a new codec.");
    for (const auto& box : boxes.shown) {
        EXPECT_EQ(box.caption, "Kestrava");
        EXPECT_EQ(box.icon, IMessageBoxes::Icon::Warning);
        EXPECT_EQ(box.buttons, IMessageBoxes::Buttons::Ok);
    }
    EXPECT_EQ(grid.Paths(), (std::vector<std::string>{"/v/good.avi"}));
}

TEST_F(MediaAddSourceFiles, FiveFilesTwoUnreadableGiveThreeRowsAndTwoWarnings) {
    File("/v/1.avi", 60);
    File("/v/3.mp4", 1);
    File("/v/5.mov", 7200);
    File("/v/2.avi", 0);  // no duration to read
    // "/v/4.wmv" is unknown and "/v/2.avi" lasts 0 s; both come after "/v/1.avi" was added, so
    // both warnings are the with-rows text, and the callback runs once per call.
    Add({"/v/1.avi", "/v/2.avi", "/v/3.mp4", "/v/4.wmv", "/v/5.mov"});
    EXPECT_EQ(grid.Paths(), (std::vector<std::string>{"/v/1.avi", "/v/3.mp4", "/v/5.mov"}));
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kReadErrorWithRows, kReadErrorWithRows}));
    EXPECT_EQ(grid.SelectedRows(), (std::vector<int>{0}));
    EXPECT_EQ(shown, 1);
}

// A clip shorter than a second is media all the same: listed, its duration cells showing the
// whole seconds it lasts.
TEST_F(MediaAddSourceFiles, AClipShorterThanASecondIsListed) {
    File("/v/half.avi", 0);
    probe.milliseconds["/v/half.avi"] = 480;
    File("/v/edge.avi", 0);
    probe.milliseconds["/v/edge.avi"] = 1999;
    // 480 ms is not 0, so the clip counts as readable and its cells show "00:00:00". 1999 ms is
    // cut to "00:00:01", so only exactly 0 ms counts as unreadable.
    Add({"/v/half.avi", "/v/edge.avi"});
    ASSERT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.rows[0].cells, (MemorySourceList::Cells{"True", "/v/half.avi", "2 KB", "00:00:00",
                                                           "00:00:00", "00:00:00", "00:00:00"}));
    EXPECT_EQ(grid.Cell(1, colDuration), "00:00:01");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MediaAddSourceFiles, FileWhoseSizeCannotBeReadIsRefusedLikeAnUnreadableOne) {
    File("/v/locked.avi", 30);
    File("/v/ok.avi", 30);
    File("/v/locked2.avi", 30);
    fs.locked = {"/v/locked.avi", "/v/locked2.avi"};
    // A size that cannot be read refuses the file as a zero duration does, with the same warning
    // texts in the same order.
    Add({"/v/locked.avi", "/v/ok.avi", "/v/locked2.avi"});
    EXPECT_EQ(grid.Paths(), (std::vector<std::string>{"/v/ok.avi"}));
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kReadErrorEmptyList, kReadErrorWithRows}));
    // No refused file leaves a row behind with empty cells.
    for (const auto& row : grid.rows) {
        for (const auto& cell : row.cells) EXPECT_FALSE(cell.empty()) << "half-filled row";
    }
}

TEST_F(MediaAddSourceFiles, NothingAddedIntoAListWithRowsStillSelectsItsFirstRow) {
    grid.AddFile("/v/old.avi");
    // An empty call into a list with rows still selects row 0 and runs the callback.
    Add({});
    EXPECT_TRUE(grid.IsSelected(0));
    EXPECT_EQ(shown, 1);
}

}  // namespace
