#pragma once

#include <string>

#include "conversion/ConvertParameter.h"
#include "conversion/FileNaming.h"
#include "storage/AppFunc.h"
#include "storage/FileSystem.h"
#include "storage/PathNaming.h"

// The job object: the program folder, the pieces of the window's latest conversion, and the
// fragment getters that turn the options into option fragments. The file loaded in the preview
// is kept by the preview player (TPreviewPlayer::PreviewFile), its only store.
class TCommonLib {
public:
    TCommonLib(std::string appPath, TPathNaming naming, IFileSystem& fs, const TAppFunc& appFunc);

    std::string AppPath;  // ends with the separator
    // The pieces of the window's most recent build, as its job record. What follows a row (the
    // batch, the progress dialog, the batch command) reads the row that build returned instead.
    TConvertParameterStruct ConvertParam;

    // Table getters, by output-type index.
    std::string GetCodecParam(int outputType) const;
    std::string GetFormatParam(int outputType) const;
    std::string GetOutputExt(int outputType) const;

    // Option getters: the option word and the option's text (the item its list shows), or the
    // getter's default when that text is empty (a list without a selection).
    std::string GetVideoBitrateParam(const std::string& text) const;
    std::string GetVideoSizeParam(const std::string& text) const;
    std::string GetFrameRateParam(const std::string& text) const;
    std::string GetAspectParam(const std::string& text) const;
    std::string GetAudioBitrateParam(const std::string& text) const;
    std::string GetVolumeParam(const std::string& text) const;
    std::string GetChannelsParam(const std::string& text) const;
    std::string GetSampleRateParam(const std::string& text) const;

    const TPathNaming& Naming() const { return naming_; }
    IFileSystem& FileSystem() const { return fs_; }
    const TAppFunc& AppFunc() const { return appFunc_; }
    TStrFunc& StrFunc() { return strFunc_; }
    TFileFunc& FileFunc() { return fileFunc_; }

private:
    TPathNaming naming_;
    IFileSystem& fs_;
    const TAppFunc& appFunc_;
    TStrFunc strFunc_;
    TFileFunc fileFunc_;
};
