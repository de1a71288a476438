#pragma once

#include <functional>
#include <string>
#include <vector>

#include <string>

#include "app/Desktop.h"
#include "app/OpenFileDialog.h"
#include "app/PowerOff.h"
#include "conversion/BatchTimings.h"
#include "platform/DiskFlush.h"
#include "platform/TAdvanceSystem.h"
#include "conversion/DesktopNotifier.h"
#include "conversion/SleepInhibitor.h"
#include "profiles/QualityProfiles.h"
#include "storage/FileSystem.h"
#include "storage/MessageBoxes.h"
#include "storage/OutputFolderChooser.h"
#include "storage/PathNaming.h"

// Ends the process with an exit code, at once, without closing anything one by one.
class IProcessExit {
public:
    virtual ~IProcessExit() = default;
    virtual void EndProcess(int exitCode) = 0;
};

// The real one: standard streams flushed, then _Exit.
class ImmediateExit : public IProcessExit {
public:
    void EndProcess(int exitCode) override;
};

// The splash's two timers, in milliseconds.
struct TSplashTimings {
    int InitDelay = 250;  // Timer1: runs InitProgram once
    int Tick = 1000;      // Timer2: the splash closes after two ticks at the earliest
};

// Everything the program takes from outside itself. The real entry fills it from the
// executable's folder, the password database and the desktop; tests inject a temporary program
// folder and recording fakes.
struct TProgramEnvironment {
    std::string AppPath;     // the program folder, with its trailing "/"
    std::string HomeFolder;  // the user's home folder, with its trailing "/"
    IMessageBoxes* Boxes = nullptr;
    IDesktop* Desktop = nullptr;
    IFolderBrowser* FolderBrowser = nullptr;
    INamePrompt* NamePrompt = nullptr;
    IProcessExit* Exit = nullptr;
    IOpenFileDialog* OpenDialog = nullptr;  // dlgOpenSourceFile
    IPowerOff* Power = nullptr;             // none: "shut down when done" only ends the program
    ISleepInhibitor* Inhibitor = nullptr;   // none: batches run without a sleep lock
    IDesktopNotifier* Notifier = nullptr;   // none: no word when a batch is done
    // The encoders' file names in the program folder; tests give them names of their own so
    // that stopping a batch never reaches another program's encoder.
    TPathNaming Naming = NativeNaming();
    IFileSystem* Fs = &DurableFileSystem();
    TSplashTimings Splash;
    // The batch's waits and how often the encoder's output is handed over.
    TBatchTimings Batch;
    AdvanceSystemTiming Runner;
    // One second of the power-off countdown, in milliseconds; tests make it short.
    int CountdownTick = 1000;
    // The accepted files of a folder and its sub-folders, in the folder walk's order, as the batch
    // command's --recursive finds them. None: "Add Folder..." is not offered and a folder dropped
    // on the window goes to the add as a name, as a file would.
    std::function<std::vector<std::string>(const std::string& folder)> FolderFiles;
    // The preview's sound output (libmpv's "ao"); empty: the desktop's default. Tests use "null".
    std::string PreviewAudioOutput;
};
