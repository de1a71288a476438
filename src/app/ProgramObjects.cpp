/*
 * Builds the program's long-lived objects from the environment, the four windows and the event
 * loop, then wires them together. The member initializers run in declaration order, so each object
 * is built only from objects already made: the file and profile helpers feed the custom
 * processing, which then feeds the option logic, the time-left estimate, the one-row batch and the
 * rows scheduler. The body then gives both batches their row results, the shared shutdown
 * countdown and the optional keep-awake and done-notice observers, and routes the rows window's
 * Stop and close request through the handler guard.
 */
#include "app/ProgramObjects.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "app/FrmConverting.h"
#include "app/FrmInitFileForm.h"
#include "app/FrmMainForm.h"
#include "app/FrmOption.h"
#include "app/HandlerGuard.h"
#include "app/QtEventLoop.h"

namespace {

// Gathers what the custom processing reads, in the order TSelectors takes it: the output file type
// and the profile from the main window, then the nine quality settings of the options dialog.
TSelectors SelectorsOf(TFrmMainForm& main, TfrmOption& options) {
    return TSelectors{main.OutputFiletypeSelector(), main.ProfileSelector(), options.VideoSize(),
                      options.VideoBitrate(),        options.Framerate(),     options.Aspectratio(),
                      options.AudioBitrate(),        options.AudioSample(),   options.AudioVolumeGain(),
                      options.AudioChannels(),       options.CustomProfile()};
}

}  // namespace

// Both runners get an aliasing shared_ptr with an empty owner, so it points at the loop but owns
// nothing, and dropping its last copy never deletes the loop. The rows runner's hand-off pause is
// capped at 100 ms: a 500 ms pause becomes 100 ms, and a 50 ms pause stays 50 ms. env.Boxes,
// Desktop, Exit, NamePrompt and Fs are dereferenced here, so they must not be null; Power,
// Inhibitor and Notifier may be.
TProgramObjects::TProgramObjects(const TProgramEnvironment& env, TProgramWindows windows, QtEventLoop& loop,
                                 const TRecSoftInfo& info)
    : appFunc(env.AppPath, *env.Fs),
      commonLib(env.AppPath, env.Naming, *env.Fs, appFunc),
      profileFiles(env.AppPath, *env.Fs, '/'),
      customProc(SelectorsOf(windows.main, windows.options), profileFiles, commonLib,
                 windows.main.dxTreeSourceFileInfo(), windows.main.OutputFolderText()),
      optionLogic(customProc, *env.Boxes),
      convertingProgress(windows.converting.View()),
      encoders(std::shared_ptr<IPoster>(std::shared_ptr<void>(), &loop), loop, env.AppPath, env.Naming, appFunc,
               env.Runner),
      batchWindows(windows.main, windows.converting),
      afterJob(*env.Desktop, env.Power, *env.Exit),
      timeLeft(customProc, convertingProgress, clock, windows.converting.TimeLeftView(), env.Batch),
      countdownWindow(&windows.main),
      countdown(loop, countdownWindow, afterJob, env.CountdownTick),
      links(*env.Desktop, info),
      batch(TBatchContext{customProc, convertingProgress, windows.converting.FileBar(), encoders.runner, encoders.sys,
                          encoders.stopper, loop, *env.Boxes, batchWindows, afterJob,
                          windows.main.ShowOutputDirectoryBox(), windows.main.ShutdownBox()},
            env.Batch),
      rowEncoders(std::shared_ptr<IPoster>(std::shared_ptr<void>(), &loop), loop, env.AppPath, env.Naming, appFunc,
                  AdvanceSystemTiming{std::min(env.Runner.HandOffPause, std::chrono::milliseconds(100)),
                                      env.Runner.IdlePause}),
      rowsWindow(&windows.main),
      rowsWindows(windows.main, rowsWindow),
      rowsBatch(TRowsBatchContext{customProc, rowEncoders.runner, rowEncoders.stopper, [this] { rowEncoders.KillAllNow(); },
                                  loop, clock, *env.Fs, &outputExaminer, *env.Boxes, rowsWindows, rowsWindow,
                                  afterJob, windows.main.ShowOutputDirectoryBox(), windows.main.ShutdownBox()}),
      mainWindow(windows.main, windows.options, windows.busy, customProc, batch, rowsBatch, appFunc, links, env),
      optionsDialog(windows.options, optionLogic, *env.NamePrompt, *env.Boxes),
      progressDialog(windows.converting, convertingProgress, timeLeft, batch, *env.Boxes) {
    // "If the output exists:" of the options dialog: read by the rows, kept with the window's settings.
    customProc.SetIfOutputExistsSelector(&windows.options.IfOutputExists());
    windows.main.SetIfOutputExistsSelector(&windows.options.IfOutputExists());
    // These optionals stay empty without the service, and every observer registration below tests
    // them first.
    if (env.Inhibitor) keepAwake.emplace(*env.Inhibitor);
    if (env.Notifier) doneNotice.emplace(*env.Notifier);
    // The examiner comes with the work thread that runs its checks away from the GUI thread; both
    // are members built before the batch.
    batch.SetOutputExaminer(&outputExaminer, &checkThread);
    // The time-left estimate observes the one-row batch only; the rows scheduler is given none.
    batch.AddObserver(timeLeft);
    if (keepAwake) batch.AddObserver(*keepAwake);
    if (doneNotice) batch.AddObserver(*doneNotice);
    // Both batches share one countdown and one grid, so a shutdown after either runs through the
    // same countdown window.
    batch.SetShutdownCountdown(&countdown);
    batch.SetRowResults(&windows.main.dxTreeSourceFileInfo());
    rowsBatch.SetRowResults(&windows.main.dxTreeSourceFileInfo());
    rowsBatch.SetShutdownCountdown(&countdown);
    if (keepAwake) rowsBatch.AddObserver(*keepAwake);
    if (doneNotice) rowsBatch.AddObserver(*doneNotice);
    IMessageBoxes& boxes = *env.Boxes;
    // boxes refers to the message-box object itself, not to env, so the lambdas stay usable after
    // this constructor returns while that object lives.
    rowsWindow.StopClicked = [this, &boxes] { Guarded(boxes, [&] { rowsBatch.btnStopClick(); }); };
    // close starts false and is returned as it stands once Guarded returns, so the window closes
    // only when FormCloseQuery ran to its end and answered true.
    rowsWindow.CloseQuery = [this, &boxes] {
        bool close = false;
        Guarded(boxes, [&] { close = rowsBatch.FormCloseQuery(); });
        return close;
    };
}
