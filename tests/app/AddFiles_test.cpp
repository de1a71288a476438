// Adding files to the real window: the open dialog and the busy window, drops from a file
// manager, the duplicate check, both unreadable-file warnings, and the cells of a new row.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QAction>
#include <QTreeView>
#include <QWindow>
#include <QUrl>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ServeUntil.h"
#include "TestProgramFolder.h"
#include "app/BitmapButton.h"
#include "app/FrmInitFileForm.h"
#include "app/FrmMainForm.h"
#include <QCheckBox>
#include "fakes/FurtherTypes.h"
#include "fakes/MediaCache.h"
#include "fakes/PipeOpenWatch.h"
#include "platform/FolderMediaFiles.h"
#include "fakes/TempFolder.h"
#include "media/AddSourceFiles.h"
#include "conversion/BatchConversion.h"
#include "platform/AvMediaExaminer.h"
#include "storage/UserSettings.h"

namespace {

// Clips made with the ffmpeg program once per build (fakes/MediaCache.h), copied into a folder
// of the suite's own.
class AppAddFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        clips = new TempFolder;
        auto make = [](const std::string& args, const std::string& name) {
            media_cache::CopyTo(
                media_cache::Ffmpeg("-f lavfi -i " + args, std::filesystem::path(name).extension().string()),
                *clips / name);
        };
        make("testsrc=duration=2:size=64x48:rate=10 -pix_fmt yuv420p", "clip-a.mp4");
        make("testsrc=duration=3:size=64x48:rate=10 -c:v mpeg4", "clip b.avi");
        make("testsrc=duration=0.5:size=64x48:rate=10 -pix_fmt yuv420p", "short.mp4");
        // A raw MPEG-1 video stream: its container tells no length of its own.
        make("testsrc=duration=4:size=64x48:rate=25 -c:v mpeg1video -f mpeg1video", "raw.mpg");
        TempFolder::Write(*clips / "broken.mp4", "this is no media file");
        TempFolder::Write(*clips / "notes.txt", "text");
    }
    static void TearDownTestSuite() {
        delete clips;
        clips = nullptr;
    }

    static std::string Clip(const std::string& name) { return *clips / name; }

    TSourceGrid& Grid() { return test.Main().dxTreeSourceFileInfo(); }

    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (int row = 0; row < Grid().RowCount(); ++row) names.push_back(Grid().Cell(row, colFileName));
        return names;
    }

    void Drop(const std::vector<std::string>& names) {
        QList<QUrl> urls;
        for (const std::string& name : names) urls << QUrl::fromLocalFile(QString::fromStdString(name));
        QMimeData mime;
        mime.setUrls(urls);
        QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Straight to the window: the application's dispatch of drops wants a live drag.
        static_cast<QObject&>(test.Main()).event(&drop);
    }

    std::string StoredInitDir() {
        return TUserSettings(folder.AppPath(), DefaultFileSystem()).ReadInitDir("(none)");
    }

    static TempFolder* clips;
    TestProgramFolder folder;
    TestProgram test{folder};
};

TempFolder* AppAddFiles::clips = nullptr;

TEST_F(AppAddFiles, TheOpenDialogAddsTheChosenFilesOnceThroughTheBusyWindow) {
    ASSERT_TRUE(test.Start());
    const std::string a = Clip("clip-a.mp4"), b = Clip("clip b.avi");
    test.openDialog.Answers.push_back({a, b, a, Clip("notes.txt")});
    bool busyShown = false;
    QTimer::singleShot(100, [&] { busyShown = test.program->FrmInitFileForm().isVisible(); });
    test.Main().btnOpenFile->click();

    ASSERT_EQ(test.openDialog.Showings.size(), 1u);
    // The classic nine entries, "Supported Files" also listing the further types, then an entry
    // for each group of those.
    EXPECT_EQ(test.openDialog.Showings[0].filter,
              "Supported Files|*.3gp;*.mp4;*.m4v;*.mpeg;*.mpg;*.avi;*.asf;*.mov;*.wmv;*.flv;*.swf;"
              "*.rm;*.rmvb;*.3g2;*.vob;*.mkv;*.mka;*.webm;*.ogg;*.ogv;*.oga;*.opus;*.spx;*.ts;*.m2ts;*.mts;"
              "*.m2t;*.divx;*.f4v;*.qt;*.dv;*.mp3;*.wav;*.flac;*.m4a;*.m4b;*.aac;*.wma;*.ac3;*.aif;*.aiff;"
              "*.au;*.caf;*.mp2;*.wv;|3GP Files (*.3gp)|*.3gp|AVI Files (*.avi)|*.avi|ASF Files (*.asf)|*.asf|"
              "MOV Files (*.mov)|*.mov|WMV Files (*.wmv)|*.wmv|MP4 File (*.mp4,*.m4v)|*.mp4;*.m4v|"
              "MPEG Files (*.mpeg,*.mpg)|*.mpeg;*.mpg;|RM Files (*.rm,*.rmvb)|*.rm;*.rmvb;"
              "|3G2 Files (*.3g2)|*.3g2;|VOB Files (*.vob)|*.vob;|MKV Files (*.mkv,*.mka)|*.mkv;*.mka;"
              "|WebM Files (*.webm)|*.webm;|Ogg Files (*.ogg,*.ogv,*.oga,*.opus,*.spx)|*.ogg;*.ogv;*.oga;*.opus;*.spx;"
              "|MPEG-TS Files (*.ts,*.m2ts,*.mts,*.m2t)|*.ts;*.m2ts;*.mts;*.m2t;"
              "|Other Video Files (*.divx,*.f4v,*.qt,*.dv)|*.divx;*.f4v;*.qt;*.dv;|MP3 Files (*.mp3)|*.mp3;"
              "|WAV Files (*.wav)|*.wav;|FLAC Files (*.flac)|*.flac;|M4A Files (*.m4a,*.m4b)|*.m4a;*.m4b;"
              "|AAC Files (*.aac)|*.aac;|WMA Files (*.wma)|*.wma;"
              "|Other Audio Files (*.ac3,*.aif,*.aiff,*.au,*.caf,*.mp2,*.wv)|*.ac3;*.aif;*.aiff;*.au;*.caf;*.mp2;*.wv;");
    // Nothing stored yet: the dialog starts in the home folder.
    EXPECT_EQ(test.openDialog.Showings[0].initialDir, test.program->Env().HomeFolder);
    EXPECT_TRUE(busyShown);
    EXPECT_FALSE(test.program->FrmInitFileForm().isVisible());
    EXPECT_EQ(Names(), (std::vector<std::string>{a, b}));
    EXPECT_TRUE(test.boxes.Shown.empty());
    EXPECT_TRUE(Grid().IsSelected(0));
    EXPECT_FALSE(Grid().IsSelected(1));
    EXPECT_EQ(StoredInitDir(), clips->Slash());

    // The next dialog starts in the stored folder; a cancel adds nothing and keeps it.
    test.Main().btnOpenFile->click();
    ASSERT_EQ(test.openDialog.Showings.size(), 2u);
    EXPECT_EQ(test.openDialog.Showings[1].initialDir, clips->Slash());
    EXPECT_EQ(Names(), (std::vector<std::string>{a, b}));
    EXPECT_FALSE(test.program->FrmInitFileForm().isVisible());
    EXPECT_EQ(StoredInitDir(), clips->Slash());
}

TEST_F(AppAddFiles, ANewRowHoldsTickSizeDurationAndTheWholeFileAsItsSegment) {
    struct Case {
        const char* clip;
        const char* duration;
    };
    const Case cases[] = {
        {"clip-a.mp4", "00:00:02"}, {"clip b.avi", "00:00:03"}, {"raw.mpg", "00:00:04"}};
    const int count = static_cast<int>(std::size(cases));
    for (const Case& c : cases) Drop({Clip(c.clip)});
    ASSERT_EQ(Grid().RowCount(), count);
    for (int row = 0; row < count; ++row) {
        SCOPED_TRACE(cases[row].clip);
        const std::string path = Clip(cases[row].clip);
        const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path));
        ASSERT_GT(size, 1024);
        ASSERT_LT(size, 1024 * 1024);
        EXPECT_EQ(Grid().Cell(row, colCheckStatus), "True");
        EXPECT_EQ(Grid().Cell(row, colFileName), path);
        EXPECT_EQ(Grid().Cell(row, colFileSize), FormatFileSize(size));
        EXPECT_NE(Grid().Cell(row, colFileSize).find(" KB"), std::string::npos);
        EXPECT_EQ(Grid().Cell(row, colDuration), cases[row].duration);
        EXPECT_EQ(Grid().Cell(row, colStartTime), "00:00:00");
        EXPECT_EQ(Grid().Cell(row, colEndTime), cases[row].duration);
        EXPECT_EQ(Grid().Cell(row, colCutTime), cases[row].duration);
    }
}

TEST_F(AppAddFiles, DroppedFilesAreAddedInOrderWithoutRepeatsAndLeaveTheInitialFolder) {
    ASSERT_TRUE(test.Start());
    EXPECT_TRUE(test.Main().acceptDrops());
    const std::string a = Clip("clip-a.mp4"), b = Clip("clip b.avi");
    Drop({b, Clip("notes.txt"), a, b});
    EXPECT_EQ(Names(), (std::vector<std::string>{b, a}));
    Drop({a});
    EXPECT_EQ(Names(), (std::vector<std::string>{b, a}));

    // Names far beyond the old 260-character limit, in folders as deep, with non-ASCII letters.
    std::filesystem::path deep = clips->Path();
    for (int level = 0; level < 4; ++level) deep /= std::string(120, static_cast<char>('k' + level));
    std::filesystem::create_directories(deep);
    const std::string longName = (deep / (std::string(200, 'x') + " größe 'q' -clip.mp4")).string();
    std::filesystem::copy_file(a, longName);
    ASSERT_GT(longName.size(), 700u);
    Drop({longName});
    EXPECT_EQ(Names(), (std::vector<std::string>{b, a, longName}));
    EXPECT_EQ(Grid().Cell(2, colDuration), "00:00:02");
    EXPECT_TRUE(test.boxes.Shown.empty());
    EXPECT_EQ(StoredInitDir(), "(none)");
}

TEST_F(AppAddFiles, FilesDroppedOnTheGridReachTheWindowWhileTheGridTakesItsOwnRows) {
    ASSERT_TRUE(test.Start());
    QWidget* viewport = Grid().View().viewport();
    // Over the grid, in the window's coordinates: the window hands each drag to the widget
    // under it that takes it, trying the parents in turn.
    const QPoint over = viewport->mapTo(&test.Main(), viewport->rect().center());
    QWindow* window = test.Main().windowHandle();
    ASSERT_NE(window, nullptr);
    auto dragAndDrop = [&](QMimeData& data, Qt::DropAction action) {
        QDragEnterEvent enter(over, action, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        QDropEvent drop(over, action, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        return drop.isAccepted();
    };

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(Clip("clip-a.mp4")))});
    dragAndDrop(files, Qt::CopyAction);
    EXPECT_EQ(Names(), std::vector<std::string>{Clip("clip-a.mp4")});

    // Rows dragged inside the grid are taken there, changing nothing.
    QMimeData rows;
    rows.setData("application/x-qabstractitemmodeldatalist", QByteArray());
    EXPECT_TRUE(dragAndDrop(rows, Qt::MoveAction));
    EXPECT_EQ(Names(), std::vector<std::string>{Clip("clip-a.mp4")});
}

// Folder names may hold CR and LF here. A clip added from such a folder through the open
// dialog is listed, but its folder is not remembered: stored, it would add lines of its own to
// the settings ("SHUTDOWN=1"), seen at the next start whether or not this window closed first.
// Quotes and blanks in a folder name are remembered as they are.
TEST_F(AppAddFiles, AFolderNameWithALineBreakIsNotRememberedAndSetsNothing) {
    struct Case {
        const char* label;
        std::string folder;
        bool remembered;
    };
    const Case cases[] = {
        {"CRLF", "x\r\nSHUTDOWN=1", false},
        {"LF", "x\nSHUTDOWN=1\n", false},
        {"QuotesAndBlanks", " \"x\" 'y' z", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestProgramFolder programFolder;
        const std::string crafted = *clips / c.folder;
        std::filesystem::create_directory(crafted);
        const std::string clip = crafted + "/clip.mp4";
        std::filesystem::copy_file(Clip("clip-a.mp4"), clip);
        const std::string initDir = c.remembered ? crafted + "/" : "(none)";

        TestProgram first(programFolder);
        ASSERT_TRUE(first.Start());
        first.openDialog.Answers.push_back({clip});
        first.Main().btnOpenFile->click();
        EXPECT_EQ(first.Main().dxTreeSourceFileInfo().RowCount(), 1);
        EXPECT_EQ(first.Main().dxTreeSourceFileInfo().Cell(0, colFileName), clip);

        for (const bool closeFirst : {false, true}) {
            if (closeFirst) first.Main().btnWindowClose->click();
            TestProgram next(programFolder);
            ASSERT_TRUE(next.Start());
            EXPECT_FALSE(next.Main().chkShutdown->isChecked()) << "closed first: " << closeFirst;
        }
        EXPECT_EQ(TUserSettings(programFolder.AppPath(), DefaultFileSystem()).ReadInitDir("(none)"),
                  initDir);
        EXPECT_TRUE(first.boxes.Shown.empty());
        const std::string settings = programFolder.ReadConfig("UserSettings.ini");
        EXPECT_EQ(settings.find("SHUTDOWN=1"), std::string::npos) << settings;
        EXPECT_EQ(settings.find("InitDir") != std::string::npos, c.remembered) << settings;
    }
}

// A clip of half a second is media, and is listed with the whole seconds it lasts.
TEST_F(AppAddFiles, UnreadableFilesGetTheWarningThatFitsTheList) {
    Drop({Clip("broken.mp4")});
    EXPECT_EQ(Grid().RowCount(), 0);
    Drop({Clip("clip-a.mp4"), Clip("short.mp4"), Clip("broken.mp4")});
    EXPECT_EQ(Names(), (std::vector<std::string>{Clip("clip-a.mp4"), Clip("short.mp4")}));
    for (int column : {colDuration, colStartTime, colEndTime, colCutTime})
        EXPECT_EQ(Grid().Cell(1, column), "00:00:00") << column;
    ASSERT_EQ(test.boxes.Shown.size(), 2u);
    EXPECT_EQ(test.boxes.Shown[0].text, "Files reading error! Please check your files.");
    for (int n : {1}) {
        EXPECT_EQ(test.boxes.Shown[n].text,
                  "Files reading error! Please check your files or install a new codec.");
    }
    for (const auto& box : test.boxes.Shown) EXPECT_EQ(box.icon, IMessageBoxes::Icon::Warning);
}

// The warning's text stays as it was; its details name the refused file and why, as the batch
// command words it.
TEST_F(AppAddFiles, ARefusedFileIsNamedWithWhyInTheWarningsDetails) {
    Drop({Clip("clip-a.mp4"), Clip("broken.mp4")});
    ASSERT_EQ(test.boxes.Shown.size(), 1u);
    EXPECT_EQ(test.boxes.Shown[0].text, "Files reading error! Please check your files or install a new codec.");
    EXPECT_EQ(test.boxes.Shown[0].details, Clip("broken.mp4") + ": cannot be read as media (no duration)");
}

// Each row tells what its file is, read by the add's probe; a deep path keeps the file's own
// name in sight (elided in the middle) and shows whole as the cell's tooltip.
TEST_F(AppAddFiles, EachRowTellsWhatItsFileIsAndADeepPathKeepsItsName) {
    const std::string deep = folder.File("a/very/deep/folder/of/someone's/holiday/films/from/last/summer");
    std::filesystem::create_directories(deep);
    const std::string clip = deep + "/clip b.avi";
    std::filesystem::copy_file(Clip("clip b.avi"), clip);
    Drop({Clip("clip-a.mp4"), clip});
    ASSERT_EQ(Grid().RowCount(), 2);
    EXPECT_EQ(Grid().MediaText(0).rfind("MP4 \u00b7 64x48 ", 0), 0u) << Grid().MediaText(0);
    EXPECT_EQ(Grid().MediaText(1), "AVI \u00b7 64x48 MPEG-4");
    const QAbstractItemModel& model = *Grid().View().model();
    EXPECT_EQ(model.headerData(colMedia, Qt::Horizontal, Qt::DisplayRole).toString(), "Media");
    EXPECT_EQ(model.headerData(colResult, Qt::Horizontal, Qt::DisplayRole).toString(), "Result");
    EXPECT_EQ(model.index(1, colFileName).data(Qt::DisplayRole).toString().toStdString(), clip);
    EXPECT_EQ(model.index(1, colFileName).data(Qt::ToolTipRole).toString().toStdString(), clip);
    EXPECT_EQ(Grid().View().textElideMode(), Qt::ElideMiddle);
    // What the cell shows in its width ends with the file's own name.
    const QString shown = Grid().View().fontMetrics().elidedText(
        QString::fromStdString(clip), Qt::ElideMiddle, Grid().View().columnWidth(colFileName) - 8);
    EXPECT_TRUE(shown.endsWith("clip b.avi")) << shown.toStdString();
}

// A folder added from the Add Files button's menu (or Ctrl+Shift+O) or dropped on the window
// brings the files the program's folder walk finds in it, its sub-folders' in their place and
// names of other types passed over; other dropped names stay as they are.
TEST(AppAddFolder, AFolderChosenOrDroppedAddsTheFilesItsWalkFinds) {
    TempFolder tree;
    const std::string inner = tree / "holiday films";
    std::filesystem::create_directories(inner + "/day two");
    auto make = [](const std::string& path) {
        const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=duration=1:size=64x48:rate=10 "
                                    "-pix_fmt yuv420p '" + path + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    };
    const std::string a = inner + "/a.mp4", b = inner + "/day two/b.mp4", loose = tree / "loose.mp4";
    make(a);
    std::filesystem::copy_file(a, b);
    std::filesystem::copy_file(a, loose);
    std::ofstream(inner + "/notes.txt") << "not media\n";
    std::vector<std::string> walked;
    TestProgramFolder folder;
    TestProgram test(folder, "", NativeNaming(), [&](const std::string& path) {
        walked.push_back(path);
        return FolderMediaFiles(path);
    });
    ASSERT_TRUE(test.Start());
    TFrmMainForm& main = test.Main();
    TSourceGrid& grid = main.dxTreeSourceFileInfo();
    EXPECT_EQ(main.btnOpenFile->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(main.btnOpenFile->actions(), (QList<QAction*>{main.actAddFiles, main.actAddFolder}));
    ASSERT_TRUE(main.actAddFolder->isEnabled());

    test.browser.Answers = {inner};
    QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : &main;
    QTest::keyClick(focused, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(test.browser.Titles, std::vector<std::string>{"Please select a folder to add:"});
    EXPECT_EQ(walked, std::vector<std::string>{inner});
    ASSERT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cell(0, colFileName), a);
    EXPECT_EQ(grid.Cell(1, colFileName), b);
    EXPECT_TRUE(test.openDialog.Showings.empty());

    // Dropped: the folder's files in its place, beside a file dropped with it.
    grid.DeleteAllRows();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(loose)), QUrl::fromLocalFile(QString::fromStdString(inner))});
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject&>(main).event(&drop);
    EXPECT_EQ(walked, (std::vector<std::string>{inner, inner}));
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cell(0, colFileName), loose);
    EXPECT_EQ(grid.Cell(1, colFileName), a);
    EXPECT_EQ(grid.Cell(2, colFileName), b);
    EXPECT_TRUE(test.boxes.Shown.empty());
    // A cancelled choice adds nothing.
    main.actAddFolder->trigger();
    EXPECT_EQ(walked.size(), 2u);
    EXPECT_EQ(grid.RowCount(), 3);
}

// Without a folder walk the menu does not offer a folder.
TEST(AppAddFolder, WithoutAFolderWalkTheFolderEntryIsOff) {
    TestProgramFolder folder;
    TestProgram test(folder);
    ASSERT_TRUE(test.Start());
    EXPECT_FALSE(test.Main().actAddFolder->isEnabled());
    EXPECT_EQ(test.Main().actAddFolder->text(), "Add Folder...");
}

// A named pipe, a folder and a device with media names are refused at once with the warning
// (opening the pipe would wait for a writer for ever); the files around them are still added.
TEST_F(AppAddFiles, APipeAFolderAndADeviceWithMediaNamesAreRefusedAndTheRestIsAdded) {
    const std::string pipe = folder.File("pipe.mp4");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string folderName = folder.File("folder.avi");
    std::filesystem::create_directory(folderName);
    const std::string device = folder.File("zero.mpg");
    std::filesystem::create_symlink("/dev/zero", device);

    Drop({pipe, folderName, Clip("clip-a.mp4"), pipe, device, Clip("clip b.avi")});
    EXPECT_EQ(Names(), (std::vector<std::string>{Clip("clip-a.mp4"), Clip("clip b.avi")}));
    std::vector<std::string> texts;
    for (const auto& box : test.boxes.Shown) texts.push_back(box.text);
    const std::string empty = "Files reading error! Please check your files.";
    const std::string listed =
        "Files reading error! Please check your files or install a new codec.";
    EXPECT_EQ(texts, (std::vector<std::string>{empty, empty, listed, listed}));
}

// A regular file with a media name that is a playlist naming a named pipe beside it: opening the
// pipe would wait in the system for a writer, for ever. The window refuses the playlist with the
// warning at once, without opening what it names, and still adds the clip dropped with it.
TEST_F(AppAddFiles, APlaylistNamingAPipeIsRefusedWithoutWaiting) {
    const std::string playlist = folder.File("movie.avi");
    TempFolder::Write(playlist, "ffconcat version 1.0\nfile fifo.avi\n");
    const std::string pipe = folder.File("fifo.avi");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Lets a waiting open go after 5 s, so that a window that waits fails here instead of hanging.
    PipeOpenWatch watch(pipe, std::chrono::seconds(5));

    const auto started = std::chrono::steady_clock::now();
    Drop({playlist, Clip("clip-a.mp4")});
    const auto answered = std::chrono::steady_clock::now() - started;

    EXPECT_FALSE(watch.ReaderWaited());
    EXPECT_LT(answered, std::chrono::seconds(3));
    EXPECT_EQ(Names(), std::vector<std::string>{Clip("clip-a.mp4")});
    ASSERT_EQ(test.boxes.Shown.size(), 1u);
    EXPECT_EQ(test.boxes.Shown[0].text, "Files reading error! Please check your files.");
}

// The containers people have today, beyond the fifteen classic types (fakes/FurtherTypes.h):
// each added to the real window through the open dialog (chosen or typed) or by a drop, and one
// with a picture and one of sound alone converted by the real encoder from the window (favc
// converts every type: EncoderOutputs.FurtherTypesConvertToMp4). A file of such a type that holds
// no media is still refused by the probe.
class AppAddFurtherTypes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        clips = new TempFolder;
        const std::filesystem::path made = further_types::Folder();
        for (const further_types::Type& type : further_types::Types())
            media_cache::CopyTo(made / type.name, *clips / type.name);
        TempFolder::Write(*clips / "notes.mkv", "no media in here");
    }
    static void TearDownTestSuite() {
        delete clips;
        clips = nullptr;
    }

    static TempFolder* clips;
    TestProgramFolder folder;
    TestProgram test{folder, "", folder.InstallEncoders()};
    TempFolder out;
};

TempFolder* AppAddFurtherTypes::clips = nullptr;

TEST_F(AppAddFurtherTypes, EachIsListedFromTheDialogOrADropAndConverts) {
    using further_types::Types;
    ASSERT_TRUE(test.Start());
    TFrmMainForm& main = test.Main();
    TSourceGrid& grid = main.dxTreeSourceFileInfo();
    // The first half through the dialog, the rest dropped; the text file among them.
    std::vector<std::string> chosen, dropped, expected;
    for (std::size_t i = 0; i < Types().size(); ++i) {
        const std::string path = *clips / Types()[i].name;
        (i < Types().size() / 2 ? chosen : dropped).push_back(path);
        expected.push_back(path);
    }
    dropped.insert(dropped.begin() + 3, *clips / "notes.mkv");
    test.openDialog.Answers.push_back(chosen);
    main.btnOpenFile->click();
    QList<QUrl> urls;
    for (const std::string& name : dropped) urls << QUrl::fromLocalFile(QString::fromStdString(name));
    QMimeData mime;
    mime.setUrls(urls);
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject&>(main).event(&drop);

    std::vector<std::string> listed;
    for (int row = 0; row < grid.RowCount(); ++row) {
        listed.push_back(grid.Cell(row, colFileName));
        EXPECT_EQ(grid.Cell(row, colDuration), "00:00:01") << listed.back();
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(test.boxes.Texts(),
              std::vector<std::string>{"Files reading error! Please check your files or install a new codec."});
    test.boxes.Shown.clear();

    // A row with a picture and a row of sound alone, in one batch to MP4 (the first output type).
    const std::vector<further_types::Type> converted = {{"t-mkv.mkv", true}, {"t-opus.opus", false}};
    for (int row = 0; row < grid.RowCount(); ++row) {
        const std::string name = std::filesystem::path(grid.Cell(row, colFileName)).filename().string();
        const bool wanted = std::any_of(converted.begin(), converted.end(),
                                        [&](const further_types::Type& type) { return name == type.name; });
        grid.SetCell(row, colCheckStatus, wanted ? kChecked : kUnchecked);
    }
    main.edtOutputFolder->setText(QString::fromStdString(out.Path().string()));
    UserPicks(*main.cbbOutputFiletype, 0);
    main.btnConvert->click();
    ASSERT_TRUE(ServeUntil([&] { return !test.program->Objects()->batch.Running(); }, 120000))
        << "the batch did not end";
    EXPECT_TRUE(test.boxes.Shown.empty()) << test.boxes.Texts().front();
    std::string decodeAll = "ffmpeg -nostdin -v error -xerror";
    std::string maps;
    int index = 0;
    for (const further_types::Type& type : converted) {
        SCOPED_TRACE(type.name);
        const std::string output =
            (out.Path() / std::filesystem::path(type.name).replace_extension(".mp4")).string();
        const TMediaFacts facts = AvMediaExaminer().Examine(output);
        ASSERT_TRUE(facts.Opened);
        EXPECT_EQ(facts.HasVideo, type.video);
        EXPECT_TRUE(facts.HasAudio);
        EXPECT_NEAR(facts.Seconds, further_types::kSeconds, 0.15);
        decodeAll += " -i '" + output + "'";
        maps += " -map " + std::to_string(index++);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.Path()), std::filesystem::directory_iterator()),
              2);
    // Every stream of both outputs decodes without an error, in one run of the ffmpeg program.
    EXPECT_EQ(std::system((decodeAll + maps + " -f null - 2>/dev/null").c_str()), 0) << decodeAll;
}

}  // namespace
