// Converting from the real window with the real encoder: the progress dialog, Stop, the
// after-job actions (through recording fakes only), the failure report, and every output type.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QStatusBar>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ServeUntil.h"
#include "TestProgramFolder.h"
#include "app/BitmapButton.h"
#include "app/FrmConverting.h"
#include "app/FrmOption.h"
#include "app/FrmRowsConverting.h"
#include "app/FrmMainForm.h"
#include "app/FrmShutdownCountdown.h"
#include "conversion/BatchConversion.h"
#include "fakes/MediaCache.h"
#include "fakes/TempFolder.h"
#include "platform/AvMediaExaminer.h"
#include "platform/AvMediaProbe.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A program the user started by hand under the name of the window's encoder: a copy of the
// system's sleep program that runs for a minute. The test ends it by its pid.
class UsersProgram {
public:
    explicit UsersProgram(const std::string& path) {
        fs::copy_file("/bin/sleep", path);
        fs::permissions(path, fs::perms::owner_all);
        std::string minute = "60";
        std::string program = path;
        char* argv[] = {program.data(), minute.data(), nullptr};
        if (::posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    }
    ~UsersProgram() {
        if (pid_ <= 0 || ended_) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    bool Running() {
        if (pid_ <= 0 || ended_) return false;
        ended_ = ::waitpid(pid_, nullptr, WNOHANG) != 0;
        return !ended_;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

// The path as one word of the shell.
std::string ShellWord(const std::string& path) {
    std::string word = "'";
    for (char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// True when the ffmpeg program decodes every stream of the file without an error.
bool DecodesCleanly(const std::string& path) {
    const std::string command = "ffmpeg -nostdin -v error -xerror -i " + ShellWord(path) + " -f null - 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// The first picture stream's size as the ffmpeg program's probe reads it, "WxH".
std::string PictureSize(const std::string& path) {
    const std::string command = "ffprobe -v error -select_streams V:0 -show_entries stream=width,height -of csv=s=x:p=0 " +
                                ShellWord(path) + " 2>/dev/null";
    std::string size;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, pipe) != nullptr) size = line;
        ::pclose(pipe);
    }
    while (!size.empty() && (size.back() == '\n' || size.back() == 'x')) size.pop_back();
    return size;
}

class AppConvert : public ::testing::Test {
protected:
    static void SetUpTestSuite() { clips = new TempFolder; }
    static void TearDownTestSuite() {
        delete clips;
        clips = nullptr;
    }
    // A clip of the suite's folder, made the first time a test asks for it: each test process
    // makes only the clips it uses (the long one alone takes seconds).
    static std::string Clip(const std::string& name) {
        const std::string path = *clips / name;
        if (!fs::exists(path)) MakeClip(name);
        return path;
    }
    static void MakeClip(const std::string& name) {
        // Made once per build (fakes/MediaCache.h), copied in under its name.
        auto make = [](const std::string& seconds, const std::string& size, const std::string& made) {
            media_cache::CopyTo(media_cache::Ffmpeg("-f lavfi -i testsrc=duration=" + seconds + ":size=" + size +
                                                        ":rate=25 -f lavfi -i sine=frequency=440:duration=" +
                                                        seconds + " -pix_fmt yuv420p -c:v mpeg4 -c:a aac",
                                                    ".mp4"),
                                *clips / made);
        };
        if (name == "-three 'x'.mp4") {
            // A name the shell would mangle is given after the making.
            make("2", "160x120", "three.mp4");
            fs::rename(*clips / "three.mp4", *clips / name);
        } else if (name == "long.mp4") {
            // Long enough to still be converting when Stop comes, however fast the machine: 40 s
            // played four times over, copied rather than encoded again. Two rows of it at once
            // start a second apart, and a 40 s row could end before the other one's first report.
            const fs::path piece = media_cache::Ffmpeg("-f lavfi -i testsrc=duration=40:size=640x480:rate=25 -f lavfi "
                                                       "-i sine=frequency=440:duration=40 -pix_fmt yuv420p -c:v mpeg4 "
                                                       "-c:a aac",
                                                       ".mp4");
            media_cache::CopyTo(media_cache::Looped(piece, 40, 160, ".mp4"), *clips / name);
        } else if (name == "cut off.mp4") {
            // A clip whose header, at its front, tells 8 s, cut off after its first second or so.
            media_cache::CopyTo(media_cache::Ffmpeg("-f lavfi -i testsrc=duration=8:size=160x120:rate=25 -f lavfi "
                                                    "-i sine=duration=8 -c:v mpeg4 -c:a aac -movflags +faststart",
                                                    ".mp4"),
                                *clips / name);
            fs::resize_file(*clips / name, 40000);
        } else if (name.rfind("two minutes", 0) == 0) {
            // Half a minute played four times over, copied rather than encoded again.
            const fs::path half = media_cache::Ffmpeg("-f lavfi -i testsrc=duration=30:size=160x120:rate=25 -f lavfi "
                                                      "-i sine=frequency=440:duration=30 -pix_fmt yuv420p -c:v mpeg4 "
                                                      "-c:a aac",
                                                      ".mp4");
            media_cache::CopyTo(media_cache::Looped(half, 30, 120, ".mp4"), *clips / name);
        } else if (name.rfind("half a minute", 0) == 0) {
            // Long enough that favc's audio goes out in several chunks on every processor, and
            // that it writes several status lines a row, twice a second, even where an M4A row
            // takes a second on two processors (a 10 s row would be done before the first).
            make("30", "160x120", name);
        } else if (name == "few lost.mkv") {
            // Every fortieth AAC packet dropped from the container: favc fills the gaps with
            // silence and says so.
            media_cache::CopyTo(media_cache::Ffmpeg("-f lavfi -i testsrc=size=160x120:rate=25:duration=3 -f lavfi "
                                                    "-i sine=duration=3 -c:v mpeg4 -c:a aac -b:a 64k "
                                                    "-bsf:a \"noise=drop='not(mod(n+1,40))'\"",
                                                    ".mkv"),
                                *clips / name);
        } else if (name == "two and a half.mp4") {
            make("2.6", "160x120", name);
        } else if (name == "blink.mp4") {
            make("0.6", "160x120", name);
        } else {
            make("2", "160x120", name);  // "one.mp4", "two clip.mp4"
        }
    }

    void SetUp() override {
        ASSERT_TRUE(test.Start());
        Main().edtOutputFolder->setText(QString::fromStdString(out.Path().string()));
    }

    TFrmMainForm& Main() { return test.Main(); }
    TestProgram& Test() { return test; }
    TfrmConverting& Dialog() { return test.program->frmConverting(); }
    TBatchConversion& Batch() { return test.program->Objects()->batch; }
    TSourceGrid& Grid() { return Main().dxTreeSourceFileInfo(); }
    TRowsBatch& RowsBatch() { return test.program->Objects()->rowsBatch; }
    TfrmRowsConverting& RowsWindow() { return test.program->Objects()->rowsWindow; }
    std::string Result(int row) { return Grid().RowResult(row).Text; }
    std::string ResultTip(int row) {
        const QModelIndex cell = Grid().View().model()->index(row, colResult);
        return cell.data(Qt::ToolTipRole).toString().toStdString();
    }

    void Add(const std::vector<std::string>& names) {
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back(Clip(name));
        Main().AddFiles(paths);
        ASSERT_EQ(Grid().RowCount(), static_cast<int>(names.size()));
    }
    void PickOutputType(int index) { UserPicks(*Main().cbbOutputFiletype, index); }

    // Clicks Convert and serves the loop until the batch has ended.
    void ConvertAndWait(int timeoutMs = 60000) {
        Main().btnConvert->click();
        ASSERT_TRUE(ServeUntil([&] { return !Batch().Running(); }, timeoutMs));
    }

    std::vector<std::string> OutputFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(out.Path())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    static TempFolder* clips;
    TestProgramFolder folder;
    TestProgram test{folder, "", folder.InstallEncoders()};
    TempFolder out;
};

TempFolder* AppConvert::clips = nullptr;

TEST_F(AppConvert, ThreeRowsWithTheMiddleUncheckedGiveTwoOutputsAndTheAfterJob) {
    Add({"one.mp4", "two clip.mp4", "-three 'x'.mp4"});
    Grid().SetCell(1, colCheckStatus, kUnchecked);
    Main().chkShowOutputDirectory->setChecked(true);
    Main().chkShutdown->setChecked(true);

    // While the batch runs: the dialog up and usable, the main window disabled.
    // The waits are short in tests, so the state is looked at while an encoder runs.
    bool dialogSeen = false, mainDisabled = false, dialogEnabled = false, keptAwake = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!test.program->Objects() || !Batch().Running()) return;
        dialogSeen = Dialog().isVisible();
        mainDisabled = !Main().isEnabled();
        dialogEnabled = Dialog().isEnabled();
        keptAwake = test.inhibitor.Held;
        look.stop();
    });
    look.start(5);
    ConvertAndWait();

    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(dialogEnabled);
    EXPECT_TRUE(keptAwake);
    EXPECT_FALSE(test.inhibitor.Held);
    EXPECT_EQ(test.inhibitor.Holds, 1);
    EXPECT_EQ(test.notifier.Sent, std::vector<std::string>{"Kestrava: 2 files converted"});
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"-three 'x'.mp4", "one.mp4"}));
    for (const std::string& name : OutputFiles()) {
        EXPECT_TRUE(DecodesCleanly(out / name)) << name;
        EXPECT_EQ(AvMediaProbe().GetMediaDuration(out / name), 2) << name;
    }
    // Both bars at their ends and the counter of the last row.
    EXPECT_EQ(Dialog().ProgressBar1->value(), Dialog().ProgressBar1->maximum());
    EXPECT_GT(Dialog().ProgressBar1->maximum(), 0);
    EXPECT_EQ(Dialog().pbTotal->value(), Dialog().pbTotal->maximum());
    EXPECT_EQ(Dialog().pbTotal->maximum(), 200);
    EXPECT_EQ(Dialog().lblPersent->text().toStdString(), "Current: 2 , Total: 2.");

    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_TRUE(Main().isEnabled());
    EXPECT_TRUE(test.boxes.Shown.empty());
    EXPECT_EQ(test.desktop.Opened, std::vector<std::string>{out.Slash()});
    // The power-off waits for its countdown (its seconds made short here).
    TfrmShutdownCountdown& countdown = test.program->Objects()->countdownWindow;
    EXPECT_TRUE(countdown.isVisible());
    EXPECT_EQ(countdown.windowTitle(), "Kestrava");
    EXPECT_EQ(test.power.Requests, 0);
    ASSERT_TRUE(ServeUntil([&] { return !test.exit.Codes.empty(); }, 10000));
    EXPECT_EQ(test.power.Requests, 1);
    EXPECT_EQ(test.exit.Codes, std::vector<int>{0});
    EXPECT_FALSE(countdown.isVisible());
}

TEST_F(AppConvert, StopInTheMiddleOfARowEndsItsEncoderAndHoldsConvertBackUntilItHasEnded) {
    // The user's own program of the encoder's name is neither waited for nor stopped.
    TempFolder elsewhere;
    UsersProgram users(elsewhere / test.program->Env().Naming.FavcName);
    ASSERT_TRUE(users.Running());
    Add({"long.mp4", "one.mp4"});
    Main().chkShowOutputDirectory->setChecked(true);
    Main().chkShutdown->setChecked(true);
    Main().btnConvert->click();

    // The encoder starts 2 s after Convert; Stop comes a second later.
    ASSERT_TRUE(ServeUntil([&] { return !Dialog().statState->currentMessage().isEmpty(); }, 20000));
    // Once the encoder has told a time: the file's speed and the batch's time left.
    ASSERT_TRUE(ServeUntil([&] { return !Dialog().lblTimeLeft->text().isEmpty(); }, 10000));
    EXPECT_TRUE(Dialog().lblSpeed->text().startsWith("Speed: ")) << Dialog().lblSpeed->text().toStdString();
    EXPECT_TRUE(Dialog().lblTimeLeft->text().startsWith("Time left: 00:"))
        << Dialog().lblTimeLeft->text().toStdString();
    test.boxes.Answers = {IMessageBoxes::kYes};
    Dialog().btnStop->click();
    ASSERT_EQ(test.boxes.Texts(),
              std::vector<std::string>{"Are you sure you want to stop the work ? "});
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_TRUE(Main().isEnabled());

    // Until the stopped row has ended, Convert does nothing.
    if (Batch().Running()) {
        Main().btnConvert->click();
        EXPECT_FALSE(Dialog().isVisible());
    }
    ASSERT_TRUE(ServeUntil([&] { return !Batch().Running(); }, 30000));
    // With the tests' short waits the batch can end before the stop's last pass; the counter
    // is reset when that pass has found no encoder left.
    ServeUntil([&] { return Dialog().lblPersent->text() == "Current: 1, Total: ..."; }, 5000);

    // The long row did not run to its end: what it wrote is kept under a name that says so.
    // The next row never started, and nothing followed.
    EXPECT_TRUE(!fs::exists(out / "one.mp4"));
    EXPECT_FALSE(fs::exists(out / "long.mp4"));
    ASSERT_TRUE(fs::exists(out / "long.partial.mp4"));
    EXPECT_LT(AvMediaProbe().GetMediaDuration(out / "long.partial.mp4"), 150);  // of 160 s
    EXPECT_EQ(test.boxes.Shown.size(), 1u);
    EXPECT_TRUE(test.desktop.Opened.empty());
    EXPECT_EQ(test.power.Requests, 0);
    EXPECT_TRUE(test.exit.Codes.empty());
    EXPECT_FALSE(test.program->Objects()->countdownWindow.isVisible());
    EXPECT_EQ(Dialog().lblPersent->text().toStdString(), "Current: 1, Total: ...");
    EXPECT_TRUE(users.Running());
    EXPECT_TRUE(Dialog().lblSpeed->text().isEmpty());
    EXPECT_TRUE(Dialog().lblTimeLeft->text().isEmpty());
    EXPECT_FALSE(test.inhibitor.Held);
    EXPECT_TRUE(test.notifier.Sent.empty());
}

TEST_F(AppConvert, AClosedProgressDialogAsksAndKeepsTheAfterJob) {
    Add({"one.mp4"});
    Main().chkShowOutputDirectory->setChecked(true);
    Main().btnConvert->click();
    ASSERT_TRUE(ServeUntil([&] { return Dialog().isVisible(); }, 5000));

    test.boxes.DefaultAnswer = IMessageBoxes::kNo;
    EXPECT_FALSE(Dialog().close());
    EXPECT_TRUE(Dialog().isVisible());
    test.boxes.DefaultAnswer = IMessageBoxes::kYes;
    EXPECT_TRUE(Dialog().close());
    EXPECT_EQ(test.boxes.Texts(), (std::vector<std::string>{"Are you sure to stop processing ?",
                                                            "Are you sure to stop processing ?"}));
    ASSERT_TRUE(ServeUntil([&] { return !Batch().Running(); }, 30000));
    EXPECT_EQ(test.desktop.Opened, std::vector<std::string>{out.Slash()});
}

TEST_F(AppConvert, FailedRowsAreListedOnceWithTheEncodersLastMessage) {
    // A source that goes away after it was added, among two that convert.
    TempFolder gone;
    const std::string vanishing = gone / "vanishing clip.mp4";
    fs::copy_file(Clip("one.mp4"), vanishing);
    Main().AddFiles({Clip("one.mp4"), vanishing, Clip("two clip.mp4")});
    ASSERT_EQ(Grid().RowCount(), 3);
    fs::remove(vanishing);
    ConvertAndWait();

    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"one.mp4", "two clip.mp4"}));
    ASSERT_EQ(test.boxes.Shown.size(), 1u);
    EXPECT_EQ(test.boxes.Shown[0].icon, IMessageBoxes::Icon::Warning);
    EXPECT_EQ(test.boxes.Shown[0].text,
              "1 file could not be converted:\n\n" + vanishing + "\nfavc: error: cannot read the source \"" +
                  vanishing + "\": No such file or directory");

    // A batch without failures shows nothing more.
    test.boxes.Shown.clear();
    Grid().SetCell(1, colCheckStatus, kUnchecked);
    ConvertAndWait();
    EXPECT_TRUE(test.boxes.Shown.empty());
}

TEST_F(AppConvert, AnOutputThatFallsShortOfItsSegmentIsReportedWithItsReason) {
    // The encoder converts what is left of the cut-off clip and ends without an error. (Good
    // outputs passing the same check: the other conversions here.)
    Add({"cut off.mp4"});
    ASSERT_EQ(Grid().Cell(0, colEndTime), "00:00:08");
    ConvertAndWait();
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"cut off.mp4"}));
    ASSERT_EQ(test.boxes.Shown.size(), 1u);
    const std::string& report = test.boxes.Shown[0].text;
    const std::string head = "1 file could not be converted:\n\n" + Clip("cut off.mp4") + "\nthe output lasts ";
    EXPECT_EQ(report.substr(0, head.size()), head) << report;
    EXPECT_EQ(report.substr(report.size() - 17), " s instead of 8 s") << report;
    const std::string log = TempFolder::Read(folder.File("log.txt"));
    const std::string line = "|Output check failed. ->" + (out / "cut off.mp4") + " the output lasts ";
    EXPECT_NE(log.find(line), std::string::npos) << log;
}

// A row as it was added converts the whole source: the moments after its last whole second
// too, and a clip shorter than a second at all.
TEST_F(AppConvert, AnUnchangedRowIsConvertedToTheSourcesTrueEnd) {
    Add({"two and a half.mp4", "blink.mp4"});
    EXPECT_EQ(Grid().Cell(0, colEndTime), "00:00:02");
    EXPECT_EQ(Grid().Cell(1, colEndTime), "00:00:00");
    ConvertAndWait();
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"blink.mp4", "two and a half.mp4"}));
    const struct {
        const char* name;
        std::int64_t milliseconds;
    } cases[] = {{"two and a half.mp4", 2600}, {"blink.mp4", 600}};
    for (const auto& c : cases) {
        EXPECT_TRUE(DecodesCleanly(out / c.name)) << c.name;
        EXPECT_NEAR(AvMediaProbe().GetMediaMilliseconds(out / c.name), c.milliseconds, 70) << c.name;
    }
    EXPECT_TRUE(test.boxes.Shown.empty()) << test.boxes.Texts().front();
}

TEST_F(AppConvert, EveryOutputTypeGivesAPlayableFileOfTheSourcesLength) {
    struct Case {
        int index;
        const char* output;
    };
    const std::vector<Case> cases = {
        // A base name already taken in the folder, whatever its extension, gets a number.
        {0, "one.mp4"}, {1, "one_1.mov"}, {2, "one_2.aac"}, {3, "one_3.m4a"}, {4, "one_4.mp3"},
    };
    Add({"one.mp4"});
    for (const Case& c : cases) {
        PickOutputType(c.index);
        ConvertAndWait();
        const std::string path = out / c.output;
        ASSERT_TRUE(fs::exists(path)) << c.output << " " << ::testing::PrintToString(OutputFiles());
        EXPECT_TRUE(DecodesCleanly(path)) << c.output;
        // Raw AAC tells its length only roughly; every other container exactly.
        const auto seconds = AvMediaProbe().GetMediaDuration(path);
        EXPECT_GE(seconds, 1) << c.output;
        EXPECT_LE(seconds, 3) << c.output;
    }
    EXPECT_TRUE(test.boxes.Shown.empty()) << test.boxes.Texts().front();
}

// The six newer types, listed after the portable five, each convert a row from the window: a
// file of the type's extension (numbered where the base name is taken) with the streams the
// type keeps, whole and decodable, and the log shows the encoder's whole line.
TEST_F(AppConvert, EveryNewerOutputTypeGivesAPlayableFileOfTheSourcesLength) {
    struct Case {
        int index;
        const char* caption;
        const char* output;
        const char* encoder;  // on the logged line
        bool video;
    };
    const Case cases[] = {
        {5, "H.264 MP4 Video Files (*.mp4)", "one.mp4", " -vcodec libx264 ", true},
        {6, "HEVC MP4 Video Files (*.mp4)", "one_1.mp4", " -vcodec libx265 ", true},
        {7, "AV1 WebM Video Files (*.webm)", "one_2.webm", " -vcodec libsvtav1 ", true},
        {8, "Matroska Video Files (*.mkv)", "one_3.mkv", " -map 0:s? -c:s copy ", true},
        {9, "Opus Audio Files (*.opus)", "one_4.opus", " -acodec libopus -vn ", false},
        {10, "FLAC Audio Files (*.flac)", "one_5.flac", " -acodec flac -vn ", false},
    };
    Add({"one.mp4"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(Main().cbbOutputFiletype->itemText(c.index).toStdString(), c.caption);
        PickOutputType(c.index);
        ConvertAndWait();
        const std::string path = out / c.output;
        ASSERT_TRUE(fs::exists(path)) << ::testing::PrintToString(OutputFiles());
        EXPECT_TRUE(DecodesCleanly(path));
        const TMediaFacts facts = AvMediaExaminer().Examine(path);
        EXPECT_EQ(facts.HasVideo, c.video);
        EXPECT_TRUE(facts.HasAudio);
        if (c.video) {
            EXPECT_EQ(PictureSize(path), "160x120");  // the source's size
        }
        const auto seconds = AvMediaProbe().GetMediaDuration(path);
        EXPECT_GE(seconds, 1);
        EXPECT_LE(seconds, 3);
        const std::string log = TempFolder::Read(folder.File("log.txt"));
        EXPECT_NE(log.find(c.encoder), std::string::npos);
        EXPECT_NE(log.find(path + "\"\r\n"), std::string::npos);
    }
    EXPECT_TRUE(test.boxes.Shown.empty()) << test.boxes.Texts().front();
}

// Two long rows to MP4 and two to M4A, as a user converts them: favc encodes their audio on
// every processor it may use, the file bar moves through each row as favc reports its time, and
// every output plays for the source's whole length. The M4A rows last two minutes: an M4A row of
// half a minute converts in under half a second on two processors, before favc's second status.
TEST_F(AppConvert, LongRowsToMp4AndM4aMoveTheFileBarAndPlay) {
    const std::vector<std::string> mp4Rows = {"half a minute a", "half a minute b"};
    const std::vector<std::string> m4aRows = {"two minutes a", "two minutes b"};
    Add({mp4Rows[0] + ".mp4", mp4Rows[1] + ".mp4"});
    const auto convert = [&](int type, const std::vector<std::string>& rows, const std::string& ending,
                             std::int64_t seconds) {
        SCOPED_TRACE(ending);
        PickOutputType(type);
        // The file bar's values between its ends, seen while the batch runs.
        std::vector<int> between;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            const QProgressBar& bar = *Dialog().ProgressBar1;
            if (bar.value() > bar.minimum() && bar.value() < bar.maximum() &&
                (between.empty() || between.back() != bar.value()))
                between.push_back(bar.value());
        });
        look.start(5);
        ConvertAndWait(120000);
        look.stop();
        EXPECT_GE(between.size(), 3u) << ::testing::PrintToString(between);
        EXPECT_TRUE(test.boxes.Shown.empty()) << test.boxes.Texts().front();
        for (const std::string& row : rows) {
            const std::string path = out / (row + ending);
            ASSERT_TRUE(fs::exists(path)) << ::testing::PrintToString(OutputFiles());
            EXPECT_TRUE(DecodesCleanly(path)) << path;
            EXPECT_EQ(AvMediaProbe().GetMediaDuration(path), seconds) << path;
        }
    };
    convert(0, mp4Rows, ".mp4", 30);
    Main().AddFiles({Clip(m4aRows[0] + ".mp4"), Clip(m4aRows[1] + ".mp4")});
    ASSERT_EQ(Grid().RowCount(), 4);
    for (int row : {0, 1}) Grid().SetCell(row, colCheckStatus, kUnchecked);
    convert(3, m4aRows, ".m4a", 120);
}

// "If the output exists:" against an output already there, each choice picked in the options
// dialog as the user picks it.
TEST_F(AppConvert, EachIfTheOutputExistsChoiceAgainstAnExistingOutput) {
    Add({"one.mp4"});
    const std::string old = "an earlier output, not to be lost";
    auto readOld = [&] {
        std::ifstream in(out / "one.mp4", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    QComboBox& choice = *test.Options().cbbIfOutputExists;

    std::ofstream(out / "one.mp4") << old;
    UserPicks(choice, 1);  // "Skip the row"
    ConvertAndWait();
    EXPECT_EQ(readOld(), old);
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"one.mp4"});
    EXPECT_EQ(test.notifier.Sent.back(), "Kestrava: 0 files converted, 1 skipped");
    ASSERT_EQ(Batch().SkippedRows().size(), 1u);
    EXPECT_EQ(Result(0), "Skipped: already converted");
    EXPECT_EQ(ResultTip(0), out / "one.mp4");
    // The same with rows at once, through the row scheduler.
    Test().Options().SetRowsAtOnce(2);
    Main().btnConvert->click();
    ASSERT_TRUE(ServeUntil([&] { return !RowsBatch().Running(); }, 30000));
    Test().Options().SetRowsAtOnce(1);
    EXPECT_EQ(Result(0), "Skipped: already converted");
    EXPECT_EQ(readOld(), old);
    EXPECT_TRUE(test.boxes.Shown.empty());

    UserPicks(choice, 0);  // "Add a number", as it always was
    ConvertAndWait();
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"one.mp4", "one_1.mp4"}));
    EXPECT_EQ(readOld(), old);
    fs::remove(out / "one_1.mp4");

    // A replacement that fails leaves the old output byte for byte; one that converts takes its
    // place.
    UserPicks(choice, 2);  // "Replace it"
    const std::string gone = Clip("one.mp4") + ".gone";
    fs::rename(Clip("one.mp4"), gone);
    ConvertAndWait();
    fs::rename(gone, Clip("one.mp4"));
    EXPECT_EQ(readOld(), old);
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"one.mp4"});
    ASSERT_EQ(test.boxes.Shown.size(), 1u);
    test.boxes.Shown.clear();
    ConvertAndWait();
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"one.mp4"});
    EXPECT_EQ(AvMediaProbe().GetMediaDuration(out / "one.mp4"), 2);
    EXPECT_TRUE(test.boxes.Shown.empty());
}

// After a batch each row says what became of it, with the whole output path or the whole
// reason as the cell's tooltip; a double click on a converted row's result shows its output.
TEST_F(AppConvert, EachRowOfABatchSaysWhatBecameOfIt) {
    TempFolder gone;
    const std::string vanishing = gone / "vanishing clip.mp4";
    fs::copy_file(Clip("one.mp4"), vanishing);
    Main().AddFiles({Clip("one.mp4"), vanishing, Clip("two clip.mp4")});
    ASSERT_EQ(Grid().RowCount(), 3);
    fs::remove(vanishing);
    Grid().SetCell(2, colCheckStatus, kUnchecked);
    EXPECT_EQ(Result(0), "");
    // While a row converts it says so.
    std::vector<std::string> seen;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (seen.empty() || seen.back() != Result(0)) seen.push_back(Result(0));
    });
    look.start(5);
    ConvertAndWait();
    look.stop();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().rfind("Converting ", 0), 0u) << ::testing::PrintToString(seen);

    EXPECT_EQ(Result(0), "Converted \u2192 one.mp4");
    EXPECT_EQ(ResultTip(0), out / "one.mp4");
    const std::string reason = "favc: error: cannot read the source \"" + vanishing + "\": No such file or directory";
    EXPECT_EQ(Result(1), "Failed: " + reason);
    EXPECT_EQ(ResultTip(1), reason);
    EXPECT_EQ(Result(2), "");  // not ticked: not part of the batch
    // The ticks stay as they were.
    EXPECT_EQ(Grid().Cell(0, colCheckStatus), kChecked);
    EXPECT_EQ(Grid().Cell(1, colCheckStatus), kChecked);

    // The view's double click on a cell (the offscreen platform makes no double click of a
    // test's mouse events).
    QTreeView& view = Grid().View();
    emit view.doubleClicked(view.model()->index(0, colResult));
    EXPECT_EQ(test.desktop.ShownFiles, std::vector<std::string>{out / "one.mp4"});
    // A failed row's result, and another cell of a converted row, show nothing.
    emit view.doubleClicked(view.model()->index(1, colResult));
    emit view.doubleClicked(view.model()->index(0, colFileName));
    EXPECT_EQ(test.desktop.ShownFiles.size(), 1u);

    // A removed row takes its result with it; the next batch starts afresh.
    Grid().DeleteRow(0);
    EXPECT_EQ(Result(0), "Failed: " + reason);
    Grid().SetCell(0, colCheckStatus, kUnchecked);
    Grid().SetCell(1, colCheckStatus, kChecked);
    test.boxes.Shown.clear();
    ConvertAndWait();
    EXPECT_EQ(Result(0), "");
    EXPECT_EQ(Result(1), "Converted \u2192 two clip.mp4");
}

// Two rows at once: the rows go through the row scheduler with a window of their own, the log
// gets the command's lines, the results show as they come; Stop ends both running rows, each
// output playable, and the rows never started say so.
// A row whose source lost some of its sound converts, and its result says what favc filled in,
// in both batches (one row at a time, and rows at once through the row scheduler); the tooltip
// holds the output and the whole note, and the log its line as before.
TEST_F(AppConvert, AConvertedRowWithANoteSaysItInItsResult) {
    Add({"few lost.mkv"});
    for (const int rowsAtOnce : {1, 2}) {
        SCOPED_TRACE(rowsAtOnce);
        Test().Options().SetRowsAtOnce(rowsAtOnce);
        Main().btnConvert->click();
        ASSERT_TRUE(ServeUntil([&] { return !Batch().Running() && !RowsBatch().Running(); }, 60000));
        const std::string output = out / (rowsAtOnce == 1 ? "few lost.mp4" : "few lost_1.mp4");
        ASSERT_TRUE(fs::exists(output)) << Result(0);
        const std::string prefix = "Converted: ";
        ASSERT_EQ(Result(0).rfind(prefix, 0), 0u) << Result(0);
        const std::string note = Result(0).substr(prefix.size());
        EXPECT_NE(note.find("gaps in the audio filled with"), std::string::npos) << note;
        EXPECT_EQ(ResultTip(0), output + "\n" + note);
        const std::string log = TempFolder::Read(folder.File("log.txt"));
        EXPECT_NE(log.find("Convert note: " + Clip("few lost.mkv") + " -> " + note), std::string::npos) << log;
    }
    Test().Options().SetRowsAtOnce(1);
}

TEST_F(AppConvert, TwoRowsAtOnceConvertAndStopEndsBothRunningRowsPlayable) {
    Test().Options().cbbRowsAtOnce->setCurrentIndex(1);
    ASSERT_EQ(Test().Options().RowsAtOnce(), 2);
    TempFolder gone;
    const std::string vanishing = gone / "vanishing clip.mp4";
    fs::copy_file(Clip("one.mp4"), vanishing);
    const std::string longB = *clips / "long b.mp4";
    if (!fs::exists(longB)) fs::copy_file(Clip("long.mp4"), longB);
    Main().AddFiles({Clip("one.mp4"), vanishing, Clip("long.mp4"), longB, Clip("two clip.mp4")});
    ASSERT_EQ(Grid().RowCount(), 5);
    fs::remove(vanishing);

    Main().btnConvert->click();
    EXPECT_TRUE(RowsBatch().Running());
    EXPECT_TRUE(RowsWindow().isVisible());
    EXPECT_FALSE(Main().isEnabled());
    // The first two rows end while the long ones start; Stop once both long ones convert.
    ASSERT_TRUE(ServeUntil(
        [&] {
            return Result(2).rfind("Converting", 0) == 0 && Result(3).rfind("Converting", 0) == 0 &&
                   Result(2) != "Converting 0 %" && Result(3) != "Converting 0 %";
        },
        30000))
        << Result(2) << " | " << Result(3);
    EXPECT_EQ(Result(0), "Converted \u2192 one.mp4");
    EXPECT_EQ(Result(1).rfind("Failed: favc: error: cannot read the source", 0), 0u) << Result(1);
    // One line for each running row.
    EXPECT_TRUE(ServeUntil(
        [&] {
            return RowsWindow().lines.size() == 2 && RowsWindow().lines[0].name->text().startsWith("long") &&
                   RowsWindow().lines[1].name->text().startsWith("long");
        },
        2000));
    test.boxes.Answers = {IMessageBoxes::kYes};
    RowsWindow().btnStop->click();
    EXPECT_EQ(test.boxes.Texts(), std::vector<std::string>{"Are you sure you want to stop the work ? "});
    EXPECT_FALSE(RowsWindow().isVisible());
    EXPECT_TRUE(Main().isEnabled());
    // Convert waits for the stopped rows to end.
    Main().btnConvert->click();
    ASSERT_TRUE(ServeUntil([&] { return !RowsBatch().Running(); }, 30000));

    for (int row : {2, 3}) {
        // Kept under a name that says it is partial, as the batch command keeps it.
        const std::string output = out / (fs::path(Grid().Cell(row, colFileName)).stem().string() + ".partial.mp4");
        ASSERT_TRUE(fs::exists(output)) << output << ": " << Result(row);
        EXPECT_FALSE(fs::exists(out / fs::path(Grid().Cell(row, colFileName)).filename()));
        EXPECT_TRUE(DecodesCleanly(output)) << output;
        const std::int64_t seconds = AvMediaProbe().GetMediaDuration(output);
        EXPECT_LT(seconds, 150) << output;  // of 160 s
        // The result tells how far the partial output plays, to within the encoder's last report.
        EXPECT_EQ(Result(row).rfind("Stopped (partial, plays to 0:", 0), 0u) << Result(row);
        const int told = std::stoi(Result(row).substr(std::string("Stopped (partial, plays to 0:").size()));
        EXPECT_NEAR(told, seconds, 3) << Result(row);
        EXPECT_EQ(ResultTip(row), output);
    }
    EXPECT_EQ(Result(4), "Not converted");
    EXPECT_FALSE(fs::exists(out / "two clip.mp4"));
    // Nothing follows a stop: no failure report, no folder, no notice.
    EXPECT_EQ(test.boxes.Shown.size(), 1u);
    EXPECT_TRUE(test.desktop.Opened.empty());
    EXPECT_TRUE(test.notifier.Sent.empty());
    // The log holds the command's line for each row that started, as the batch command writes it.
    const std::string log = TempFolder::Read(folder.File("log.txt"));
    std::size_t lines = 0;
    for (std::size_t at = log.find("|parameter: "); at != std::string::npos; at = log.find("|parameter: ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 4u) << log;
}

// Rows at once that run to the end: every output whole, the failure report and the after-job
// actions as after a batch of one row at a time.
TEST_F(AppConvert, TwoRowsAtOnceRunToTheEndWithTheReportAndTheAfterJob) {
    Test().Options().SetRowsAtOnce(2);
    TempFolder gone;
    const std::string vanishing = gone / "vanishing clip.mp4";
    fs::copy_file(Clip("one.mp4"), vanishing);
    Main().AddFiles({Clip("one.mp4"), Clip("two clip.mp4"), vanishing, Clip("-three 'x'.mp4")});
    ASSERT_EQ(Grid().RowCount(), 4);
    fs::remove(vanishing);
    Main().chkShowOutputDirectory->setChecked(true);
    Main().btnConvert->click();
    ASSERT_TRUE(ServeUntil([&] { return !RowsBatch().Running(); }, 60000));

    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"-three 'x'.mp4", "one.mp4", "two clip.mp4"}));
    for (const std::string& name : OutputFiles()) {
        EXPECT_TRUE(DecodesCleanly(out / name)) << name;
        EXPECT_EQ(AvMediaProbe().GetMediaDuration(out / name), 2) << name;
    }
    EXPECT_EQ(Result(0), "Converted \u2192 one.mp4");
    EXPECT_EQ(Result(3), "Converted \u2192 -three 'x'.mp4");
    ASSERT_EQ(test.boxes.Shown.size(), 1u);
    EXPECT_EQ(test.boxes.Shown[0].text,
              "1 file could not be converted:\n\n" + vanishing + "\nfavc: error: cannot read the source \"" +
                  vanishing + "\": No such file or directory");
    EXPECT_EQ(test.desktop.Opened, std::vector<std::string>{out.Slash()});
    EXPECT_EQ(test.notifier.Sent, std::vector<std::string>{"Kestrava: 3 files converted, 1 failed"});
    EXPECT_FALSE(RowsWindow().isVisible());
    EXPECT_TRUE(Main().isEnabled());
    // What a screen reader calls the window's controls.
    EXPECT_EQ(RowsWindow().accessibleName(), "Converting");
    for (QWidget* control : RowsWindow().findChildren<QWidget*>()) {
        if (qobject_cast<QProgressBar*>(control) || qobject_cast<QPushButton*>(control) || control == RowsWindow().lblDone ||
            control == RowsWindow().lblTimeLeft) {
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
        }
    }
}

// One row at a time, stopped before its encoder started: the row still runs (as a stopped
// row's encoder always ends its file) and says how far its output plays; the next row says it
// was not converted.
TEST_F(AppConvert, AStoppedRowSaysHowFarItsOutputPlaysAndTheRowsAfterItWereNotConverted) {
    Add({"one.mp4", "two clip.mp4"});
    Main().btnConvert->click();
    ASSERT_TRUE(Dialog().isVisible());
    test.boxes.Answers = {IMessageBoxes::kYes};
    Dialog().btnStop->click();
    EXPECT_EQ(Result(1), "Not converted");
    ASSERT_TRUE(ServeUntil([&] { return !Batch().Running(); }, 30000));
    // The short clip's encoder may end by itself before the stop reaches it: its output is then
    // whole, under the whole output's name.
    if (fs::exists(out / "one.mp4")) {
        EXPECT_EQ(Result(0), "Converted \u2192 one.mp4");
        EXPECT_EQ(AvMediaProbe().GetMediaDuration(out / "one.mp4"), 2);
        EXPECT_FALSE(fs::exists(out / "one.partial.mp4"));
        return;
    }
    const std::string output = out / "one.partial.mp4";
    ASSERT_TRUE(fs::exists(output));
    const std::string head = "Stopped (partial, plays to 0:0";
    ASSERT_EQ(Result(0).rfind(head, 0), 0u) << Result(0);
    // As far as the encoder last told, to within the second it was writing.
    EXPECT_NEAR(std::stoi(Result(0).substr(head.size())), AvMediaProbe().GetMediaDuration(output), 1) << Result(0);
    EXPECT_EQ(ResultTip(0), output);
    EXPECT_EQ(Result(1), "Not converted");
    EXPECT_FALSE(fs::exists(out / "two clip.mp4"));
}

}  // namespace

