// The batch's check of a row that converted: its output opened and judged.
#include "conversion/BatchConversion.h"
#include "conversion/OutputCheck.h"
#include "media/TimeCode.h"
#include "storage/Errors.h"

namespace {

// The row's start and length in seconds, as its command line gave them; a length that cannot
// be read is not judged.
void ReadSegment(const TCustomProc& proc, double& start, double& length) {
    start = 0;
    length = -1;
    try {
        std::int64_t seconds = 0;
        if (ReadTimeCode(proc.SegmentStart, seconds)) start = static_cast<double>(seconds);
        length = StrToIntStrict(proc.SegmentLength);
    } catch (const ConvertError&) {
    }
}

}  // namespace

void TBatchConversion::CheckOutput() {
    if (examiner_ == nullptr) return;
    TCustomProc& proc = c_.proc;
    double start = 0, length = -1;
    ReadSegment(proc, start, length);
    const TOutputExpectation expected = TOutputCheck::Expect(
        TOutputCheck::AudioOnly(proc.Lib().ConvertParam), examiner_->Examine(rowFile_), start, length);
    const std::string why = TOutputCheck::Judge(expected, examiner_->Examine(proc.OutputFile));
    if (why.empty()) return;
    failed_.push_back(TFailedRow{rowFile_, why});
    proc.Lib().AppFunc().WriteLog("Output check failed. ->" + proc.OutputFile + " " + why);
}
