/*
 * Turns the textual values of the command line into the exact items the window's lists offer, and
 * assembles the conversion settings from them. Matching ignores ASCII letter case and the blanks
 * around the given value. It tries the whole value first, then accepts a unique first word; a miss
 * throws BatchUsageError listing what is offered. ChooseSettings applies its pieces in order:
 * output type, then a custom profile or a quality preset, then each explicit dialog option, then
 * the if-exists choice, so later steps override earlier ones.
 */
#include "cli/BatchChoices.h"

#include "cli/BatchUsageError.h"
#include "profiles/OptionTables.h"
#include "text/AsciiCase.h"
#include "text/SplitText.h"
#include "text/TrimBlanks.h"

namespace {

// The text up to its first blank or comma: "2 channels, Stereo" gives "2", and "Stereo" stays
// "Stereo".
std::string FirstWord(const std::string& text) {
    const size_t blank = text.find_first_of(" ,");
    return blank == std::string::npos ? text : text.substr(0, blank);
}

// The index of `wanted` among `values`, or -1.
int FindValue(const std::vector<std::string>& values, const std::string& wanted) {
    // Only `wanted` is trimmed; the offered values are compared as they stand, upper-cased.
    const std::string key = UpperAscii(TrimBlanks(wanted));
    for (size_t i = 0; i < values.size(); ++i)
        if (UpperAscii(values[i]) == key) return static_cast<int>(i);
    // Reached only when no whole value matched. If two values share the first word, the result is
    // -1, so Choose reports the word as not offered rather than picking one.
    int found = -1;
    for (size_t i = 0; i < values.size(); ++i) {
        if (UpperAscii(FirstWord(values[i])) != key) continue;
        if (found >= 0) return -1;  // two values begin with that word
        found = static_cast<int>(i);
    }
    return found;
}

// The offered value `wanted` names, as offered.
std::string Choose(const std::string& option, const std::vector<std::string>& values,
                   const std::string& wanted) {
    const int index = FindValue(values, wanted);
    if (index < 0)
        throw BatchUsageError(option + ": '" + wanted + "' is not offered; the values are: " +
                              JoinText(values, ", "));
    // Returns the offered spelling, not the user's: "  stereo" yields the list's own text.
    return values[static_cast<size_t>(index)];
}

// The custom profile `wanted` names among those stored: its exact name first, as the quality
// list shows it.
std::string ChooseProfile(const std::string& wanted, const TProfileFiles& profiles, const std::string& file) {
    const std::vector<std::string> names = profiles.ReadProfileNames(file);
    // With no profiles in the family's file, the message names that Config file instead of an
    // empty list.
    if (names.empty())
        throw BatchUsageError("--profile: '" + wanted +
                              "' is not offered; there are no custom profiles in " +
                              profiles.ConfigFile(file));
    // An exact, case-sensitive match wins first, so of two stored names that differ only in letter
    // case, the one typed is chosen; Choose's case-blind pass would return whichever comes first.
    for (const std::string& name : names)
        if (name == wanted) return name;
    return Choose("--profile", names, wanted);
}

}  // namespace

// Built once; its order sets the order of the options in --help and in the report's "options"
// object.
const std::vector<TDialogOption>& DialogOptions() {
    static const std::vector<TDialogOption> options = {
        {"--video-size", &TBatchArguments::VideoSize, TOptionKind::VideoSize},
        {"--frame-rate", &TBatchArguments::FrameRate, TOptionKind::FrameRate},
        {"--video-bitrate", &TBatchArguments::VideoBitrate, TOptionKind::VideoBitrate},
        {"--audio-bitrate", &TBatchArguments::AudioBitrate, TOptionKind::AudioBitrate},
        {"--channels", &TBatchArguments::Channels, TOptionKind::Channels},
        {"--sample-rate", &TBatchArguments::SampleRate, TOptionKind::SampleRate},
        {"--aspect", &TBatchArguments::Aspect, TOptionKind::Aspect},
        {"--volume", &TBatchArguments::Volume, TOptionKind::Volume},
    };
    return options;
}

std::vector<std::string> OfferedValues(const TDialogOption& option, TOutputFamily family) {
    return SelectorItems(OptionTable(option.Kind, family));
}

TConversionSettings ChooseSettings(const TBatchArguments& arguments, const TProfileFiles& profiles) {
    TConversionSettings settings;
    settings.OutputType = Choose("--type", OutputTypeIds(), arguments.Type);
    const TOutputFamily family = OutputFamily(settings.OutputType);
    // Starts from the options the window has right after start-up for this type, before any preset
    // or profile touches them.
    settings.Options = StartUpOptions(settings.OutputType);
    if (!arguments.Profile.empty()) {
        const std::string file = ProfileFileOf(family);
        settings.CustomProfile = ChooseProfile(arguments.Profile, profiles, file);
        // Checked after the profile name has been resolved, so an unknown profile is reported
        // before a conflicting option.
        for (const TDialogOption& option : DialogOptions())
            if (IsProfileField(option.Kind) && !(arguments.*option.Value).empty())
                throw BatchUsageError(option.Name + " cannot be given with --profile: the profile sets it");
        const std::string value = profiles.ReadProfile(file, settings.CustomProfile);
        // A modern-family profile is applied to the whole settings, since it can carry a quality
        // level; a portable one touches only the options.
        if (family == TOutputFamily::Modern)
            ApplyModernProfileValue(settings, value);
        else
            ApplyProfileValue(settings.Options, value);
    } else {
        // --quality is consulted only without --profile; its "normal" default means giving both
        // raises no error, and the quality is simply not used.
        settings.Quality = Choose("--quality", QualityIds(), arguments.Quality);
        ApplyQualityPreset(settings);
    }
    // Explicit options come after the preset or profile and so override it; with --profile only
    // fields the profile does not set can get here.
    for (const TDialogOption& option : DialogOptions()) {
        const std::string& wanted = arguments.*option.Value;
        if (!wanted.empty())
            settings.Options[option.Kind] = Choose(option.Name, OfferedValues(option, family), wanted);
    }
    const std::vector<std::string> ifExists = IfOutputExistsIds();
    // Choose throws on a miss and returns an offered item, so the FindValue around it always finds
    // an index for IfOutputExistsAt.
    settings.IfOutputExists =
        IfOutputExistsAt(FindValue(ifExists, Choose("--if-exists", ifExists, arguments.IfExists)));
    return settings;
}
