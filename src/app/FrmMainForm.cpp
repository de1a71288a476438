/*
 * Builds the main converter window by hand on a background picture and names its controls for
 * screen readers. Button clicks, timers, grid callbacks, keys and drops all go through Run, so
 * each handler is guarded by the program's message boxes. The core logic sits behind adapters made
 * in BuildTimersAndAdapters: the source grid, the segment markers, the preview view and, once
 * CreatePreview runs, the preview graph and player. An application-wide event filter gives the
 * window a key preview and lets the background picture and the title drag the window. Closing
 * stops the preview and saves settings, and it ends the process only when the save succeeds.
 */
#include "app/FrmMainForm.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QLocale>
#include <QMimeData>
#include <QUrl>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include "app/AccessibleNames.h"
#include "app/Artwork.h"
#include "app/BitmapButton.h"
#include "app/ClearMemory.h"
#include "app/HandlerGuard.h"
#include "app/KeyboardMap.h"
#include "app/PreviewGraph.h"
#include "app/QtEventLoop.h"
#include "app/QtPreviewView.h"
#include "app/QtText.h"
#include "app/SegmentBar.h"
#include "app/VideoWindow.h"
#include "app/WindowShape.h"
#include "media/AddSourceFiles.h"
#include "media/PreviewPlayer.h"
#include "media/SourceListOps.h"
#include "profiles/ConversionSettings.h"
#include "storage/AppFunc.h"
#include "storage/OutputFolderChooser.h"
#include "storage/UserSettings.h"
#include "storage/WindowSettings.h"

namespace {

// The grid's design rectangle. resizeEvent adds the window's growth to its width and height.
constexpr int kGridLeft = 19, kGridTop = 287, kGridWidth = 539, kGridHeight = 127;

QFont ArialFont(int pixelSize, bool bold) {
    QFont font("Arial");
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// A transparent label in white Arial 8 point, drawn on the background picture.
QLabel* WhiteLabel(QWidget* parent, const char* name, const char* text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font("Arial");
    font.setPointSize(8);
    label->setFont(font);
    label->setStyleSheet("color: white; background: transparent;");
    // A press on the label is a press on the background picture behind it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->adjustSize();
    label->move(left, top);
    return label;
}

QComboBox* DropDownList(QWidget* parent, const char* name, const QRect& place) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setGeometry(place);
    // Not editable, so only listed entries can be chosen; up to 12 rows show before the list
    // scrolls.
    box->setEditable(false);
    box->setMaxVisibleItems(12);
    return box;
}

}  // namespace

// The controls must exist before NameControls and ConnectHandlers use them, and the adapters
// before any handler fires. The timers start last, after their handlers are connected.
TFrmMainForm::TFrmMainForm(const TProgramEnvironment& env, QtEventLoop& loop)
    : QWidget(nullptr), env_(env), loop_(loop) {
    setObjectName("FrmMainForm");
    setWindowTitle("FrmMainForm");
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Closing does not delete the window object; closeEvent ends the process instead.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QFont font("MS Sans Serif");
    font.setPointSize(8);
    setFont(font);
    resize(kClientWidth, kClientHeight);
    BuildControls();
    NameControls();
    ConnectHandlers();
    // Key preview: the window sees every key before the focused control.
    qApp->installEventFilter(this);
    tmrClearMemory->start();
    tmrPaintSP->start();
    dstrckbrMainform->start();
}

TFrmMainForm::~TFrmMainForm() = default;

// Each field is named after the label beside it. Picture buttons and other controls without a
// label get the fixed names below.
void TFrmMainForm::NameControls() {
    NameByLabel(*lblOutputFileTypeName, *cbbOutputFiletype);
    NameByLabel(*lblProfileSettings, *cbbProfile);
    NameByLabel(*lblOutputFolderInfo, *edtOutputFolder);
    NameByLabel(*Label1, *chkShutdown);
    NameByLabel(*Label2, *chkShowOutputDirectory);
    const std::pair<QWidget*, const char*> named[] = {
        {btnWindowMinimize, "Minimize"},   {btnWindowClose, "Close"},
        {btnHomePage, "Home Page"},        {btnEMail, "E-mail"},
        {btnAbout, "About"},               {btnOptions, "Options"},
        {RzBmpButton1, "Browse…"},         {btnSelectOutputFolder, "Browse…"},
        {btnPlay, "Play"},                 {btnPause, "Pause"},
        {btnStop, "Stop"},                 {btnOpenFile, "Add Files"},
        {btnRemoveFile, "Remove"},         {btnClearFile, "Clear List"},
        {btnConvert, "Convert"},           {DSVideoWindowEx1, "Preview"},
        {Splitter1, "Segment Start"},      {Splitter2, "Segment End"},
        {&grid_->View(), "Source Files"},
    };
    // The names are read as UTF-8, so the ellipsis in "Browse…" comes through intact.
    for (const auto& [control, name] : named) control->setAccessibleName(QString::fromUtf8(name));
}

void TFrmMainForm::BuildControls() {
    // The background picture goes in first so later children stack above it. Its event filter lets
    // a press on it start a window drag.
    rzfrmshpfrmConverter = new QLabel(this);
    rzfrmshpfrmConverter->setObjectName("rzfrmshpfrmConverter");
    rzfrmshpfrmConverter->setGeometry(0, 0, kClientWidth, kClientHeight);
    rzfrmshpfrmConverter->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    rzfrmshpfrmConverter->setPixmap(ArtworkPixmap("background"));
    rzfrmshpfrmConverter->installEventFilter(this);

    lblTitle = new QLabel("Application name ", this);
    lblTitle->setObjectName("lblTitle");
    lblTitle->setGeometry(103, 42, 514, 27);
    lblTitle->setFont(ArialFont(16, true));
    lblTitle->setStyleSheet("color: white; background: transparent;");
    // Watched for mouse moves, so a drag by the title moves the window.
    lblTitle->installEventFilter(this);

    btnWindowMinimize = new TBitmapButton(this, "btnWindowMinimize", "minimize", {616, 40, 25, 25});
    btnWindowClose = new TBitmapButton(this, "btnWindowClose", "close", {642, 40, 25, 25});
    btnHomePage = new TBitmapButton(this, "btnHomePage", "homepage", {463, 73, 48, 48});
    btnEMail = new TBitmapButton(this, "btnEMail", "email", {515, 73, 48, 48});
    btnAbout = new TBitmapButton(this, "btnAbout", "about", {619, 73, 48, 48});
    for (TBitmapButton* link : {btnHomePage, btnEMail, btnAbout}) link->setCursor(Qt::PointingHandCursor);

    DSVideoWindowEx1 = new TVideoWindow(this, "DSVideoWindowEx1");
    DSVideoWindowEx1->move(21, 75);
    // The logo panel is a child of the video window and covers its top-left 257 by 155 area.
    panLogo = new QWidget(DSVideoWindowEx1);
    panLogo->setObjectName("panLogo");
    panLogo->setGeometry(0, 0, 257, 155);
    imgLOGO = new QLabel(panLogo);
    imgLOGO->setObjectName("imgLOGO");
    imgLOGO->setGeometry(0, 0, 257, 155);
    imgLOGO->setScaledContents(true);
    imgLOGO->setPixmap(ArtworkPixmap("logo"));

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(295, 125, 372, 1);
    QPixmap line(372, 1);
    line.fill(QColor(58, 71, 88));
    Image1->setPixmap(line);

    lblOutputFileTypeName = WhiteLabel(this, "lblOutputFileTypeName", "Output FileType:", 304, 136);
    cbbOutputFiletype = DropDownList(this, "cbbOutputFiletype", {386, 133, 280, 21});
    lblProfileSettings = WhiteLabel(this, "lblProfileSettings", "Conversion Quality:", 288, 164);
    cbbProfile = DropDownList(this, "cbbProfile", {386, 160, 200, 21});
    btnOptions = new TBitmapButton(this, "btnOptions", "options", {595, 160, 70, 20}, "Ctrl + N");

    lblOutputFolderInfo = WhiteLabel(this, "lblOutputFolderInfo", "Output Folder:", 314, 191);
    edtOutputFolder = new QLineEdit(this);
    edtOutputFolder->setObjectName("edtOutputFolder");
    edtOutputFolder->setGeometry(386, 188, 200, 21);
    edtOutputFolder->setReadOnly(true);
    // The default output folder joins HomeFolder and kDefaultOutputFolderName by plain
    // concatenation, with no separator added.
    edtOutputFolder->setText(ToQt(env_.HomeFolder + kDefaultOutputFolderName));
    // Shows the start of the path when it is longer than the box.
    edtOutputFolder->setCursorPosition(0);
    RzBmpButton1 = new TBitmapButton(this, "RzBmpButton1", "folder", {595, 188, 70, 20}, "Ctrl + N");
    btnSelectOutputFolder = new QPushButton(this);
    btnSelectOutputFolder->setObjectName("btnSelectOutputFolder");
    // Hidden, yet ConnectHandlers connects it to the same handler as RzBmpButton1.
    btnSelectOutputFolder->hide();

    chkShutdown = new QCheckBox(this);
    chkShutdown->setObjectName("chkShutdown");
    chkShutdown->setGeometry(294, 226, 14, 17);
    Label1 = WhiteLabel(this, "Label1", "Shutdown computer when job is finished.", 313, 227);
    chkShowOutputDirectory = new QCheckBox(this);
    chkShowOutputDirectory->setObjectName("chkShowOutputDirectory");
    chkShowOutputDirectory->setGeometry(294, 246, 13, 17);
    // Checked by default; LoadUserSettings may replace the states of both boxes.
    chkShowOutputDirectory->setChecked(true);
    Label2 = WhiteLabel(this, "Label2", "Show output directory when done", 313, 247);

    BuildSegmentBar();

    btnPlay = new TBitmapButton(this, "btnPlay", "play", {20, 261, 20, 20}, "Ctrl + P");
    btnPause = new TBitmapButton(this, "btnPause", "pause", {44, 261, 20, 20}, "Ctrl + U");
    btnStop = new TBitmapButton(this, "btnStop", "stop", {68, 261, 20, 20}, "Ctrl + T");
    imgPlay = new QLabel(this);
    imgPlay->setObjectName("imgPlay");
    imgPlay->setGeometry(202, 261, 80, 20);
    imgPlay->setPixmap(ArtworkPixmap("timedisplay"));
    pnlCurTime = new QLabel("00:00:00", this);
    pnlCurTime->setObjectName("pnlCurTime");
    pnlCurTime->setGeometry(206, 263, 72, 17);
    pnlCurTime->setAlignment(Qt::AlignCenter);
    pnlCurTime->setFont(ArialFont(14, false));
    pnlCurTime->setStyleSheet("color: white; background: black;");

    grid_ = std::make_unique<TSourceGrid>(this);
    // The grid owns its view. Its geometry starts at the design rectangle, which resizeEvent later
    // grows.
    grid_->View().setGeometry(kGridLeft, kGridTop, kGridWidth, kGridHeight);

    btnOpenFile = new TBitmapButton(this, "btnOpenFile", "openfile", {567, 287, 100, 25}, "Ctrl + O");
    btnRemoveFile = new TBitmapButton(this, "btnRemoveFile", "removefile", {567, 318, 100, 25}, "Ctrl + R");
    btnClearFile = new TBitmapButton(this, "btnClearFile", "clearfile", {567, 349, 100, 25}, "Ctrl + L");
    btnConvert = new TBitmapButton(this, "btnConvert", "convert", {567, 380, 100, 35}, "Ctrl + S");

    BuildTimersAndAdapters();
}

// The segment bar: left strip, start marker, segment, end marker, right strip.
void TFrmMainForm::BuildSegmentBar() {
    // The five children tile Panel1 exactly: 1 + 19 + 220 + 19 + 1 = 260 pixels, the bar's width.
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(19, 237, 260, 19);
    Panel1->setAutoFillBackground(true);
    QPalette bar = Panel1->palette();
    bar.setColor(QPalette::Window, QColor(61, 65, 77));
    Panel1->setPalette(bar);
    // The marker glyphs first: the markers paint from them.
    imgL = new QLabel(this);
    imgL->setObjectName("imgL");
    imgL->setGeometry(0, 0, 17, 19);
    imgL->setPixmap(ArtworkPixmap("marker-left"));
    // The glyph labels stay hidden. They are children of the window, not of the bar, and serve
    // only as pictures the markers copy.
    imgL->hide();
    imgR = new QLabel(this);
    imgR->setObjectName("imgR");
    imgR->setGeometry(0, 0, 17, 19);
    imgR->setPixmap(ArtworkPixmap("marker-right"));
    imgR->hide();
    // Both outer strips share one picture.
    const QPixmap outer = ArtworkPixmap("strip-outer");
    Panel2 = new TPictureStrip(Panel1, "Panel2", outer);
    Panel2->setGeometry(0, 0, 1, 19);
    Splitter1 = new TMarker(Panel1, "Splitter1", *imgL);
    Splitter1->setGeometry(1, 0, 19, 19);
    Panel4 = new TPictureStrip(Panel1, "Panel4", ArtworkPixmap("strip-inner"));
    Panel4->setGeometry(20, 0, 220, 19);
    Splitter2 = new TMarker(Panel1, "Splitter2", *imgR);
    Splitter2->setGeometry(240, 0, 19, 19);
    Panel3 = new TPictureStrip(Panel1, "Panel3", outer);
    Panel3->setGeometry(259, 0, 1, 19);
}

// The window's timers, and the core's views of its controls.
void TFrmMainForm::BuildTimersAndAdapters() {
    // tmrPaintSP repaints the markers every 10 ms. The other two tick once a second: one clears
    // memory, and one drives the player's timer handler once a player exists.
    tmrClearMemory = new QTimer(this);
    tmrClearMemory->setObjectName("tmrClearMemory");
    tmrClearMemory->setInterval(1000);
    tmrPaintSP = new QTimer(this);
    tmrPaintSP->setObjectName("tmrPaintSP");
    tmrPaintSP->setInterval(10);
    dstrckbrMainform = new QTimer(this);
    dstrckbrMainform->setObjectName("dstrckbrMainform");
    dstrckbrMainform->setInterval(1000);
    ActSysHelp = new QAction(this);
    ActSysHelp->setObjectName("ActSysHelp");
    // The add actions belong to the add button and appear as its context menu.
    actAddFiles = new QAction("Add Files...", btnOpenFile);
    actAddFiles->setObjectName("actAddFiles");
    actAddFolder = new QAction("Add Folder...", btnOpenFile);
    actAddFolder->setObjectName("actAddFolder");
    actAddFolder->setToolTip("Ctrl + Shift + O");
    // Adding a folder needs a folder-listing service. Without one, this action stays disabled and
    // FormKeyDown skips its shortcut.
    actAddFolder->setEnabled(static_cast<bool>(env_.FolderFiles));
    btnOpenFile->addAction(actAddFiles);
    btnOpenFile->addAction(actAddFolder);
    btnOpenFile->setContextMenuPolicy(Qt::ActionsContextMenu);

    // The adapters refer to the controls built above, so they must come after them. markers_ ties
    // the grid, the segment bar, preview_ and pump_ together.
    outputFiletype_ = std::make_unique<QtSelector>(*cbbOutputFiletype);
    profile_ = std::make_unique<QtSelector>(*cbbProfile);
    shutdown_ = std::make_unique<QtCheckBox>(*chkShutdown);
    showOutputDirectory_ = std::make_unique<QtCheckBox>(*chkShowOutputDirectory);
    outputFolder_ = std::make_unique<QtLineEditText>(*edtOutputFolder);
    segmentBar_ = std::make_unique<QtSegmentBar>(*Panel1, *Panel2, *Splitter1, *Panel4, *Splitter2, *Panel3);
    markers_ = std::make_unique<TSegmentMarkers>(*grid_, *segmentBar_, preview_, pump_);
    previewView_ = std::make_unique<QtPreviewView>(*panLogo, *pnlCurTime, *DSVideoWindowEx1, *dstrckbrMainform);
}

template <class Handler>
void TFrmMainForm::Run(Handler&& handler) {
    // Every handler goes through Guarded with the program's message boxes. Its success flag is
    // dropped here and used only in closeEvent.
    Guarded(*env_.Boxes, std::forward<Handler>(handler));
}

void TFrmMainForm::ConnectHandlers() {
    auto on = [this](QAbstractButton* button, void (TFrmMainForm::*handler)()) {
        // Binds a button's click to a member handler, wrapped in Run.
        connect(button, &QAbstractButton::clicked, this, [this, handler] { Run([&] { (this->*handler)(); }); });
    };
    on(btnWindowMinimize, &TFrmMainForm::actMinimizeExecute);
    on(btnWindowClose, &TFrmMainForm::actCloseWindowExecute);
    on(RzBmpButton1, &TFrmMainForm::btnSelectOutputFolderClick);
    on(btnSelectOutputFolder, &TFrmMainForm::btnSelectOutputFolderClick);
    on(btnRemoveFile, &TFrmMainForm::btnRemoveFileClick);
    on(btnClearFile, &TFrmMainForm::btnClearFileClick);
    connect(&grid_->View(), &QAbstractItemView::clicked, this,
            [this] { Run([&] { actDxTreeListOnClickExecute(); }); });
    connect(tmrClearMemory, &QTimer::timeout, this, [this] { Run([&] { tmrClearMemoryTimer(); }); });
    on(btnPlay, &TFrmMainForm::btnPlayClick);
    on(btnPause, &TFrmMainForm::btnPauseClick);
    on(btnStop, &TFrmMainForm::btnStopClick);
    connect(dstrckbrMainform, &QTimer::timeout, this, [this] { Run([&] { dstrckbrMainformTimer(); }); });
    connect(tmrPaintSP, &QTimer::timeout, this, [this] { Run([&] { tmrPaintSPTimer(); }); });
    // A drag runs the marker's handler for every step that changes a strip's width.
    Splitter1->Dragged = [this](int left) {
        Run([&] {
            // The play from the new start happens only when DragStartMarkerTo reports a change.
            if (segmentBar_->DragStartMarkerTo(left)) SetStartTimeAndPlay();
        });
    };
    Splitter2->Dragged = [this](int left) {
        Run([&] {
            if (segmentBar_->DragEndMarkerTo(left)) Splitter2Moved();
        });
    };
    Panel2->MouseDown = [this](const MouseState& mouse) { Run([&] { Panel2MouseDown(mouse); }); };
    Panel3->MouseDown = [this](const MouseState& mouse) { Run([&] { Panel3MouseDown(mouse); }); };
    Panel4->MouseDown = [this](const MouseState& mouse) { Run([&] { Panel4MouseDown(mouse); }); };
    // Grid callbacks are plain function members, assigned here rather than connected as signals.
    grid_->KeyDown = [this](int key) { Run([&] { dxTreeSourceFileInfoKeyDown(key); }); };
    grid_->KeyUp = [this] { Run([&] { dxTreeSourceFileInfoKeyUp(); }); };
    grid_->StartTimeChanged = [this] { Run([&] { dxtrlSourceFileStartTimeChange(); }); };
    grid_->EditEnded = [this] { Run([&] { dxTreeSourceFileInfoEdited(); }); };
    grid_->DragEnded = [this](bool overGrid) { Run([&] { dxTreeSourceFileInfoEndDrag(overGrid); }); };
    // Activating a result shows its output file through the desktop, selected where the file
    // manager allows it.
    grid_->ResultActivated = [this](const std::string& output) { Run([&] { env_.Desktop->ShowFile(output); }); };
}

void TFrmMainForm::FirstShow() {
    // The window is shaped from the background picture only once, however often FirstShow runs.
    if (!shaped_) {
        ApplyShape(*this, ArtworkImage("background"));
        shaped_ = true;
    }
}

void TFrmMainForm::FormResize() {
    setMinimumHeight(kMinimumHeight);
    setMinimumWidth(kMinimumWidth);
}

void TFrmMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // FormResize only reasserts the minimum size on each resize.
    Run([&] { FormResize(); });
    // Anchors: the list follows all four edges, the two selectors the right edge.
    const int dw = width() - kClientWidth, dh = height() - kClientHeight;
    // Example: a window 100 px wider and 40 px taller than its design size gives the grid 639 by
    // 167 and the file type box a width of 380.
    grid_->View().setGeometry(kGridLeft, kGridTop, kGridWidth + dw, kGridHeight + dh);
    cbbOutputFiletype->resize(280 + dw, 21);
    cbbProfile->resize(200 + dw, 21);
    rzfrmshpfrmConverter->resize(kClientWidth + dw, kClientHeight + dh);
}

void TFrmMainForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // The held mouse buttons take part in the match along with the key and its modifiers.
    switch (MatchKey(key, modifiers, QApplication::mouseButtons())) {
        case KeyCommand::OpenFile: btnOpenFile->click(); break;
        case KeyCommand::AddFolder:
            // Skipped when no folder service was given, matching the disabled action.
            if (actAddFolder->isEnabled()) actAddFolder->trigger();
            break;
        case KeyCommand::RemoveFile: btnRemoveFile->click(); break;
        case KeyCommand::ClearFile: btnClearFile->click(); break;
        case KeyCommand::Options: btnOptions->click(); break;
        case KeyCommand::Play: btnPlay->click(); break;
        case KeyCommand::Pause: btnPause->click(); break;
        case KeyCommand::Stop: btnStop->click(); break;
        case KeyCommand::Convert: btnConvert->click(); break;
        case KeyCommand::Help: ActSysHelp->trigger(); break;
        // Already inside Run from eventFilter, so the handler is called directly.
        case KeyCommand::SelectOutputFolder: btnSelectOutputFolderClick(); break;
        case KeyCommand::None: break;
    }
}

bool TFrmMainForm::IsKeyPreviewTarget(QObject* receiver) const {
    if (!receiver->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(receiver);
    // Keys bound for other windows, such as dialogs, are not previewed.
    if (widget->window() != this) return false;
    // A key goes first to the focused control and then, unless taken, up to its parents: the
    // window looks at it once, on its way to the focused control.
    QWidget* focused = focusWidget();
    // With no focused control, the key is caught when it reaches the window itself.
    return focused != nullptr ? widget == focused : widget == this;
}

// Application-wide: the key preview, and the window drag by the background picture and the title.
bool TFrmMainForm::eventFilter(QObject* watched, QEvent* event) {
    // Every object in the application passes through here, so each case first checks which object
    // is watched.
    switch (event->type()) {
        case QEvent::KeyPress:
            if (IsKeyPreviewTarget(watched)) {
                const auto* key = static_cast<QKeyEvent*>(event);
                Run([&] { FormKeyDown(key->key(), key->modifiers()); });
            }
            return false;  // the focused control receives the key as well
        case QEvent::MouseButtonPress:
            // A press on the background picture is consumed and starts the drag. A press on the
            // title does nothing until the mouse moves.
            if (watched == rzfrmshpfrmConverter) {
                StartWindowDrag(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (watched == rzfrmshpfrmConverter || watched == lblTitle) {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                // During a manual drag the window follows the cursor and keeps the offset from the
                // press. Pressed at (500, 300) with the window at (400, 250), a move to (600, 320)
                // puts the window at (500, 270).
                if (manualDrag_ && mouse->buttons() != Qt::NoButton) {
                    move(mouse->globalPosition().toPoint() - dragOffset_);
                    return true;
                }
                // The title has no press handler. The first move with a button held records the
                // offset and asks the window system to take over.
                if (watched == lblTitle && mouse->buttons() != Qt::NoButton) {
                    dragOffset_ = mouse->globalPosition().toPoint() - pos();
                    Run([&] { lblTitleMouseMove(); });
                    return true;
                }
            }
            break;
        case QEvent::MouseButtonRelease:
            // A release on any object ends a manual drag.
            manualDrag_ = false;
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmMainForm::StartWindowDrag(const QPoint& globalPos) {
    // Kept for the manual fallback in eventFilter.
    dragOffset_ = globalPos - pos();
    // The window system's own move loop; where it has none, the window follows the mouse.
    manualDrag_ = windowHandle() == nullptr || !windowHandle()->startSystemMove();
}

void TFrmMainForm::lblTitleMouseMove() {
    // Moved only while a button is held: the label does not pick the window up on a mere
    // pass of the mouse.
    manualDrag_ = windowHandle() == nullptr || !windowHandle()->startSystemMove();
}

void TFrmMainForm::tmrClearMemoryTimer() {
    ++clearMemoryCount_;
    app::ClearMemory();
}

void TFrmMainForm::btnSelectOutputFolderClick() {
    // The chooser starts from the current text, builds paths with '/' and is given the home
    // folder. Whatever it returns replaces the box's text.
    outputFolder_->SetText(SelectOutputFolder(outputFolder_->Text(), *env_.FolderBrowser, *env_.Fs, *env_.Boxes,
                                              '/', env_.HomeFolder));
}

void TFrmMainForm::dxTreeSourceFileInfoEndDrag(bool overGrid) {
    // Rows dragged out of the grid go as by the Remove button.
    if (!overGrid) btnRemoveFile->click();
}

void TFrmMainForm::btnRemoveFileClick() {
    // Rows go first. The markers reset only if the list ended empty, then the video stops, and the
    // markers follow whatever row is now selected.
    RemoveSelectedFiles(*grid_, pump_);
    if (grid_->RowCount() == 0) markers_->ResetMarkers();
    preview_.StopVideo();
    markers_->ShowSelectedFile();
}

void TFrmMainForm::btnClearFileClick() {
    ClearFileList(*grid_);  // an error leaves the rows it could not delete; nothing is shown
    preview_.StopVideo();
    markers_->ResetMarkers();
}

void TFrmMainForm::actDxTreeListOnClickExecute() { markers_->ShowSelectedFile(); }

void TFrmMainForm::dxTreeSourceFileInfoKeyDown(int key) {
    // Any key may change the selection, so the markers follow it before the Delete check.
    markers_->ShowSelectedFile();
    if (key != Qt::Key_Delete) return;
    RemoveSelectedFiles(*grid_, pump_);
    preview_.StopVideo();
    if (grid_->RowCount() == 0) markers_->ResetMarkers();
}

void TFrmMainForm::dxTreeSourceFileInfoKeyUp() { markers_->ShowSelectedFile(); }

void TFrmMainForm::CreatePreview(TAppFunc& appFunc) {
    // Builds the preview only once; later calls return at once.
    if (filterGraph_) return;
    filterGraph_ = CreatePreviewGraph(loop_, *DSVideoWindowEx1, env_.PreviewAudioOutput, previewFailure_);
    // The player is built whatever previewFailure_ holds, so a failed graph still leaves Play,
    // Pause and Stop with a player to call.
    player_ = std::make_unique<TPreviewPlayer>(*filterGraph_, *previewView_, appFunc, pump_);
    player_->SetMarkers(markers_.get());
    preview_.SetPlayer(player_.get());
    if (!previewFailure_.empty()) {
        // The program goes on without a preview: the logo stays and says why when pointed at.
        qWarning("Kestrava: the preview is not available: %s", previewFailure_.c_str());
        imgLOGO->setToolTip(ToQt("The preview is not available: " + previewFailure_));
    }
}

void TFrmMainForm::btnPlayClick() {
    // Before CreatePreview there is no player, so Play, Pause, Stop and the preview timer do
    // nothing.
    if (player_) player_->btnPlayClick(*grid_);
}

void TFrmMainForm::btnPauseClick() {
    if (player_) player_->btnPauseClick();
}

void TFrmMainForm::btnStopClick() {
    if (player_) player_->btnStopClick();
}

void TFrmMainForm::dstrckbrMainformTimer() {
    if (player_) player_->dstrckbrMainformTimer();
}

void TFrmMainForm::SetStartTimeAndPlay() { markers_->SetStartTimeAndPlay(); }

void TFrmMainForm::Splitter2Moved() { markers_->Splitter2Moved(); }

void TFrmMainForm::Panel2MouseDown(const MouseState& mouse) { markers_->Panel2MouseDown(mouse); }

void TFrmMainForm::Panel3MouseDown(const MouseState& mouse) { markers_->Panel3MouseDown(mouse); }

// A press on the segment itself moves nothing.
void TFrmMainForm::Panel4MouseDown(const MouseState&) {}

void TFrmMainForm::tmrPaintSPTimer() {
    // Both markers copy their glyphs from imgL and imgR when they paint.
    Splitter1->update();
    Splitter2->update();
}

void TFrmMainForm::dxTreeSourceFileInfoEdited() { markers_->ValidateEditedCells(); }

void TFrmMainForm::dxtrlSourceFileStartTimeChange() {
    // The selected rows give up the focus, which ends the edit; CommitStartCell then checks the
    // cells itself, so the ending is not reported a second time.
    grid_->WithoutEditEnded([&] { markers_->CommitStartCell(); });
}

void TFrmMainForm::AddFiles(const std::vector<std::string>& names) {
    const QString point = QLocale().decimalPoint();
    // Times are read with the locale's decimal mark when it is a single ASCII character, e.g. ','
    // in a German locale. A longer or non-ASCII mark falls back to '.'.
    const char separator = point.size() == 1 && point[0].unicode() < 128 ? point[0].toLatin1() : '.';
    // After each add, the markers show the selected file.
    AddSourceFiles(*grid_, names, probe_, *env_.Fs, *env_.Boxes, [this] { markers_->ShowSelectedFile(); },
                   separator);
}

// Dropped folders are expanded to their files before adding.
void TFrmMainForm::FormDropFiles(const std::vector<std::string>& names) { AddFiles(WithFolderFiles(names)); }

std::vector<std::string> TFrmMainForm::WithFolderFiles(const std::vector<std::string>& names) const {
    // Without a folder service, the names pass through unchanged, folders included.
    if (!env_.FolderFiles) return names;
    std::vector<std::string> files;
    // Order is kept and each folder is replaced in place by its files: ["a.mp4", "/v"], with /v
    // holding b and c, gives [a.mp4, b, c].
    for (const std::string& name : names) {
        if (!env_.Fs->DirectoryExists(name)) {
            files.push_back(name);
            continue;
        }
        const std::vector<std::string> found = env_.FolderFiles(name);
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

void TFrmMainForm::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry URLs are accepted; dropEvent then keeps just the local files.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TFrmMainForm::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TFrmMainForm::dropEvent(QDropEvent* event) {
    std::vector<std::string> names;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Remote URLs are left out without notice, and the drop is still accepted.
        if (url.isLocalFile()) names.push_back(ToStd(url.toLocalFile()));
    }
    event->acceptProposedAction();
    Run([&] { FormDropFiles(names); });
}

void TFrmMainForm::actMinimizeExecute() { showMinimized(); }

void TFrmMainForm::actCloseWindowExecute() { close(); }

void TFrmMainForm::LoadUserSettings() {
    TUserSettings settings(env_.AppPath, *env_.Fs);
    settings.LoadUserSettings(*showOutputDirectory_, *shutdown_, *outputFolder_);
    // Column widths, hidden columns and the row count come from the window settings, stored apart
    // from the user settings.
    const TWindowChoices choices = TWindowSettings(env_.AppPath, *env_.Fs).Load();
    grid_->ApplyColumnLayout(choices.ColumnWidths, choices.HiddenColumns);
    // SetRowsAtOnce is optional and is set from outside.
    if (SetRowsAtOnce) SetRowsAtOnce(choices.RowsAtOnce);
    if (ifOutputExists_ == nullptr) return;
    // The options dialog's own choice, beside the main window's.
    const std::vector<std::string> words = IfOutputExistsIds();
    // A stored word that is unknown or missing selects the first choice, index 0.
    const auto stored = std::find(words.begin(), words.end(), settings.ReadIfOutputExists());
    ifOutputExists_->SetItemIndex(stored == words.end() ? 0 : static_cast<int>(stored - words.begin()));
}

void TFrmMainForm::SaveUserSettings() {
    TUserSettings settings(env_.AppPath, *env_.Fs);
    settings.SaveUserSettings(*showOutputDirectory_, *shutdown_, *outputFolder_);
    TWindowChoices choices;
    // Without a RowsAtOnce getter, 1 is saved.
    choices.RowsAtOnce = RowsAtOnce ? RowsAtOnce() : 1;
    choices.ColumnWidths = grid_->ColumnWidths();
    choices.HiddenColumns = grid_->HiddenColumns();
    TWindowSettings(env_.AppPath, *env_.Fs).Save(choices);
    if (ifOutputExists_ == nullptr) return;
    // The selected index maps to a choice and then to that choice's word in IfOutputExistsIds, the
    // same list LoadUserSettings searches.
    const TIfOutputExists choice = IfOutputExistsAt(ifOutputExists_->ItemIndex());
    settings.SaveIfOutputExists(IfOutputExistsIds()[static_cast<std::size_t>(IfOutputExistsIndex(choice))]);
}

void TFrmMainForm::closeEvent(QCloseEvent* event) {
    // FormClose: the preview graph deactivated and cleared, settings saved, then the process
    // ends at once. When the save fails the error is reported and the window stays open (its
    // preview stopped); every further close tries again.
    Run([&] {
        // Stopping deactivates and clears the graph and brings the player back to Idle with it.
        if (player_) player_->StopVideo();
        // Checked separately, so the graph is also stopped and cleared when there is no player.
        if (filterGraph_ && filterGraph_->Active()) {
            filterGraph_->SetActive(false);
            filterGraph_->ClearFilters();
        }
    });
    // The stop ran under its own Run, so a failure there does not prevent the save.
    const bool saved = Guarded(*env_.Boxes, [&] { SaveUserSettings(); });
    if (!saved) {
        event->ignore();
        return;
    }
    event->accept();
    // Ends the process at once with status 0.
    env_.Exit->EndProcess(0);
}
