#pragma once

#include <optional>

#include "app/AfterJob.h"
#include "app/BatchWindows.h"
#include "app/FrmRowsConverting.h"
#include "app/FrmShutdownCountdown.h"
#include "app/MainWindowHandlers.h"
#include "app/OptionsDialogHandlers.h"
#include "app/ProductLinks.h"
#include "app/ProgramEnvironment.h"
#include "app/ProgressDialogHandlers.h"
#include "conversion/BatchConversion.h"
#include "conversion/BatchTimeLeft.h"
#include "conversion/CommonLib.h"
#include "conversion/ConvertingProgress.h"
#include "conversion/CustomProc.h"
#include "conversion/DoneNotice.h"
#include "conversion/KeepAwake.h"
#include "conversion/RowsBatch.h"
#include "conversion/ShutdownCountdown.h"
#include "conversion/SteadyClock.h"
#include "platform/AvMediaExaminer.h"
#include "platform/EncoderPlatform.h"
#include "platform/WorkThread.h"
#include "profiles/OptionsDialogLogic.h"
#include "profiles/ProfileFiles.h"
#include "storage/AppFunc.h"
#include "storage/ProductInfo.h"

class QtEventLoop;
class TFrmInitFileForm;
class TFrmMainForm;
class TfrmConverting;
class TfrmOption;

// The four windows, as the objects of start-up reach them.
struct TProgramWindows {
    TFrmMainForm& main;
    TfrmConverting& converting;
    TfrmOption& options;
    TFrmInitFileForm& busy;
};

// The long-lived objects that start-up makes while the splash is up, once, in the order of their
// dependencies over the windows' controls, and the windows' handlers that reach them. Each holds
// what it uses by reference, so none of them can be missing once this exists.
//
// The batch comes after everything it reports to, and the handlers after the batch: destroyed
// in the reverse order, the handlers let go of the windows first, and a run in progress is
// waited for before anything it reports to goes.
struct TProgramObjects {
    // info: the product information that start-up reads after this is made (the links read it).
    TProgramObjects(const TProgramEnvironment& env, TProgramWindows windows, QtEventLoop& loop,
                    const TRecSoftInfo& info);
    TProgramObjects(const TProgramObjects&) = delete;
    TProgramObjects& operator=(const TProgramObjects&) = delete;

    // CreateFuncObjects' TAppFunc first: the log object before the job object, both before the
    // driver.
    TAppFunc appFunc;
    TCommonLib commonLib;
    TProfileFiles profileFiles;
    TCustomProc customProc;
    TOptionsDialogLogic optionLogic;
    TConvertingProgress convertingProgress;
    // The runner shares the loop, which outlives every run; the batch waits for and stops only the
    // encoders this runner started.
    TEncoderPlatform encoders;
    TBatchWindows batchWindows;
    TAfterJob afterJob;
    AvMediaExaminer outputExaminer;
    // Examines outputs away from the GUI thread; ended before the examiner it calls.
    WorkThread checkThread;
    SystemSteadyClock clock;
    TBatchTimeLeft timeLeft;
    std::optional<TKeepAwake> keepAwake;    // with a sleep inhibitor only
    std::optional<TDoneNotice> doneNotice;  // with a desktop notifier only
    TfrmShutdownCountdown countdownWindow;
    TShutdownCountdown countdown;
    TProductLinks links;
    TBatchConversion batch;
    // More than one row at once: the rows' scheduler, with its own progress window, over a runner
    // that hands on each piece of output after a short pause, as the batch command's does, so
    // that a row's end is seen soon after its encoder's (the one-row runner's half second would
    // hold every slot that long).
    TEncoderPlatform rowEncoders;
    TfrmRowsConverting rowsWindow;
    TBatchWindows rowsWindows;
    TRowsBatch rowsBatch;

    TMainWindowHandlers mainWindow;
    TOptionsDialogHandlers optionsDialog;
    TProgressDialogHandlers progressDialog;
};
