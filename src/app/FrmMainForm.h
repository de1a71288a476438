#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/ProgramEnvironment.h"
#include "app/QtControls.h"
#include "app/QtSelector.h"
#include "app/SegmentBar.h"
#include "app/SourceGrid.h"
#include "app/SourceListAdapters.h"
#include "app/VideoWindow.h"
#include "media/SegmentMarkers.h"
#include "platform/AvMediaProbe.h"
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class IMediaGraph;
class QtEventLoop;
class QtPreviewView;
class TAppFunc;
class TBitmapButton;
class TPreviewPlayer;

// The main window: borderless, cut to the shape of its background picture, with its own title,
// minimize and close buttons, the output selectors, the source list, the preview area and the
// segment bar. Its handlers carry the names of the window's design; each runs inside the
// handler guard. Those that reach beyond the window (the selectors' changes, Options, Add Files,
// Convert, the links) are its handlers of MainWindowHandlers.h, made at start-up.
class TFrmMainForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 690;
    static constexpr int kClientHeight = 454;
    static constexpr int kMinimumWidth = 686;
    static constexpr int kMinimumHeight = 519;

    // env: the outside world (message boxes, file system, dialogs, home folder); loop: the GUI
    // thread's timers and posted tasks, which the preview's player runs on.
    TFrmMainForm(const TProgramEnvironment& env, QtEventLoop& loop);
    ~TFrmMainForm() override;

    // The first show, before the window becomes visible: the shape of the background picture
    // (the program then runs FormShow).
    void FirstShow();

    // Handlers.
    void FormResize();
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void tmrClearMemoryTimer();
    void btnSelectOutputFolderClick();
    void actMinimizeExecute();
    void actCloseWindowExecute();
    void lblTitleMouseMove();
    void btnRemoveFileClick();
    void btnClearFileClick();
    void actDxTreeListOnClickExecute();
    void dxTreeSourceFileInfoKeyDown(int key);
    void dxTreeSourceFileInfoKeyUp();
    void btnOpenFileClick();
    // The preview (made by FormShow): the three buttons and the clock tick.
    void btnPlayClick();
    void btnPauseClick();
    void btnStopClick();
    void dstrckbrMainformTimer();
    // The segment markers: a drag of either marker, the strips' mouse presses, the 10 ms paint.
    void SetStartTimeAndPlay();
    void Splitter2Moved();
    void Panel2MouseDown(const MouseState& mouse);
    void Panel3MouseDown(const MouseState& mouse);
    void Panel4MouseDown(const MouseState& mouse);
    void tmrPaintSPTimer();
    // The grid's time cells: an edit that ended, and a change in the start editor.
    void dxTreeSourceFileInfoEdited();
    void dxtrlSourceFileStartTimeChange();
    // The preview's media graph and player, once libmpv is up; without it the preview stays
    // Idle with the logo shown, and PreviewFailure says why. The player logs through appFunc.
    void CreatePreview(TAppFunc& appFunc);
    // A drag of rows that began in the grid ended, over the grid or not.
    void dxTreeSourceFileInfoEndDrag(bool overGrid);
    // AddSourceFiles on the list with the window's media probe, then ShowSelectedFile.
    void AddFiles(const std::vector<std::string>& names);
    // The shell's drop: every local file's name, in order; a folder's files in its place, with
    // its sub-folders', where the program can walk folders.
    void FormDropFiles(const std::vector<std::string>& names);
    // The names with each folder replaced by its files (FolderFiles), the rest as they are.
    std::vector<std::string> WithFolderFiles(const std::vector<std::string>& names) const;

    // The user settings of this window (Config/UserSettings.ini) and the options dialog's "If
    // the output exists:" when its list is set; after them the window's own choices
    // (Config/WindowSettings.ini: the list's columns, and the rows at once that RowsAtOnce reads
    // and SetRowsAtOnce sets in the options dialog).
    void LoadUserSettings();
    void SaveUserSettings();
    void SetIfOutputExistsSelector(ISelector* selector) { ifOutputExists_ = selector; }
    std::function<int()> RowsAtOnce;
    std::function<void(int)> SetRowsAtOnce;

    // Controls, by their names in the window's design.
    QLabel* rzfrmshpfrmConverter;
    QLabel* lblTitle;
    TBitmapButton* btnWindowMinimize;
    TBitmapButton* btnWindowClose;
    TBitmapButton* btnHomePage;
    TBitmapButton* btnEMail;
    TBitmapButton* btnAbout;
    TVideoWindow* DSVideoWindowEx1;
    QWidget* panLogo;
    QLabel* imgLOGO;
    QLabel* Image1;
    QLabel* lblOutputFileTypeName;
    QComboBox* cbbOutputFiletype;
    QLabel* lblProfileSettings;
    QComboBox* cbbProfile;
    TBitmapButton* btnOptions;
    QLabel* lblOutputFolderInfo;
    QLineEdit* edtOutputFolder;
    TBitmapButton* RzBmpButton1;
    QPushButton* btnSelectOutputFolder;  // hidden, the same handler as RzBmpButton1
    QCheckBox* chkShutdown;
    QLabel* Label1;
    QCheckBox* chkShowOutputDirectory;
    QLabel* Label2;
    QWidget* Panel1;
    TPictureStrip* Panel2;
    TMarker* Splitter1;
    TPictureStrip* Panel4;
    TMarker* Splitter2;
    TPictureStrip* Panel3;
    QLabel* imgL;
    QLabel* imgR;
    TBitmapButton* btnPlay;
    TBitmapButton* btnPause;
    TBitmapButton* btnStop;
    QLabel* imgPlay;
    QLabel* pnlCurTime;
    TBitmapButton* btnOpenFile;
    TBitmapButton* btnRemoveFile;
    TBitmapButton* btnClearFile;
    TBitmapButton* btnConvert;
    QTimer* tmrClearMemory;
    QTimer* tmrPaintSP;        // 10 ms: paints the markers
    QTimer* dstrckbrMainform;  // the hidden track bar's one-second tick: the preview clock
    QAction* ActSysHelp;       // F1: the help page (no control of its own)
    // The menu of the Add Files button (its right click): "Add Files..." and "Add Folder..."
    // (Ctrl+Shift+O), the latter only where the program can walk folders.
    QAction* actAddFiles;
    QAction* actAddFolder;

    // The core's view of the controls.
    TSourceGrid& dxTreeSourceFileInfo() { return *grid_; }
    QtSelector& OutputFiletypeSelector() { return *outputFiletype_; }
    QtSelector& ProfileSelector() { return *profile_; }
    QtCheckBox& ShutdownBox() { return *shutdown_; }
    QtCheckBox& ShowOutputDirectoryBox() { return *showOutputDirectory_; }
    QtLineEditText& OutputFolderText() { return *outputFolder_; }
    TSegmentMarkers& SegmentMarkers() { return *markers_; }
    // Null until FormShow made the preview.
    TPreviewPlayer* PreviewPlayer() { return player_.get(); }
    IMediaGraph* FilterGraph() { return filterGraph_.get(); }
    // Why the preview is not available; empty while it is (or before FormShow).
    const std::string& PreviewFailure() const { return previewFailure_; }

    // How often the memory trim has run.
    int ClearMemoryCount() const { return clearMemoryCount_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    template <class Handler>
    void Run(Handler&& handler);
    void BuildControls();
    void BuildSegmentBar();
    void BuildTimersAndAdapters();
    void ConnectHandlers();
    // What a screen reader calls each control.
    void NameControls();
    void StartWindowDrag(const QPoint& globalPos);
    bool IsKeyPreviewTarget(QObject* receiver) const;

    const TProgramEnvironment& env_;
    QtEventLoop& loop_;
    std::unique_ptr<TSourceGrid> grid_;
    std::unique_ptr<QtSelector> outputFiletype_;
    std::unique_ptr<QtSelector> profile_;
    std::unique_ptr<QtCheckBox> shutdown_;
    std::unique_ptr<QtCheckBox> showOutputDirectory_;
    std::unique_ptr<QtLineEditText> outputFolder_;
    ISelector* ifOutputExists_ = nullptr;
    QtMessagePump pump_;
    std::unique_ptr<QtSegmentBar> segmentBar_;
    // The player as the markers and the list commands reach it; Idle until FormShow made it.
    TWindowPreview preview_;
    std::unique_ptr<IMediaGraph> filterGraph_;
    std::unique_ptr<QtPreviewView> previewView_;
    std::unique_ptr<TPreviewPlayer> player_;
    std::string previewFailure_;
    std::unique_ptr<TSegmentMarkers> markers_;
    AvMediaProbe probe_;
    bool shaped_ = false;
    bool manualDrag_ = false;
    QPoint dragOffset_;
    int clearMemoryCount_ = 0;
};
