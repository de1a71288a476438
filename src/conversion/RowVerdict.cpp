#include "conversion/RowVerdict.h"

#include "conversion/EncoderNotes.h"
#include "conversion/EncoderRunner.h"
#include "conversion/OutputCheck.h"

namespace {

constexpr const char* kNotStarted = "The encoder could not be started.";
constexpr const char* kNoCommandLine = "No command line could be made for this file.";
constexpr const char* kNoOutput = "No output file was written.";

}  // namespace

std::string RunFailure(const TConversionRow& row, int exitCode, const std::string& lastMessage,
                       const IFileSystem& fs) {
    if (row.CommandLine.empty()) return kNoCommandLine;
    if (exitCode == IEncoderRun::kNoExitCode && lastMessage.empty()) return kNotStarted;
    if (exitCode != 0)
        return lastMessage.empty()
                   ? "The encoder ended with code " + std::to_string(exitCode) + "."
                   : lastMessage;
    if (row.OutputFile.empty() || !fs.FileExists(row.OutputFile))
        return lastMessage.empty() ? kNoOutput : lastMessage;
    return {};
}

void LogRowCommand(const TAppFunc& log, const TConversionRow& row) {
    log.WriteLog("parameter: " + row.CommandLine);
}

void LogRunFailure(const TAppFunc& log, const TConversionRow& row, const std::string& why) {
    log.WriteLog("Convert failure: " + row.Source + " -> " + why);
}

std::string JudgeLosses(const TAppFunc& log, const TConversionRow& row, const TEncoderNotes& notes) {
    const std::string said = notes.Text();
    if (said.empty()) return {};
    log.WriteLog("Convert note: " + row.Source + " -> " + said);
    const std::string why = notes.LossFailure();
    if (!why.empty()) LogRunFailure(log, row, why);
    return why;
}

void LogOutputCheckFailure(const TAppFunc& log, const TConversionRow& row, const std::string& why) {
    log.WriteLog("Output check failed. ->" + row.OutputFile + " " + why);
}

std::string CheckRowOutput(IMediaExaminer& examiner, const TConversionRow& row, const TAppFunc& log) {
    const TOutputExpectation expected = TOutputCheck::Expect(
        row.AudioOnly, examiner.ExamineSource(row.Source), row.StartSeconds, row.LengthSeconds);
    const std::string why = TOutputCheck::Judge(expected, examiner.Examine(row.OutputFile));
    if (!why.empty()) LogOutputCheckFailure(log, row, why);
    return why;
}
