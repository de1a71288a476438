#include "conversion/RowJudge.h"

#include <exception>

#include "conversion/BatchConversion.h"
#include "conversion/RowVerdict.h"
#include "storage/Errors.h"
#include "storage/NumberReading.h"
#include "text/EncoderStatusLine.h"

void TRowVerdictJudge::Judge(TRowResult& row, bool byOutputAlone, std::function<void()> judged) {
    try {
        // Known to have ended with 0 or not: an unknown end is judged as if it had, by the
        // output file it left.
        const int exitCode = byOutputAlone ? 0 : row.ExitCode;
        row.Reason = RunFailure(row.Row, exitCode, row.LastMessage, files_);
        if (!row.Reason.empty()) {
            LogRunFailure(log_, row.Row, row.Reason);
        } else {
            row.Reason = JudgeLosses(log_, row.Row, row.Notes);
            if (examiner_ != nullptr) {
                const std::string check = CheckRowOutput(*examiner_, row.Row, log_);
                row.Check = check.empty() ? "passed" : "failed";
                if (row.Reason.empty()) row.Reason = check;
            }
        }
    } catch (const std::exception& error) {
        if (row.Reason.empty()) row.Reason = error.what();
    }
    row.State = row.Reason.empty() ? TRowState::Converted : TRowState::Failed;
    judged();
}

bool TakeEncoderOutput(TRowResult& result, const std::string& text) {
    result.Notes.Take(text);
    const std::string line = TBatchConversion::LastLine(text);
    if (line.empty()) return false;
    result.LastMessage = line;
    // The newest line that holds a time, from the end back.
    for (std::size_t end = text.size(); end > 0;) {
        const std::size_t cut = text.find_last_of("\r\n", end - 1);
        const std::size_t begin = cut == std::string::npos ? 0 : cut + 1;
        const auto field =
            kestrava::status::StatusTimeField(text.substr(begin, end - begin), result.Row.AudioOnly);
        if (field) {
            try {
                result.Encoded = TextToNumber(*field);
                return true;
            } catch (const ConvertError&) {
                return false;
            }
        }
        if (cut == std::string::npos) break;
        end = cut;
    }
    return false;
}
