#pragma once

#include <string>

#include "conversion/CommonLib.h"
#include "conversion/ConversionRow.h"
#include "conversion/RowResult.h"
#include "profiles/ConversionSettings.h"
#include "storage/FileSystem.h"

// Where a row's output goes, from its build to its end: the same for the window's batch, the
// batch command and its cluster backend.

// A stopped row's output is kept as "<name>.partial<ext>": the name says it is not whole.
inline constexpr const char* kPartialMark = ".partial";
// "Replace it" writes its new output to "." + name + ".replacing" + ext beside the old one.
inline constexpr const char* kReplacingMark = ".replacing";

// Names the output of a row whose pieces are built (Param's output folder, name and
// extension), as `choice` asks, taking the name on the disk (OutputNames.h):
// - AddNumber: the first free name of the rule, created empty;
// - Skip: the output's own name when nothing holds it, created empty; when a file holds it
//   the row is skipped (Skipped, OutputFile that file, no command line to run);
// - Replace: the output's own name when nothing holds it; when a file holds it, a new file
//   beside it under a name of its own (kReplacingMark, numbered by the rule), ReplaceTarget
//   the old one.
// A source is never replaced: when the file holding the name is the row's own source, the
// output takes the rule's next free name, as it does when a folder holds the name.
void NameRowOutput(TConversionRow& row, TIfOutputExists choice, TCommonLib& lib);

// How a row that had its output named has ended.
enum class TRowEnd {
    Converted,  // its encoder ended well and its output passed its check
    Failed,     // its encoder failed, or its output did not pass
    Stopped,    // stopped before its encoder had finished
    NotRun,     // never started (a batch stopped first, a task cancelled while it waited)
};

struct TSettledOutput {
    std::string Output;   // where the row's output is now; empty: it left none
    std::string Failure;  // a replacement that could not be put in place: why (the row failed)
};

// Puts the output of a row that has ended where its end says, and tells where it is:
// - Converted: a replacement is renamed over the old file now, in one step;
// - Failed: a replacement's new file is removed and the old file stays as it was; an output
//   still empty as its build made it is removed (no output, as when nothing was taken);
//   anything else the encoder wrote stays where it is;
// - Stopped: what the encoder wrote is kept under the name the rule gives
//   "<source's base name>.partial<ext>", and an empty output is removed;
// - NotRun: an output still empty as its build made it is removed.
// The names freed may be given to later rows of the batch.
TSettledOutput SettleRowOutput(const TConversionRow& row, TRowEnd end, TCommonLib& lib);

// Puts the output of a row that has ended where its state says (SettleRowOutput, RowOutput.h):
// a replacement renamed into place for a converted row (the row fails, logged, when it cannot
// be), a stopped row's output kept under its partial name, an empty file its build made removed
// for a row that failed or never ran. The row's OutputFile is then where its output is (empty:
// none).
void SettleRow(TRowResult& result, TCommonLib& lib);

// Whether the row's encoder has written its output: the file is there, and not still the empty
// file its build made.
bool OutputWritten(const TConversionRow& row, const IFileSystem& fs);
