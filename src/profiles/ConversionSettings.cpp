#include "profiles/ConversionSettings.h"

#include <algorithm>

#include "profiles/OptionTables.h"
#include "storage/NumberReading.h"
#include "text/AsciiCase.h"
#include "text/SplitText.h"

namespace {

int IndexOf(const std::vector<std::string>& ids, const std::string& id) {
    const auto found = std::find(ids.begin(), ids.end(), id);
    return id.empty() || found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
}

}  // namespace

bool IsProfileField(TOptionKind kind) {
    return std::find(std::begin(kProfileFields), std::end(kProfileFields), kind) !=
           std::end(kProfileFields);
}

std::vector<std::string> OptionTable(TOptionKind kind) {
    switch (kind) {
        case TOptionKind::VideoSize: return cstVideoSizes();
        case TOptionKind::VideoBitrate: return cstVideoBitrates();
        case TOptionKind::FrameRate: return cstFrameRates();
        case TOptionKind::Aspect: return cstAspectRatios();
        case TOptionKind::AudioBitrate: return cstAudioBitrates();
        case TOptionKind::SampleRate: return cstSampleRates();
        case TOptionKind::Volume: return cstVolumeLevels();
        case TOptionKind::Channels: return cstAudioChannels();
    }
    return {};
}

namespace {

// The word of `kind` in `options`, for the const and the mutable value alike.
template <typename Options>
auto& WordOf(Options& options, TOptionKind kind) {
    switch (kind) {
        case TOptionKind::VideoSize: return options.VideoSize;
        case TOptionKind::VideoBitrate: return options.VideoBitrate;
        case TOptionKind::FrameRate: return options.FrameRate;
        case TOptionKind::Aspect: return options.Aspect;
        case TOptionKind::AudioBitrate: return options.AudioBitrate;
        case TOptionKind::SampleRate: return options.SampleRate;
        case TOptionKind::Volume: return options.Volume;
        case TOptionKind::Channels: return options.Channels;
    }
    return options.VideoSize;  // every kind is listed above
}

}  // namespace

std::string& TConversionOptions::operator[](TOptionKind kind) { return WordOf(*this, kind); }

const std::string& TConversionOptions::operator[](TOptionKind kind) const { return WordOf(*this, kind); }

int OutputTypeIndex(const std::string& id) { return IndexOf(OutputTypeIds(), id); }

std::string OutputTypeId(int index) {
    const std::vector<std::string> ids = OutputTypeIds();
    return index >= 0 && index < static_cast<int>(ids.size()) ? ids[static_cast<size_t>(index)]
                                                              : std::string();
}

std::vector<std::string> QualityIds() {
    std::vector<std::string> ids;
    for (const std::string& name : SelectorItems(cstQualityNames()))
        ids.push_back(LowerAscii(name.substr(0, name.find(' '))));
    return ids;
}

int QualityIndex(const std::string& id) { return IndexOf(QualityIds(), id); }

std::string OptionWord(TOptionKind kind, int index) {
    const std::vector<std::string> items = SelectorItems(OptionTable(kind));
    return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<size_t>(index)]
                                                                : std::string();
}

TConversionOptions DefaultOptions() {
    TConversionOptions options;
    for (TOptionKind kind : kOptionKinds)
        options[kind] = OptionWord(kind, SelectorDefault(OptionTable(kind)));
    return options;
}

TConversionOptions StartUpOptions(const std::string& outputType) {
    TConversionSettings settings;
    settings.OutputType = outputType;
    settings.Quality = QualityIds()[static_cast<size_t>(SelectorDefault(cstQualityNames()))];
    settings.Options = DefaultOptions();
    ApplyQualityPreset(settings);
    return settings.Options;
}

void ForEachPresetField(const std::string& row, const std::function<void(TOptionKind, int)>& select) {
    const std::vector<std::string> fields = SplitText(row, '|');
    for (size_t i = 0; i < fields.size() && i < std::size(kProfileFields); ++i) {
        if (fields[i] != "none") select(kProfileFields[i], StrToIntStrict(fields[i]));
    }
}

void ForEachProfileField(const std::string& value, const std::function<void(TOptionKind, int)>& select) {
    const std::vector<std::string> pieces = SplitText(value, '|');
    if (pieces.size() != std::size(kProfileFields)) return;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].empty()) select(kProfileFields[i], StrToIntStrict(pieces[i]));
    }
}

void ApplyQualityPreset(TConversionSettings& settings) {
    const int quality = QualityIndex(settings.Quality);
    if (quality < 0) return;
    ForEachPresetField(QualityPresetRow(OutputTypeIndex(settings.OutputType), quality),
                       [&](TOptionKind kind, int index) { settings.Options[kind] = OptionWord(kind, index); });
}

void ApplyProfileValue(TConversionOptions& options, const std::string& value) {
    ForEachProfileField(value, [&](TOptionKind kind, int index) { options[kind] = OptionWord(kind, index); });
}
