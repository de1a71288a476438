// A row's build as one value.
#include "conversion/CustomProc.h"
#include "conversion/OutputCheck.h"
#include "media/TimeCode.h"
#include "storage/Errors.h"

TConversionRow TCustomProc::BuildRow(const std::string& FileName) {
    TConversionRow row;
    row.Source = FileName;
    row.CommandLine = BuildConvertParameter(FileName);
    row.OutputFile = OutputFile;
    // The segment as the command line carries it ("-ss <start> -t <length>"), so that what is
    // judged is what was asked for.
    try {
        std::int64_t start = 0;
        if (ReadTimeCode(SegmentStart, start)) row.StartSeconds = static_cast<double>(start);
        if (!SegmentLength.empty()) row.LengthSeconds = StrToIntStrict(SegmentLength);
    } catch (const ConvertError&) {
        row.LengthSeconds = -1;
    }
    const TConvertParameterStruct& p = lib_.ConvertParam;
    row.AudioOnly = TOutputCheck::AudioOnly(p);
    row.UsesScript = p.InputFile == lib_.AppPath + kScriptName;
    return row;
}
