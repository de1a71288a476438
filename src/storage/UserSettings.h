#pragma once

#include <string>

#include "storage/Controls.h"
#include "storage/FileSystem.h"

// The name of the output folder in the user's home folder, the window's first choice.
inline constexpr const char* kDefaultOutputFolderName = "Kestrava Output Folder";

// The user's choices that survive a restart, in "Config/UserSettings.ini" beside the program,
// section "USRInfo". The Config folder is never created here: when it is missing, every save
// throws FileError.
class TUserSettings {
public:
    // `appPath` is the program folder with its trailing separator.
    explicit TUserSettings(std::string appPath, IFileSystem& fs = DefaultFileSystem());

    // SHWDDir, SHUTDOWN (ticked only by "1"), then OutDir (the box's text as the default). A
    // relative OutDir (a hand-edited file) is taken as relative to the program folder, where
    // the encoders run, and the box shows it joined to that folder, so that the folder made,
    // the check for taken names and the encoder's command line all mean the same folder.
    void LoadUserSettings(ICheckBox& chkShowOutputDirectory, ICheckBox& chkShutdown,
                          ITextBox& edtOutputFolder) const;
    // The output folder as LoadUserSettings shows it: OutDir, a relative one joined to the
    // program folder; `defaultFolder` when none is stored.
    std::string ReadOutputFolder(const std::string& defaultFolder) const;
    // SHWDDir, SHUTDOWN ("1"/"0") and OutDir, in that order, each write saving the file. A
    // folder that no INI line can hold (TIniFile32::CanHold) is not written: the file keeps
    // its old OutDir.
    void SaveUserSettings(const ICheckBox& chkShowOutputDirectory, const ICheckBox& chkShutdown,
                          const ITextBox& edtOutputFolder);
    // The folder the open dialog starts in; `defaultDir` when none is stored.
    std::string ReadInitDir(const std::string& defaultDir) const;
    // Stores the folder part of `dialogFileName`, with its trailing separator, as InitDir;
    // a name without a folder part, or a folder no INI line can hold, stores nothing.
    void SaveInitDir(const std::string& dialogFileName, char separator = '/');

    const std::string& FileName() const { return FileName_; }

private:
    std::string AppPath_;
    std::string FileName_;
    IFileSystem* Fs_;
};
