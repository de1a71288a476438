/*
 * Wires the main window's buttons, menu actions and selectors to handlers that reach the options
 * dialog, the busy file-adding window, the conversion objects and the links. Every connected
 * handler runs through Run, that is, inside Guarded with the environment's message boxes. The
 * window is also lent two callbacks that read and set the options dialog's rows-at-once value; the
 * destructor withdraws them. Add Files and Add Folder both fill the busy window's list and rebind
 * its AddFiles and SaveInitDir callbacks before ShowModal.
 */
#include "app/MainWindowHandlers.h"

#include <QAction>
#include <QComboBox>
#include <optional>

#include "app/BitmapButton.h"
#include "app/FrmInitFileForm.h"
#include "app/FrmMainForm.h"
#include "app/FrmOption.h"
#include "app/HandlerGuard.h"
#include "app/ProductLinks.h"
#include "conversion/BatchConversion.h"
#include "conversion/CustomProc.h"
#include "conversion/RowsBatch.h"
#include "media/AddSourceFiles.h"
#include "media/SourceTypes.h"
#include "storage/UserSettings.h"

namespace {

constexpr const char* kAddFolderTitle = "Please select a folder to add:";

}  // namespace

TMainWindowHandlers::TMainWindowHandlers(TFrmMainForm& window, TfrmOption& options, TFrmInitFileForm& busy,
                                         TCustomProc& proc, TBatchConversion& batch, TRowsBatch& rowsBatch,
                                         TAppFunc& appFunc,
                                         TProductLinks& links, const TProgramEnvironment& env)
    : window_(window),
      options_(options),
      busy_(busy),
      proc_(proc),
      batch_(batch),
      rowsBatch_(rowsBatch),
      appFunc_(appFunc),
      links_(links),
      env_(env) {
    // Connects a signal to a member handler through Run. This object is the context, so the
    // connections end when the handlers are destroyed.
    const auto on = [this](auto* sender, auto signal, void (TMainWindowHandlers::*handler)()) {
        connect(sender, signal, this, [this, handler] { Run([&] { (this->*handler)(); }); });
    };
    // The user's picks only: a selection set by the program emits no activated().
    on(window_.cbbOutputFiletype, &QComboBox::activated, &TMainWindowHandlers::cbbOutputFiletypeChange);
    on(window_.cbbProfile, &QComboBox::activated, &TMainWindowHandlers::cbbProfileChange);
    on(window_.btnOptions, &QAbstractButton::clicked, &TMainWindowHandlers::btnOptionsClick);
    on(window_.btnOpenFile, &QAbstractButton::clicked, &TMainWindowHandlers::btnOpenFileClick);
    on(window_.btnConvert, &QAbstractButton::clicked, &TMainWindowHandlers::btnConvertClick);
    on(window_.actAddFiles, &QAction::triggered, &TMainWindowHandlers::btnOpenFileClick);
    on(window_.actAddFolder, &QAction::triggered, &TMainWindowHandlers::actAddFolderExecute);
    on(window_.btnHomePage, &QAbstractButton::clicked, &TMainWindowHandlers::ActSysHomePageExecute);
    on(window_.btnEMail, &QAbstractButton::clicked, &TMainWindowHandlers::ActSysEmailExecute);
    on(window_.btnAbout, &QAbstractButton::clicked, &TMainWindowHandlers::ActSysAboutExecute);
    on(window_.ActSysHelp, &QAction::triggered, &TMainWindowHandlers::ActSysHelpExecute);
    // These lambdas capture this, which is why the destructor sets them to null.
    window_.RowsAtOnce = [this] { return options_.RowsAtOnce(); };
    window_.SetRowsAtOnce = [this](int rows) { options_.SetRowsAtOnce(rows); };
}

TMainWindowHandlers::~TMainWindowHandlers() {
    window_.RowsAtOnce = nullptr;
    window_.SetRowsAtOnce = nullptr;
}

template <class Handler>
void TMainWindowHandlers::Run(Handler&& handler) {
    // Runs the handler inside the handler guard, over the environment's message boxes.
    Guarded(*env_.Boxes, std::forward<Handler>(handler));
}

void TMainWindowHandlers::FormShow() {
    window_.CreatePreview(appFunc_);
    // LoadUserSettings is not called here; it is handed to FillAllSelectors as its callback.
    proc_.FillAllSelectors([this] { window_.LoadUserSettings(); });
    window_.setAcceptDrops(true);
    proc_.ApplyQualityProfile();
}

void TMainWindowHandlers::cbbOutputFiletypeChange() { proc_.ApplyQualityProfile(); }

void TMainWindowHandlers::cbbProfileChange() { proc_.ApplyQualityProfile(); }

void TMainWindowHandlers::btnOptionsClick() {
    options_.show();  // not modal; the first showing from hidden runs its FormShow
    options_.raise();
    options_.activateWindow();
}

void TMainWindowHandlers::btnOpenFileClick() {
    // The folder the dialog opens in is read from the program folder's user settings, with the
    // home folder given to the read.
    const std::string initDir = TUserSettings(env_.AppPath, *env_.Fs).ReadInitDir(env_.HomeFolder);
    QtOpenFileDialog systemDialog;
    // A dialog supplied by the environment is used when present; otherwise Qt's dialog is used.
    IOpenFileDialog& dialog = env_.OpenDialog != nullptr ? *env_.OpenDialog : systemDialog;
    const std::vector<std::string> chosen = dialog.Execute(&window_, SourceFileFilter(), initDir);
    // Only the first name is kept; on cancel the previous name stays, so SaveInitDir writes the
    // earlier choice again.
    if (!chosen.empty()) dialogFileName_ = chosen.front();

    // Duplicate names are removed; a cancelled choice still reaches the busy window as an empty
    // list.
    busy_.SetFileList(RemoveDuplicateNames(chosen));
    // Rebound on every Add Files, because Add Folder leaves a no-op SaveInitDir behind.
    busy_.AddFiles = [this](const std::vector<std::string>& names) { Run([&] { window_.AddFiles(names); }); };
    busy_.SaveInitDir = [this] { Run([&] { SaveInitDir(); }); };
    busy_.ShowModal();
    // Saved again once the modal busy window returns, whether or not it called SaveInitDir itself.
    SaveInitDir();
}

void TMainWindowHandlers::actAddFolderExecute() {
    // Returns without a word when the environment gives no folder lister or no browser.
    if (!env_.FolderFiles || env_.FolderBrowser == nullptr) return;
    const std::string initDir = TUserSettings(env_.AppPath, *env_.Fs).ReadInitDir(env_.HomeFolder);
    const std::optional<std::string> folder = env_.FolderBrowser->BrowseForFolder(kAddFolderTitle, initDir);
    // A cancelled browse or an empty folder name adds nothing.
    if (!folder || folder->empty()) return;
    busy_.SetFileList(env_.FolderFiles(*folder));
    busy_.AddFiles = [this](const std::vector<std::string>& names) { Run([&] { window_.AddFiles(names); }); };
    // A no-op, so adding a folder leaves the saved InitDir as it was.
    busy_.SaveInitDir = [] {};
    busy_.ShowModal();
}

// Before any accepted choice, dialogFileName_ is empty, and that empty name is what gets saved.
void TMainWindowHandlers::SaveInitDir() { TUserSettings(env_.AppPath, *env_.Fs).SaveInitDir(dialogFileName_); }

// Nothing while a batch runs, or while the rows of a stopped batch are still ending. With "Rows
// at once:" above 1 the rows go through the rows' scheduler; at 1 they go one after another.
void TMainWindowHandlers::btnConvertClick() {
    if (batch_.Running() || rowsBatch_.Running()) return;
    // Read at click time: a value applied in Options counts for the next batch.
    const int rows = options_.RowsAtOnce();
    if (rows > 1) {
        rowsBatch_.Convert(rows);
    } else {
        batch_.btnConvertClick();
    }
}

// Each of the four links forwards to TProductLinks, with nothing added.
void TMainWindowHandlers::ActSysHomePageExecute() { links_.OpenHomePage(); }
void TMainWindowHandlers::ActSysEmailExecute() { links_.SendEMail(); }
void TMainWindowHandlers::ActSysAboutExecute() { links_.ShowAbout(); }
void TMainWindowHandlers::ActSysHelpExecute() { links_.OpenHelp(); }
