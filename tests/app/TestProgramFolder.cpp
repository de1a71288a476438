/*
 * Builds a throwaway program folder out of the build's test program folder, and a TProgram over it
 * that is wired to the recording and scripted fakes with short timings. TestProgramFolder copies
 * the files into a TempFolder and then changes them in place: Config files, librec.so and extra
 * encoders. TestProgram takes the folder's AppPath and hands the program pointers to its own fake
 * members. InstallEncoders builds each encoder name from the process id and a counter shared by
 * the whole process, so repeated calls never collide.
 */
#include "TestProgramFolder.h"

#include <QComboBox>
#include <atomic>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

TestProgramFolder::TestProgramFolder() {
    // Config is made first because copy_file creates no parent folders, and WriteConfig writes
    // into Config.
    fs::create_directories(folder_.Path() / "Config");
    for (const char* name : {"librec.so", "libuse.so", "Help.html"})
        fs::copy_file(fs::path(KESTRAVA_TEST_PROGRAM_DIR) / name, folder_.Path() / name);
}

// remove_all takes a file or a whole folder; a name that does not exist removes nothing and
// returns 0 rather than throwing.
void TestProgramFolder::Remove(const std::string& name) const { fs::remove_all(folder_.Path() / name); }

void TestProgramFolder::ReplaceRecLibrary(const std::string& source) const {
    // The constructor has already copied librec.so here, so without overwrite_existing copy_file
    // would throw.
    fs::copy_file(source, folder_.Path() / "librec.so", fs::copy_options::overwrite_existing);
}

void TestProgramFolder::WriteConfig(const std::string& name, const std::string& bytes) const {
    TempFolder::Write((folder_.Path() / "Config" / name).string(), bytes);
}

std::string TestProgramFolder::ReadConfig(const std::string& name) const {
    return TempFolder::Read((folder_.Path() / "Config" / name).string());
}

TPathNaming TestProgramFolder::InstallEncoders() const {
    // fetch_add returns the value before the increment. In process 4242 the first call gives the
    // tag "4242-0" and the second gives "4242-1".
    static std::atomic<int> counter{0};
    const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    TPathNaming naming = NativeNaming();
    naming.FavcName = "kestrava-favc-" + tag;
    naming.RavcName = "kestrava-ravc-" + tag;
    // Without overwrite options copy_file throws if the name already exists; the unique tag keeps
    // that from happening.
    fs::copy_file(fs::path(KESTRAVA_TEST_PROGRAM_DIR) / "favc", folder_.Path() / naming.FavcName);
    fs::copy_file(fs::path(KESTRAVA_TEST_PROGRAM_DIR) / "ravc", folder_.Path() / naming.RavcName);
    return naming;
}

TestProgram::TestProgram(const TestProgramFolder& folder, std::string home, TPathNaming naming,
                         std::function<std::vector<std::string>(const std::string&)> folderFiles) {
    TProgramEnvironment env;
    env.FolderFiles = std::move(folderFiles);
    env.AppPath = folder.AppPath();
    // An empty home becomes AppPath() with "home/" added directly, so it stays inside the test
    // folder.
    env.HomeFolder = home.empty() ? folder.AppPath() + "home/" : std::move(home);
    // These are pointers to this struct's members. Because program is declared last, it is
    // destroyed before the fakes it points to.
    env.Boxes = &boxes;
    env.Desktop = &desktop;
    env.FolderBrowser = &browser;
    env.NamePrompt = &prompt;
    env.Exit = &exit;
    env.OpenDialog = &openDialog;
    env.Power = &power;
    env.Inhibitor = &inhibitor;
    env.Notifier = &notifier;
    env.Naming = std::move(naming);
    env.Splash = TSplashTimings{1, 5};
    // The batch's steps in the program's order, with waits of milliseconds instead of seconds.
    env.Batch = TBatchTimings{50, 100, 20};
    env.Runner = AdvanceSystemTiming{std::chrono::milliseconds(50), std::chrono::milliseconds(10)};
    env.CountdownTick = 5;
    env.PreviewAudioOutput = "null";  // no sound device is needed or touched
    program = std::make_unique<TProgram>(env);
}

TestProgram::~TestProgram() = default;

// setCurrentIndex alone does not emit activated, because Qt emits that only for user interaction.
// The signal is emitted by hand so that slots connected to activated run.
void UserPicks(QComboBox& box, int index) {
    box.setCurrentIndex(index);
    emit box.activated(index);
}
