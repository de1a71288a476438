// Kestrava: the program entry. No command-line argument or environment variable is read.
#include <QApplication>

#include "app/Application.h"
#include "app/DbusDesktopNotifier.h"
#include "app/Desktop.h"
#include "app/LogindSleepInhibitor.h"
#include "app/PowerOff.h"
#include "app/Program.h"
#include "app/ProgramEnvironment.h"
#include "platform/FolderMediaFiles.h"
#include "platform/ProgramFolder.h"
#include "app/QtDialogs.h"
#include "app/QtMessageBoxes.h"

int main() {
    // QApplication keeps references to argc and argv, so both stay in main's frame, which outlasts
    // the application. The program name is the only argument, and argv ends with a null pointer as
    // C expects.
    int argc = 1;
    char name[] = "kestrava";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    SetUpApplication(application);

    QtMessageBoxes boxes;
    QtDesktop desktop;
    QtFolderBrowser folderBrowser;
    QtNamePrompt namePrompt;
    ImmediateExit exit;
    QtOpenFileDialog openDialog;
    LogindPowerOff power;
    LogindSleepInhibitor inhibitor;
    DbusDesktopNotifier notifier;
    // The environment holds pointers to the services above, so they must stay in main's scope for
    // as long as the program can use them.
    TProgramEnvironment environment;
    environment.AppPath = ProgramFolder();
    environment.HomeFolder = HomeFolder();
    environment.Boxes = &boxes;
    environment.Desktop = &desktop;
    environment.FolderBrowser = &folderBrowser;
    environment.FolderFiles = FolderMediaFiles;
    environment.NamePrompt = &namePrompt;
    environment.Exit = &exit;
    environment.OpenDialog = &openDialog;
    environment.Power = &power;
    environment.Inhibitor = &inhibitor;
    environment.Notifier = &notifier;

    // The windows and objects live until the process ends.
    static TProgram* program = new TProgram(environment);
    // A refused start ends the process with status 0 before the event loop runs.
    if (!program->Start()) return 0;
    return QApplication::exec();
}
