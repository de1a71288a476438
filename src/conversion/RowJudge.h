#pragma once

#include <functional>
#include <string>

#include "conversion/RowResult.h"
#include "storage/AppFunc.h"
#include "storage/FileSystem.h"

class IMediaExaminer;

// Judges a row whose encoder has ended: sets its Reason, Check and State (Converted or
// Failed), then calls `judged`, at once or later on the loop's thread (a judge that examines
// the files away from it). `byOutputAlone`: the row's exit code is unknown, only its output
// file tells.
class IRowJudge {
public:
    virtual ~IRowJudge() = default;
    virtual void Judge(TRowResult& row, bool byOutputAlone, std::function<void()> judged) = 0;
};

// The window's verdict, given at once: the exit code and the output file, what its source lost
// (the encoder's notes), then the output check (when there is an examiner); a failure is logged
// as the window logs it.
class TRowVerdictJudge : public IRowJudge {
public:
    TRowVerdictJudge(const IFileSystem& files, IMediaExaminer* examiner, const TAppFunc& log)
        : files_(files), examiner_(examiner), log_(log) {}
    void Judge(TRowResult& row, bool byOutputAlone, std::function<void()> judged) override;

private:
    const IFileSystem& files_;
    IMediaExaminer* examiner_;
    const TAppFunc& log_;
};

// Takes the newest piece of a row's encoder output: its last line becomes the row's last message
// and the time of its newest status line the row's encoded seconds (an encoder's last status may
// be followed by its closing words in the same piece); its notes of what was skipped are kept.
// True when the encoded seconds were read.
bool TakeEncoderOutput(TRowResult& result, const std::string& text);
