#pragma once

#include <QObject>
#include <string>

#include "app/ProgramEnvironment.h"

class TAppFunc;
class TBatchConversion;
class TCustomProc;
class TFrmInitFileForm;
class TFrmMainForm;
class TProductLinks;
class TRowsBatch;
class TfrmOption;

// The main window's handlers that reach beyond its own controls: the first-show steps after the
// splash, the two selectors' changes, Options, Add Files (read behind the busy window), Convert
// and the four links. Made at start-up with the objects they reach; connected to the window for
// as long as they live; each runs inside the handler guard.
class TMainWindowHandlers : public QObject {
public:
    TMainWindowHandlers(TFrmMainForm& window, TfrmOption& options, TFrmInitFileForm& busy, TCustomProc& proc,
                        TBatchConversion& batch, TRowsBatch& rowsBatch, TAppFunc& appFunc, TProductLinks& links,
                        const TProgramEnvironment& env);

    // The window's reach into the options dialog goes with the handlers.
    ~TMainWindowHandlers() override;

    // The first show's steps once the splash has closed: the preview, every selector filled and
    // the user settings loaded, the window open to dropped files, the quality preset applied.
    void FormShow();
    void cbbOutputFiletypeChange();
    void cbbProfileChange();
    void btnOptionsClick();
    void btnOpenFileClick();
    // "Add Folder...": a folder chosen, its accepted files and its sub-folders' added behind the
    // busy window, as the batch command's --recursive finds them.
    void actAddFolderExecute();
    void btnConvertClick();
    void ActSysHomePageExecute();
    void ActSysEmailExecute();
    void ActSysAboutExecute();
    void ActSysHelpExecute();
    // InitDir from the open dialog's current file name.
    void SaveInitDir();

private:
    template <class Handler>
    void Run(Handler&& handler);

    TFrmMainForm& window_;
    TfrmOption& options_;
    TFrmInitFileForm& busy_;
    TCustomProc& proc_;
    TBatchConversion& batch_;
    TRowsBatch& rowsBatch_;
    TAppFunc& appFunc_;
    TProductLinks& links_;
    const TProgramEnvironment& env_;
    // The open dialog's current file name: the first name of its last accepted choice.
    std::string dialogFileName_;
};
