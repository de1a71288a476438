#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conversion/BatchTimings.h"

// The arithmetic of the progress dialog's speed and time left. Times are seconds on a steady
// clock; lengths are seconds of output.
//
// An encoder starts fast (its first status texts show about 30 % above the speed it settles
// to) and then holds its pace, so a row's speed is taken over the latest kSettleWindow seconds
// of its status texts once it has that many, and until then over everything since its encoder
// started (start-up included, which offsets the fast start). Four seconds are eight status
// texts: long enough for the fast start to have faded from the window, short enough to follow
// a change of pace. The last status text, the one that reaches the end of the segment, comes
// when the encoder ends rather than on its beat, and is left out of the speed.
//
// Rows still to come are reckoned at the batch's speed: the rows' output over their encoders'
// whole time, from each start, since every row pays its encoder's start again. Each row also
// waits as the batch does (TBatchTimings): StartDelay before its encoder starts, the first look
// FirstPollDelay after that, and after its encoding the time the batch took to see the encoder
// gone, free the run and check the output; that last wait is measured on every row that ended.
// Before the first has, it is taken as one beat of the status texts (the runner hands the
// encoder's output over on a beat and ends one beat after the last piece) and one and a half
// PollInterval (the looks that find the encoder gone and the run ended).
class TTimeLeft {
public:
    static constexpr double kSettleWindow = 4.0;

    // A new batch: the segment lengths of its checked rows, in order, and its waits.
    void Start(std::vector<double> segments, TBatchTimings timings = {});
    void RowStarted(double now);
    void EncoderStarted(double now);
    // The status text of the row in progress reports `seconds` of output.
    void Encoded(double seconds, double now);
    void RowEnded(double now);

    // Seconds of output per second for the file in progress; nothing before its first time.
    std::optional<double> Speed() const;
    // Nothing before the batch has a speed.
    std::optional<double> SecondsLeft(double now) const;

    // "Speed: 2.4x" and "Time left: 00:03:25"; empty for nothing.
    static std::string SpeedText(std::optional<double> speed);
    static std::string TimeLeftText(std::optional<double> seconds);

private:
    struct Status {
        double At;
        double Seconds;
    };
    // The output and the encoder's time since its start, of the row in progress.
    void RowWhole(double& output, double& time) const;
    std::optional<double> BatchSpeed() const;
    double EndWait() const;
    double RowsToStartFrom(std::size_t first, double speed) const;

    std::vector<double> segments_;
    double startWait_ = 2, firstLookWait_ = 3, pollInterval_ = 0.1;
    int row_ = -1;               // the row in progress, or the last one ended
    bool rowActive_ = false;     // started and not ended
    double rowStartedAt_ = 0;
    std::optional<double> encoderStartedAt_;
    double encoded_ = 0;         // the row's output so far
    double encodedAt_ = 0;       // when the status told it
    std::vector<Status> measured_;  // the row's status texts that measure its speed
    double doneOutput_ = 0;      // of the rows ended, and their encoders' time
    double doneTime_ = 0;
    double endWaits_ = 0;        // measured after the encoding of the rows ended
    int endWaitCount_ = 0;
    double beats_ = 0;           // the time between the status texts of a row, as they came
    int beatCount_ = 0;
};
