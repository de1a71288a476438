#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/ProgramEnvironment.h"
#include "storage/ProductInfo.h"

class QObject;
class QWidget;
class QtEventLoop;
class TFrmInitFileForm;
class TFrmMainForm;
class TfrmConverting;
class TfrmOption;
struct TProgramObjects;

// The program: the four windows, created in order when the program starts, and the long-lived
// objects that start-up makes while the splash is up (TProgramObjects), each window handed what
// it uses. The real entry makes one; tests make one per case over a temporary program folder.
class TProgram {
public:
    explicit TProgram(TProgramEnvironment environment);
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // The main window's first show (its shape, then FormShow: the splash with the start-up
    // sequence, then the first-show steps), then the window itself, centred on the desktop.
    // False when start-up told the program to end: the message loop must then not run.
    bool Start();
    bool TerminateRequested() const { return terminateRequested_; }

    TFrmMainForm& FrmMainForm() { return *frmMainForm_; }
    TfrmConverting& frmConverting() { return *frmConverting_; }
    TfrmOption& frmOption() { return *frmOption_; }
    TFrmInitFileForm& FrmInitFileForm() { return *frmInitFileForm_; }
    // The object names of the windows in the order they were created.
    const std::vector<std::string>& CreatedWindows() const { return createdWindows_; }
    // Start-up's objects; null until the start-up sequence has made them.
    TProgramObjects* Objects() { return objects_.get(); }
    const TRecSoftInfo& RecSoftInfo() const { return recSoftInfo_; }
    const TProgramEnvironment& Env() const { return env_; }

private:
    // The main window's FormShow: the required files, the splash (InitProgram), then the steps
    // over the objects it made.
    void FormShow();
    void ShowSplash(QWidget* owner);
    // The start-up sequence: the objects, the product information, the window title.
    void InitProgram();
    void CheckRequiredFiles();
    void ReadSoftInfo();
    // The application is to end as soon as its message loop runs.
    void Terminate() { terminateRequested_ = true; }

    TProgramEnvironment env_;
    // The owner of the loop's pending tasks: destroying it drops them.
    std::unique_ptr<QObject> loopContext_;
    // Timers and posted tasks on the GUI thread, run inside the handler guard.
    std::unique_ptr<QtEventLoop> eventLoop_;
    std::unique_ptr<TFrmMainForm> frmMainForm_;
    std::unique_ptr<TfrmConverting> frmConverting_;
    std::unique_ptr<TfrmOption> frmOption_;
    std::unique_ptr<TFrmInitFileForm> frmInitFileForm_;
    std::vector<std::string> createdWindows_;
    TRecSoftInfo recSoftInfo_;
    std::unique_ptr<TProgramObjects> objects_;
    bool terminateRequested_ = false;
};
