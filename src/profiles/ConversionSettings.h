#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "profiles/ModernOutputTables.h"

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

// The two families of output types: the five portable-player types (OptionTables.h) and the
// newer types listed after them (ModernOutputTables.h). Each family has its own option lists,
// quality presets and custom profile file, so that neither ever meets the other's lists.
enum class TOutputFamily { Portable, Modern };
// The family of the output type `id` names; an empty or unknown identifier is portable (it
// gives the command line's built-in codec).
TOutputFamily OutputFamily(const std::string& id);
// The index of the output type `id` names among the newer types, or -1 for any other.
int ModernTypeIndex(const std::string& id);

// The option table that fills the option's list for a family's types (OptionTables.h,
// ModernOutputTables.h), its default entry included.
std::vector<std::string> OptionTable(TOptionKind kind, TOutputFamily family);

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

// What a row does when the file its output is named after exists already ("If the output
// exists:" in the options dialog, --if-exists in the batch command).
enum class TIfOutputExists {
    AddNumber,  // "Add a number": the output takes the next free name, clip_1.mp4 ... (the default)
    Skip,       // "Skip the row": the row is not converted
    Replace,    // "Replace it": the new output replaces the old one once it passed its check
};

// The choices in the order the dialog lists them, by the words the batch command takes
// ("number", "skip", "replace") and by the dialog's captions.
std::vector<std::string> IfOutputExistsIds();
std::vector<std::string> IfOutputExistsCaptions();
// The choice at `index` of those lists; AddNumber outside them.
TIfOutputExists IfOutputExistsAt(int index);
int IfOutputExistsIndex(TIfOutputExists choice);

struct TConversionSettings {
    // The output type by its identifier (OutputTypeIds, OptionTables.h: "mp4" ... "mp3", then
    // "h264" ... "flac"); empty, or one no table knows, for none, which gives the command line's
    // built-in codec and extension.
    std::string OutputType;
    // The quality level whose preset the options started from (QualityIds: "low" ... "superb");
    // empty: none. A newer type's line takes its constant quality and speed from it (Normal's
    // when there is none); a custom profile of a newer type stores the level it was saved at.
    std::string Quality;
    // The custom profile read into the options over the preset; empty: none. It is looked up
    // in the profile file of the output type's family.
    std::string CustomProfile;
    TConversionOptions Options;
    // The folder the outputs go to, as chosen; the build adds the trailing separator and makes it.
    std::string OutputFolder;
    // Where every row's segment starts and ends, hh:mm:ss; empty: each row's own cell.
    std::string SegmentStart;
    std::string SegmentEnd;
    TIfOutputExists IfOutputExists = TIfOutputExists::AddNumber;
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

// Each of a family's lists at its table's default, as the lists are filled.
TConversionOptions DefaultOptions(TOutputFamily family);
// The options of a window just started and given `outputType`: the lists filled (the newer
// types' lists when it is one of them), then the preset of the quality list's default level
// for that type. A custom profile picked then is applied over these.
TConversionOptions StartUpOptions(const std::string& outputType);

// The word of the item at `index` of the option's list of the portable types; empty (no
// selection) outside it.
std::string OptionWord(TOptionKind kind, int index);

// The fields of a quality preset row (OptionTables.h) that select an item, in order: `select`
// is told each field's option and item index; a field "none" is passed over.
void ForEachPresetField(const std::string& row, const std::function<void(TOptionKind, int)>& select);
// The same for a stored custom profile: a value of exactly six pieces, each piece that is not
// empty told with its option; a value of another number of pieces selects nothing. A piece that
// is no integer throws ConvertError, after the pieces before it were told.
void ForEachProfileField(const std::string& value, const std::function<void(TOptionKind, int)>& select);

// The words a newer type's quality preset sets, as (option, word) pairs in the order of the
// profile fields: the picture's size, rate and bitrate at the source's and constant quality,
// the level's audio bitrate, the source's channels and the level's sample rate. Nothing for a
// type that is no newer one or a level outside the list.
std::vector<std::pair<TOptionKind, std::string>> ModernPresetWords(const std::string& outputType,
                                                                   int quality);

// The preset of `settings.Quality` for `settings.OutputType` set into its options; no preset
// (no quality level, or no output type) changes nothing.
void ApplyQualityPreset(TConversionSettings& settings);
// A custom profile's stored value set into `options` (ForEachProfileField).
void ApplyProfileValue(TConversionOptions& options, const std::string& value);

// A custom profile of the newer types as its file stores it: the quality level the options
// started from, then the words of the six profile options in the order of their fields, joined
// with "|" ("normal|At most 720p|Same as source|Constant quality|160|Same as source|48000").
// Words, not positions, so that a list that grows never changes what a profile meant.
std::string ModernProfileValue(const std::string& quality, const TConversionOptions& options);
// What a stored value of the newer types holds: only a value of exactly seven pieces holds
// anything; its level when the first piece is one (QualityIds), and each later piece that is
// an item of its option's list. Empty pieces and words no list offers are passed over.
struct TModernProfile {
    std::string Quality;
    std::vector<std::pair<TOptionKind, std::string>> Words;
};
TModernProfile ReadModernProfileValue(const std::string& value);
// A stored value of the newer types set into `settings`: its words into the options, its
// level (when it has one) as the settings' quality level.
void ApplyModernProfileValue(TConversionSettings& settings, const std::string& value);

// The options a newer type's line is built from: each option's word, its list's default where
// the word is empty (a list without a selection).
ModernOptions ModernOptionsOf(const TConversionOptions& options);
// The quality level a newer type's line is built at: the settings' level, Normal without one.
int ModernLevelOf(const TConversionSettings& settings);
