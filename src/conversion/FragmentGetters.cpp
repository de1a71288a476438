/*
 * Builds the encoder's command-line fragments. Each option is a text starting with a space, filled
 * from the chosen value, or from a fixed default when the value is empty. The codec, format and
 * extension for each output type come from tables indexed by that type.
 */
#include "conversion/CommonLib.h"
#include "profiles/OptionTables.h"

namespace {

std::string Fragment(const std::string& text, const char* option, const char* fallback) {
    // An empty value yields the whole fallback: GetVideoSizeParam("") gives " -s 320x240", and
    // "640x480" gives " -s 640x480".
    return text.empty() ? std::string(fallback) : std::string(option) + text;
}

}  // namespace

TCommonLib::TCommonLib(std::string appPath, TPathNaming naming, IFileSystem& fs,
                       const TAppFunc& appFunc)
    : AppPath(std::move(appPath)),
      naming_(std::move(naming)),
      fs_(fs),
      appFunc_(appFunc),
      fileFunc_(fs, naming_.Separator) {}

std::string TCommonLib::GetCodecParam(int outputType) const {
    const std::string text = PerTypeEntry(cstCodecArguments(), outputType);
    // A type with no codec entry falls back to xvid video with mp3 audio.
    return text.empty() ? " -vcodec xvid -acodec mp3" : " " + text;
}

std::string TCommonLib::GetFormatParam(int outputType) const {
    const std::string text = PerTypeEntry(cstFormatOverrides(), outputType);
    // An empty or "none" entry adds no -f option at all.
    return text.empty() || text == "none" ? std::string() : " -f " + text;
}

std::string TCommonLib::GetOutputExt(int outputType) const {
    const std::string text = PerTypeEntry(cstOutputExtensions(), outputType);
    return text.empty() ? ".avi" : text;
}

std::string TCommonLib::GetVideoBitrateParam(const std::string& text) const {
    return Fragment(text, " -b ", " -b 512");
}

std::string TCommonLib::GetVideoSizeParam(const std::string& text) const {
    return Fragment(text, " -s ", " -s 320x240");
}

std::string TCommonLib::GetFrameRateParam(const std::string& text) const {
    return Fragment(text, " -r ", " -r 25");
}

std::string TCommonLib::GetAspectParam(const std::string& text) const {
    return Fragment(text, " -aspect ", " -aspect 4:3");
}

std::string TCommonLib::GetAudioBitrateParam(const std::string& text) const {
    return Fragment(text, " -ab ", " -ab 64");
}

std::string TCommonLib::GetVolumeParam(const std::string& text) const {
    // With no volume set, this returns a lone space, so the joined line gains no option.
    return Fragment(text, " -vol ", " ");
}

std::string TCommonLib::GetChannelsParam(const std::string& text) const {
    // The channel items read "1 channel, Mono" and "2 channels, Stereo": the count comes first.
    return text.empty() ? std::string(" -ac 2") : " -ac " + text.substr(0, 1);
}

std::string TCommonLib::GetSampleRateParam(const std::string& text) const {
    return Fragment(text, " -ar ", " -ar 44100");
}
