#pragma once

#include <optional>
#include <string>
#include <vector>

// The arithmetic of the progress dialog's speed and time left. Times are seconds on a steady
// clock; lengths are seconds of output.
//
// A row's speed is how far the status text's time went from the row's first time to its latest
// over the time in between; until they are a second apart, its time over the time since its
// encoder started (which counts the encoder's start and the status text's way to the dialog
// as well). The last status text, the one that reaches the end of the segment, comes when the
// encoder ends rather than on its beat, and is left out of the speed. The time left adds up, at the speed seen so far in the batch (the rows' output over
// their time, as for their speeds), what each row still needs: a row still to start
// waits 2 s before its encoder starts and is looked for first 3 s after that, so it takes
// 2 s plus the longer of 3 s and its encoding; the row in progress takes the longer of its
// encoding still to do and what remains of its own waits.
class TTimeLeft {
public:
    static constexpr double kStartWait = 2.0;
    static constexpr double kFirstLookWait = 3.0;

    // A new batch: the segment lengths of its checked rows, in order.
    void Start(std::vector<double> segments);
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

    // Statuses this far apart measure a row's speed by themselves.
    static constexpr double kMeasureSpan = 1.0;

private:
    // The output and the time a row's speed is measured over, so far.
    void RowMeasure(double& output, double& time) const;
    std::optional<double> BatchSpeed() const;
    double RowsToStartFrom(std::size_t first, double speed) const;

    std::vector<double> segments_;
    int row_ = -1;               // the row in progress, or the last one ended
    bool rowActive_ = false;     // started and not ended
    double rowStartedAt_ = 0;
    std::optional<double> encoderStartedAt_;
    double encoded_ = 0;         // the row's output so far
    double encodedAt_ = 0;       // when the status told it
    // The times the row's speed is measured from: its first above nothing, and its latest.
    std::optional<double> firstEncoded_;
    double firstEncodedAt_ = 0;
    double measured_ = 0;
    double measuredAt_ = 0;
    double doneOutput_ = 0;      // of the rows ended, as measured
    double doneTime_ = 0;
};
