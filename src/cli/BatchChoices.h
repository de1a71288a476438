#pragma once

#include <string>
#include <vector>

#include "cli/BatchArguments.h"
#include "profiles/ConversionSettings.h"
#include "profiles/ProfileFiles.h"

// The window's choices by the names the batch command gives them.

// One option of the options dialog: the command's option, the argument it fills, and the list
// of the dialog it chooses from.
struct TDialogOption {
    std::string Name;                 // "--video-size"
    std::string TBatchArguments::*Value;
    TOptionKind Kind;
};
const std::vector<TDialogOption>& DialogOptions();
// The values the option's list offers for a family's output types, as the dialog shows them.
std::vector<std::string> OfferedValues(const TDialogOption& option, TOutputFamily family);

// The settings the arguments ask for, as the user of a window just started would set them: the
// output type, then the quality preset or the custom profile stored in `profiles` (in the
// profile file of the type's family; a newer type's profile brings its quality level), then
// each option given, from the lists of the type's family. A value that is not offered throws BatchUsageError naming those that are. Letter
// case (A-Z) and blanks around a value do not count; a value may also be given by its first
// word ("2" for "2 channels, Stereo"). A stored profile with a piece that is no integer throws
// ConvertError. The output folder and the segment are left to the caller.
TConversionSettings ChooseSettings(const TBatchArguments& arguments, const TProfileFiles& profiles);
