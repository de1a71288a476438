#pragma once

#include <string>
#include <vector>

#include "cli/BatchArguments.h"
#include "conversion/CustomProc.h"

// The window's choices by the names the batch command gives them.

// The output types by their extensions: mp4, mov, aac, m4a, mp3.
std::vector<std::string> OutputTypeNames();
// The quality presets by the first word of their names, in lower case: low ... superb.
std::vector<std::string> QualityNames();

// One option of the options dialog: the command's option, the selector it sets, and the
// values that selector offers (as the dialog shows them).
struct TDialogOption {
    std::string Name;                 // "--video-size"
    std::string TBatchArguments::*Value;
    ISelector& (*Selector)(TSelectors&);
    std::vector<std::string> (*Table)();
    bool HeldByProfile;               // one of the six values a custom profile stores
};
const std::vector<TDialogOption>& DialogOptions();
// The values a selector table offers.
std::vector<std::string> OfferedValues(const TDialogOption& option);

// Sets the selectors of `proc` (filled as at start-up) as the window's user would: the output
// type, then the quality preset or the custom profile, then each option given. A value that is
// not offered throws BatchUsageError naming those that are. Letter case (A-Z) and blanks around
// a value do not count; a value may also be given by its first word ("2" for "2 channels,
// Stereo"). The output type's index.
int ApplyChoices(TCustomProc& proc, const TBatchArguments& arguments);
