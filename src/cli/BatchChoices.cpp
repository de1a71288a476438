#include "cli/BatchChoices.h"

#include "cli/BatchUsageError.h"
#include "profiles/OptionTables.h"
#include "text/AsciiCase.h"
#include "text/SplitText.h"
#include "text/TrimBlanks.h"

namespace {

std::string FirstWord(const std::string& text) {
    const size_t blank = text.find_first_of(" ,");
    return blank == std::string::npos ? text : text.substr(0, blank);
}

// The index of `wanted` among `values`, or -1.
int FindValue(const std::vector<std::string>& values, const std::string& wanted) {
    const std::string key = UpperAscii(TrimBlanks(wanted));
    for (size_t i = 0; i < values.size(); ++i)
        if (UpperAscii(values[i]) == key) return static_cast<int>(i);
    int found = -1;
    for (size_t i = 0; i < values.size(); ++i) {
        if (UpperAscii(FirstWord(values[i])) != key) continue;
        if (found >= 0) return -1;  // two values begin with that word
        found = static_cast<int>(i);
    }
    return found;
}

int Choose(const std::string& option, const std::vector<std::string>& values,
           const std::string& wanted) {
    const int index = FindValue(values, wanted);
    if (index < 0)
        throw BatchUsageError(option + ": '" + wanted + "' is not offered; the values are: " +
                              JoinText(values, ", "));
    return index;
}

std::vector<std::string> Items(const ISelector& selector, int from = 0) {
    std::vector<std::string> items;
    for (int i = from; i < selector.Count(); ++i) items.push_back(selector.Item(i));
    return items;
}

}  // namespace

std::vector<std::string> OutputTypeNames() {
    std::vector<std::string> names;
    for (const std::string& ext : cstOutputExtensions()) names.push_back(ext.substr(1));
    return names;
}

std::vector<std::string> QualityNames() {
    std::vector<std::string> names;
    for (const std::string& name : SelectorItems(cstQualityNames()))
        names.push_back(LowerAscii(FirstWord(name)));
    return names;
}

const std::vector<TDialogOption>& DialogOptions() {
    static const std::vector<TDialogOption> options = {
        {"--video-size", &TBatchArguments::VideoSize, [](TSelectors& s) -> ISelector& { return s.cbbVideoSize; }, cstVideoSizes, true},
        {"--frame-rate", &TBatchArguments::FrameRate, [](TSelectors& s) -> ISelector& { return s.cbbFramerate; }, cstFrameRates, true},
        {"--video-bitrate", &TBatchArguments::VideoBitrate, [](TSelectors& s) -> ISelector& { return s.cbbVideoBitrate; }, cstVideoBitrates, true},
        {"--audio-bitrate", &TBatchArguments::AudioBitrate, [](TSelectors& s) -> ISelector& { return s.cbbAudioBitrate; }, cstAudioBitrates, true},
        {"--channels", &TBatchArguments::Channels, [](TSelectors& s) -> ISelector& { return s.cbbAudioChannels; }, cstAudioChannels, true},
        {"--sample-rate", &TBatchArguments::SampleRate, [](TSelectors& s) -> ISelector& { return s.cbbAudioSample; }, cstSampleRates, true},
        {"--aspect", &TBatchArguments::Aspect, [](TSelectors& s) -> ISelector& { return s.cbbAspectratio; }, cstAspectRatios, false},
        {"--volume", &TBatchArguments::Volume, [](TSelectors& s) -> ISelector& { return s.cbbAudioVolumeGain; }, cstVolumeLevels, false},
    };
    return options;
}

std::vector<std::string> OfferedValues(const TDialogOption& option) {
    return SelectorItems(option.Table());
}

int ApplyChoices(TCustomProc& proc, const TBatchArguments& arguments) {
    TSelectors& s = proc.Selectors();
    const int type = Choose("--type", OutputTypeNames(), arguments.Type);
    s.cbbOutputFiletype.SetItemIndex(type);
    if (!arguments.Profile.empty()) {
        // The custom profiles follow the presets in the quality list, as in the main window.
        const std::vector<std::string> names = Items(s.cbbProfile, kQualityLevelCount);
        if (names.empty())
            throw BatchUsageError("--profile: '" + arguments.Profile +
                                  "' is not offered; there are no custom profiles in " +
                                  proc.Profiles().ConfigFile(kProfileFile));
        int index = -1;
        for (size_t i = 0; i < names.size() && index < 0; ++i)
            if (names[i] == arguments.Profile) index = static_cast<int>(i);
        if (index < 0) index = Choose("--profile", names, arguments.Profile);
        s.cbbProfile.SetItemIndex(kQualityLevelCount + index);
        for (const TDialogOption& option : DialogOptions())
            if (option.HeldByProfile && !(arguments.*option.Value).empty())
                throw BatchUsageError(option.Name + " cannot be given with --profile: the profile sets it");
    } else {
        s.cbbProfile.SetItemIndex(Choose("--quality", QualityNames(), arguments.Quality));
    }
    proc.ApplyQualityProfile();
    for (const TDialogOption& option : DialogOptions()) {
        const std::string& wanted = arguments.*option.Value;
        if (wanted.empty()) continue;
        ISelector& selector = option.Selector(s);
        selector.SetItemIndex(Choose(option.Name, Items(selector), wanted));
    }
    return type;
}
