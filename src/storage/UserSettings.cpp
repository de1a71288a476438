/*
 * Moves the user's options between the window's check boxes and text box and the USRInfo section
 * of Config/UserSettings.ini under the application path. Every method opens a fresh TIniFile32, so
 * each read sees the file as it is on disk and nothing is cached between calls.
 */
#include "storage/UserSettings.h"

#include <utility>

#include "storage/IniFile32.h"

namespace {

constexpr const char* kSection = "USRInfo";

const char* Flag(const ICheckBox& box) { return box.Checked() ? "1" : "0"; }

}  // namespace

TUserSettings::TUserSettings(std::string appPath, IFileSystem& fs)
    : AppPath_(std::move(appPath)), FileName_(AppPath_ + "Config/UserSettings.ini"), Fs_(&fs) {}

void TUserSettings::LoadUserSettings(ICheckBox& chkShowOutputDirectory, ICheckBox& chkShutdown,
                                     ITextBox& edtOutputFolder) const {
    const TIniFile32 ini(FileName_, *Fs_);
    // Only the exact value "1" counts as checked; anything else, or a missing key, unchecks the
    // box.
    chkShowOutputDirectory.SetChecked(ini.ReadString(kSection, "SHWDDir", "0") == "1");
    chkShutdown.SetChecked(ini.ReadString(kSection, "SHUTDOWN", "0") == "1");
    // The box's current text serves as the default when no folder is stored.
    edtOutputFolder.SetText(ReadOutputFolder(edtOutputFolder.Text()));
}

std::string TUserSettings::ReadOutputFolder(const std::string& defaultFolder) const {
    std::string outDir = TIniFile32(FileName_, *Fs_).ReadString(kSection, "OutDir", defaultFolder);
    // A stored "Output/" with AppPath_ "/opt/app/" gives "/opt/app/Output/". A relative default is
    // prefixed the same way.
    if (!outDir.empty() && outDir.front() != '/') outDir = AppPath_ + outDir;
    return outDir;
}

void TUserSettings::SaveUserSettings(const ICheckBox& chkShowOutputDirectory,
                                     const ICheckBox& chkShutdown,
                                     const ITextBox& edtOutputFolder) {
    TIniFile32 ini(FileName_, *Fs_);
    // Each WriteString saves the whole file, so a FileError here leaves the keys after it
    // unwritten on disk.
    ini.WriteString(kSection, "SHWDDir", Flag(chkShowOutputDirectory));
    ini.WriteString(kSection, "SHUTDOWN", Flag(chkShutdown));
    // A folder whose name holds a line break cannot be stored: the box keeps it for this run,
    // and the file keeps the folder it had.
    const std::string outDir = edtOutputFolder.Text();
    if (TIniFile32::CanHold(outDir)) ini.WriteString(kSection, "OutDir", outDir);
}

std::string TUserSettings::ReadInitDir(const std::string& defaultDir) const {
    return TIniFile32(FileName_, *Fs_).ReadString(kSection, "InitDir", defaultDir);
}

void TUserSettings::SaveInitDir(const std::string& dialogFileName, char separator) {
    const std::size_t last = dialogFileName.rfind(separator);
    if (last == std::string::npos) return;
    // The folder keeps its trailing separator: "/home/u/a.txt" gives "/home/u/". A name without
    // any separator returned early and saves nothing.
    const std::string folder = dialogFileName.substr(0, last + 1);
    if (!TIniFile32::CanHold(folder)) return;  // such a folder is simply not remembered
    TIniFile32(FileName_, *Fs_).WriteString(kSection, "InitDir", folder);
}
