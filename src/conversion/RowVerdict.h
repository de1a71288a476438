#pragma once

#include <string>

#include "conversion/ConversionRow.h"
#include "storage/AppFunc.h"
#include "storage/FileSystem.h"

class IMediaExaminer;
class TEncoderNotes;

// How a row that ran is judged, by the window's batch and the batch command alike.

// Logs "parameter: <command line>", the line every row's build leaves before its encoder starts.
void LogRowCommand(const TAppFunc& log, const TConversionRow& row);

// Why the row's run did not convert, as the failure report shows it; empty when its encoder
// ended with 0 and left the output file. `exitCode` is IEncoderRun's (kNoExitCode when it could
// not be started or was ended by a signal); `lastMessage` the encoder's last non-blank line.
std::string RunFailure(const TConversionRow& row, int exitCode, const std::string& lastMessage,
                       const IFileSystem& fs);
// Logs "Convert failure: <source> -> <why>".
void LogRunFailure(const TAppFunc& log, const TConversionRow& row, const std::string& why);

// What the row's encoder skipped or filled in (TEncoderNotes), for a row whose run converted:
// logs "Convert note: <source> -> <notes>" when it said anything, and gives why the row fails
// when a stream of its source lost more than a tenth (the output stays for the user to judge;
// the failure is logged as a "Convert failure:" line); empty when it does not.
std::string JudgeLosses(const TAppFunc& log, const TConversionRow& row, const TEncoderNotes& notes);

// Logs "Output check failed. ->" + the output file + " " + why.
void LogOutputCheckFailure(const TAppFunc& log, const TConversionRow& row, const std::string& why);

// The output check of a row that converted (OutputCheck.h): its source and output opened and
// compared. Why the output falls short, logged as "Output check failed. ->"; empty when it
// does not.
std::string CheckRowOutput(IMediaExaminer& examiner, const TConversionRow& row, const TAppFunc& log);
