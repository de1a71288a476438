#pragma once

// The source types the program takes: one table for the window's adding of files, its open
// dialog and the command-line batch. A name of an accepted type is still only listed when the
// media probe reads a duration from the file.

#include <string>
#include <vector>

#include "text/FileExtension.h"

// The fifteen classic types, then every further container the encoder converts; lower case, each
// with its dot.
const std::vector<std::string>& AcceptedSourceExtensions();

// FileExtension: the extension of the name part (text/FileExtension.h).

// True when the lower-cased extension is one of AcceptedSourceExtensions.
bool IsAcceptedSourceType(const std::string& name);

// The open dialog's filter, as "description|patterns" pairs joined by "|": the classic nine
// entries as they always were, "Supported Files" first and listing every accepted type, then one
// entry per group of the types the classic entries do not offer.
std::string SourceFileFilter();
