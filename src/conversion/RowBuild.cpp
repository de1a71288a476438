// A row's build as one value.
#include "conversion/CustomProc.h"
#include "conversion/OutputCheck.h"
#include "media/TimeCode.h"
#include "storage/Errors.h"

// The segment as the command line carries it ("-ss <start> -t <length>"), so that what is shown
// and judged is what was asked for. A length that is no whole number of seconds is none.
void TCustomProc::ReadSegment(const std::string& start, const std::string& length, TConversionRow& row) {
    row.StartSeconds = 0;
    row.LengthSeconds = -1;
    try {
        std::int64_t seconds = 0;
        if (ReadTimeCode(start, seconds)) row.StartSeconds = static_cast<double>(seconds);
        if (!length.empty()) row.LengthSeconds = StrToIntStrict(length);
    } catch (const ConvertError&) {
        row.LengthSeconds = -1;
    }
}

TConversionRow TCustomProc::BuildRow(const std::string& FileName) {
    TConversionRow row;
    row.Source = FileName;
    row.CommandLine = BuildCommandLine(FileName, row);
    const TConvertParameterStruct& p = lib_.ConvertParam;
    row.AudioOnly = TOutputCheck::AudioOnly(p);
    row.UsesScript = p.InputFile == lib_.AppPath + kScriptName;
    return row;
}
