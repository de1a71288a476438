#pragma once

#include <functional>
#include <string>
#include <vector>

// The options of a conversion as one value: what the window's selectors hold when a row is
// built, what the batch command's arguments ask for, what a custom profile stores. Every option
// is held as the word its list shows ("320x240", "2 channels, Stereo"), never as a position in
// a list, so that a value means the same whichever face of the program made it.

// The eight lists of the options dialog.
enum class TOptionKind {
    VideoSize,
    VideoBitrate,
    FrameRate,
    Aspect,
    AudioBitrate,
    SampleRate,
    Volume,
    Channels,
};

// The eight, in the order of the options dialog's two columns.
inline constexpr TOptionKind kOptionKinds[] = {
    TOptionKind::VideoSize,    TOptionKind::VideoBitrate, TOptionKind::FrameRate,
    TOptionKind::Aspect,       TOptionKind::AudioBitrate, TOptionKind::SampleRate,
    TOptionKind::Volume,       TOptionKind::Channels,
};

// The six options a quality preset row and a custom profile set, in the order of their fields.
// Aspect ratio and volume are neither preset nor stored.
inline constexpr TOptionKind kProfileFields[] = {
    TOptionKind::VideoSize,    TOptionKind::FrameRate, TOptionKind::VideoBitrate,
    TOptionKind::AudioBitrate, TOptionKind::Channels,  TOptionKind::SampleRate,
};

// Whether a preset or a custom profile sets the option.
bool IsProfileField(TOptionKind kind);

// The option table that fills the option's list (OptionTables.h), its default entry included.
std::vector<std::string> OptionTable(TOptionKind kind);

// One word per option; an empty word is a list without a selection, for which the command line
// takes its built-in default.
struct TConversionOptions {
    std::string VideoSize;
    std::string VideoBitrate;
    std::string FrameRate;
    std::string Aspect;
    std::string AudioBitrate;
    std::string SampleRate;
    std::string Volume;
    std::string Channels;

    std::string& operator[](TOptionKind kind);
    const std::string& operator[](TOptionKind kind) const;
};

struct TConversionSettings {
    // The output type by its identifier (OutputTypeIds, OptionTables.h: "mp4" ... "mp3"); empty, or one no table
    // knows, for none, which gives the command line's built-in codec and extension.
    std::string OutputType;
    // The quality level whose preset the options started from (QualityIds: "low" ... "superb");
    // empty: none.
    std::string Quality;
    // The custom profile read into the options over the preset; empty: none.
    std::string CustomProfile;
    TConversionOptions Options;
    // The folder the outputs go to, as chosen; the build adds the trailing separator and makes it.
    std::string OutputFolder;
    // Where every row's segment starts and ends, hh:mm:ss; empty: each row's own cell.
    std::string SegmentStart;
    std::string SegmentEnd;
};

// The index of the output type `id` names, or -1 when it names none.
int OutputTypeIndex(const std::string& id);
// The identifier of the output type at `index`; empty outside the tables.
std::string OutputTypeId(int index);

// The quality levels' identifiers, by level: the first word of each name, in lower case
// ("low", "acceptable", "normal", "excellent", "superb").
std::vector<std::string> QualityIds();
// The level `id` names, or -1.
int QualityIndex(const std::string& id);

// Each list at its table's default, as the lists are filled.
TConversionOptions DefaultOptions();
// The options of a window just started and given `outputType`: the lists filled, then the
// preset of the quality list's default level for that type. A custom profile picked then is
// applied over these.
TConversionOptions StartUpOptions(const std::string& outputType);

// The word of the item at `index` of the option's list; empty (no selection) outside it.
std::string OptionWord(TOptionKind kind, int index);

// The fields of a quality preset row (OptionTables.h) that select an item, in order: `select`
// is told each field's option and item index; a field "none" is passed over.
void ForEachPresetField(const std::string& row, const std::function<void(TOptionKind, int)>& select);
// The same for a stored custom profile: a value of exactly six pieces, each piece that is not
// empty told with its option; a value of another number of pieces selects nothing. A piece that
// is no integer throws ConvertError, after the pieces before it were told.
void ForEachProfileField(const std::string& value, const std::function<void(TOptionKind, int)>& select);

// The preset of `settings.Quality` for `settings.OutputType` set into its options; no preset
// (no quality level, or no output type) changes nothing.
void ApplyQualityPreset(TConversionSettings& settings);
// A custom profile's stored value set into `options` (ForEachProfileField).
void ApplyProfileValue(TConversionOptions& options, const std::string& value);
