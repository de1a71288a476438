/*
 * Maps conversion settings between stored words, table indexes and per-type quality presets. An
 * output type whose id is among the modern type words belongs to the Modern family, and anything
 * else is Portable; each family has its own option tables. Presets and saved profiles are
 * pipe-separated fields taken in kProfileFields order and written into TConversionOptions through
 * its operator[]. Portable presets and profiles hold indexes that become words of the portable
 * tables. Modern profiles hold the words themselves, and each word is kept only when the modern
 * table shows it.
 */
#include "profiles/ConversionSettings.h"

#include <algorithm>

#include "profiles/OptionTables.h"
#include "storage/NumberReading.h"
#include "text/AsciiCase.h"
#include "text/SplitText.h"

namespace {

int IndexOf(const std::vector<std::string>& ids, const std::string& id) {
    const auto found = std::find(ids.begin(), ids.end(), id);
    // An empty id is never found, even if the list holds an empty entry; otherwise the result is
    // its position, or -1.
    return id.empty() || found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
}

}  // namespace

bool IsProfileField(TOptionKind kind) {
    return std::find(std::begin(kProfileFields), std::end(kProfileFields), kind) !=
           std::end(kProfileFields);
}

TOutputFamily OutputFamily(const std::string& id) {
    // Any id not among the modern type words, including an empty or unknown one, counts as
    // Portable.
    return ModernTypeIndex(id) >= 0 ? TOutputFamily::Modern : TOutputFamily::Portable;
}

int ModernTypeIndex(const std::string& id) { return IndexOf(cstModernTypeWords(), id); }

namespace {

std::vector<std::string> ModernOptionTable(TOptionKind kind) {
    switch (kind) {
        case TOptionKind::VideoSize: return cstModernVideoSizes();
        case TOptionKind::VideoBitrate: return cstModernVideoBitrates();
        case TOptionKind::FrameRate: return cstModernFrameRates();
        case TOptionKind::Aspect: return cstModernAspectRatios();
        case TOptionKind::AudioBitrate: return cstModernAudioBitrates();
        case TOptionKind::SampleRate: return cstModernSampleRates();
        case TOptionKind::Volume: return cstModernVolumeLevels();
        case TOptionKind::Channels: return cstModernAudioChannels();
    }
    // Reached only for a kind outside the listed cases, which gives an empty table.
    return {};
}

}  // namespace

std::vector<std::string> OptionTable(TOptionKind kind, TOutputFamily family) {
    // Modern picks its whole set of tables here; every other family value uses the portable switch
    // below.
    if (family == TOutputFamily::Modern) return ModernOptionTable(kind);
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

// The mutable and const subscripts share WordOf, so both return a reference to the same field for
// each kind.
std::string& TConversionOptions::operator[](TOptionKind kind) { return WordOf(*this, kind); }

const std::string& TConversionOptions::operator[](TOptionKind kind) const { return WordOf(*this, kind); }

int OutputTypeIndex(const std::string& id) { return IndexOf(OutputTypeIds(), id); }

std::string OutputTypeId(int index) {
    // Indexes out of range, negative ones included, give an empty id.
    const std::vector<std::string> ids = OutputTypeIds();
    return index >= 0 && index < static_cast<int>(ids.size()) ? ids[static_cast<size_t>(index)]
                                                              : std::string();
}

std::vector<std::string> QualityIds() {
    std::vector<std::string> ids;
    // Each quality id is the lowered first word of its shown caption, so a caption such as "High
    // quality" gives "high". A caption with no blank is taken whole.
    for (const std::string& name : SelectorItems(cstQualityNames()))
        ids.push_back(LowerAscii(name.substr(0, name.find(' '))));
    return ids;
}

std::vector<std::string> IfOutputExistsIds() { return {"number", "skip", "replace"}; }

std::vector<std::string> IfOutputExistsCaptions() { return {"Add a number", "Skip the row", "Replace it"}; }

// Any index other than 1 or 2, including -1 from an unmatched id, falls back to AddNumber.
// IfOutputExistsIndex is the inverse, and both follow the order of IfOutputExistsIds.
TIfOutputExists IfOutputExistsAt(int index) {
    switch (index) {
        case 1: return TIfOutputExists::Skip;
        case 2: return TIfOutputExists::Replace;
        default: return TIfOutputExists::AddNumber;
    }
}

int IfOutputExistsIndex(TIfOutputExists choice) {
    switch (choice) {
        case TIfOutputExists::Skip: return 1;
        case TIfOutputExists::Replace: return 2;
        case TIfOutputExists::AddNumber: break;
    }
    return 0;
}

int QualityIndex(const std::string& id) { return IndexOf(QualityIds(), id); }

namespace {

// The word of the item at `index` of a table's shown items; empty outside them.
std::string ItemWord(const std::vector<std::string>& table, int index) {
    const std::vector<std::string> items = SelectorItems(table);
    return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<size_t>(index)]
                                                                : std::string();
}

bool Offers(const std::vector<std::string>& table, const std::string& word) {
    // Only the table's shown items count, and an empty word is never offered.
    const std::vector<std::string> items = SelectorItems(table);
    return !word.empty() && std::find(items.begin(), items.end(), word) != items.end();
}

int DefaultQuality() { return SelectorDefault(cstQualityNames()); }

}  // namespace

std::string OptionWord(TOptionKind kind, int index) {
    // Indexes always refer to the portable tables, whatever the output type. An index outside the
    // shown items gives an empty word.
    return ItemWord(OptionTable(kind, TOutputFamily::Portable), index);
}

TConversionOptions DefaultOptions(TOutputFamily family) {
    TConversionOptions options;
    // Each kind gets its table's default item; if the default index lies outside the shown items,
    // that word is left empty.
    for (TOptionKind kind : kOptionKinds) {
        const std::vector<std::string> table = OptionTable(kind, family);
        options[kind] = ItemWord(table, SelectorDefault(table));
    }
    return options;
}

TConversionOptions StartUpOptions(const std::string& outputType) {
    TConversionSettings settings;
    settings.OutputType = outputType;
    // DefaultQuality indexes QualityIds directly, so the default must lie inside the shown quality
    // items.
    settings.Quality = QualityIds()[static_cast<size_t>(DefaultQuality())];
    settings.Options = DefaultOptions(OutputFamily(outputType));
    // The preset is applied over the family defaults, so kinds it does not set keep their
    // defaults. For a modern type, Volume and Aspect stay at their defaults because
    // ModernPresetWords sets neither.
    ApplyQualityPreset(settings);
    return settings.Options;
}

void ForEachPresetField(const std::string& row, const std::function<void(TOptionKind, int)>& select) {
    const std::vector<std::string> fields = SplitText(row, '|');
    // Fields pair with kProfileFields by position. A row may be shorter or longer than that list,
    // and extra fields are ignored. A "none" field leaves its kind untouched; every other field
    // goes through StrToIntStrict.
    for (size_t i = 0; i < fields.size() && i < std::size(kProfileFields); ++i) {
        if (fields[i] != "none") select(kProfileFields[i], StrToIntStrict(fields[i]));
    }
}

void ForEachProfileField(const std::string& value, const std::function<void(TOptionKind, int)>& select) {
    const std::vector<std::string> pieces = SplitText(value, '|');
    // Unlike a preset row, a profile value needs exactly one piece per profile kind, or it is
    // ignored whole. Empty pieces leave their kind untouched.
    if (pieces.size() != std::size(kProfileFields)) return;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].empty()) select(kProfileFields[i], StrToIntStrict(pieces[i]));
    }
}

std::vector<std::pair<TOptionKind, std::string>> ModernPresetWords(const std::string& outputType,
                                                                   int quality) {
    const int type = ModernTypeIndex(outputType);
    // Only a known modern type with a quality from 0 to kQualityLevelCount-1 yields words;
    // anything else yields none, so the options stay unchanged.
    if (type < 0 || quality < 0 || quality >= kQualityLevelCount) return {};
    const ModernOptions preset = ModernPresetOptions(type, quality);
    return {{TOptionKind::VideoSize, preset.videoSize},       {TOptionKind::FrameRate, preset.frameRate},
            {TOptionKind::VideoBitrate, preset.videoBitrate}, {TOptionKind::AudioBitrate, preset.audioBitrate},
            {TOptionKind::Channels, preset.channels},         {TOptionKind::SampleRate, preset.sampleRate}};
}

void ApplyQualityPreset(TConversionSettings& settings) {
    // An unknown quality id leaves the options as they are.
    const int quality = QualityIndex(settings.Quality);
    if (quality < 0) return;
    if (OutputFamily(settings.OutputType) == TOutputFamily::Modern) {
        for (const auto& [kind, word] : ModernPresetWords(settings.OutputType, quality))
            settings.Options[kind] = word;
        return;
    }
    // The portable output type's index selects the preset row. OutputTypeIndex gives -1 for an
    // unknown id, and QualityPresetRow receives that value as is.
    ForEachPresetField(QualityPresetRow(OutputTypeIndex(settings.OutputType), quality),
                       [&](TOptionKind kind, int index) { settings.Options[kind] = OptionWord(kind, index); });
}

void ApplyProfileValue(TConversionOptions& options, const std::string& value) {
    ForEachProfileField(value, [&](TOptionKind kind, int index) { options[kind] = OptionWord(kind, index); });
}

std::string ModernProfileValue(const std::string& quality, const TConversionOptions& options) {
    // The value is the quality id followed by one "|word" per profile field, giving one piece more
    // than kProfileFields; a last empty word makes it end in "|".
    std::string value = quality;
    for (TOptionKind kind : kProfileFields) value += "|" + options[kind];
    return value;
}

TModernProfile ReadModernProfileValue(const std::string& value) {
    TModernProfile profile;
    // Every piece counts, the last one too when it is empty: a list that had no selection
    // when the profile was saved leaves an empty last word.
    std::vector<std::string> pieces = SplitText(value, '|');
    if (!value.empty() && value.back() == '|') pieces.emplace_back();
    // A value with the wrong number of pieces yields an empty profile, and applying that changes
    // nothing.
    if (pieces.size() != std::size(kProfileFields) + 1) return profile;
    // An unknown quality leaves Quality empty. A word the modern table no longer shows is dropped,
    // while the other words still apply.
    if (QualityIndex(pieces[0]) >= 0) profile.Quality = pieces[0];
    for (size_t i = 0; i < std::size(kProfileFields); ++i) {
        const TOptionKind kind = kProfileFields[i];
        if (Offers(OptionTable(kind, TOutputFamily::Modern), pieces[i + 1]))
            profile.Words.emplace_back(kind, pieces[i + 1]);
    }
    return profile;
}

void ApplyModernProfileValue(TConversionSettings& settings, const std::string& value) {
    const TModernProfile profile = ReadModernProfileValue(value);
    for (const auto& [kind, word] : profile.Words) settings.Options[kind] = word;
    // The quality is set after the words, and its preset is not re-applied here, so the saved
    // words stand as they were stored.
    if (!profile.Quality.empty()) settings.Quality = profile.Quality;
}

ModernOptions ModernOptionsOf(const TConversionOptions& options) {
    auto word = [&](TOptionKind kind) {
        // An empty word, as saved for a list with no selection, falls back to the modern table's
        // default item.
        if (!options[kind].empty()) return options[kind];
        const std::vector<std::string> table = OptionTable(kind, TOutputFamily::Modern);
        return ItemWord(table, SelectorDefault(table));
    };
    ModernOptions modern;
    modern.videoSize = word(TOptionKind::VideoSize);
    modern.frameRate = word(TOptionKind::FrameRate);
    modern.videoBitrate = word(TOptionKind::VideoBitrate);
    modern.audioBitrate = word(TOptionKind::AudioBitrate);
    modern.channels = word(TOptionKind::Channels);
    modern.sampleRate = word(TOptionKind::SampleRate);
    modern.volume = word(TOptionKind::Volume);
    return modern;
}

int ModernLevelOf(const TConversionSettings& settings) {
    const int level = QualityIndex(settings.Quality);
    // An unknown quality id falls back to the default quality index.
    return level >= 0 ? level : DefaultQuality();
}
