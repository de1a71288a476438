#pragma once

#include <string>

#include "conversion/ConvertParameter.h"

// One row's conversion as its build made it. The batch runs it, the progress follows it, the
// output check judges it and the batch command reports it: all read this one value.
struct TConversionRow {
    std::string Source;         // the source file as the row lists it
    std::string OutputFile;     // the file the command line writes
    double StartSeconds = 0;    // where the segment begins in the source
    double LengthSeconds = -1;  // the segment's length as the command line asks for it; negative: none
    std::string CommandLine;    // empty when no command line could be made
    bool AudioOnly = false;     // the output holds audio alone
    bool UsesScript = false;    // the encoder reads the source's name from the program folder's script
    // The pieces the command line was joined from: the encoder (ExePath), what it reads
    // (InputFile), the output folder.
    TConvertParameterStruct Param;
};
