#pragma once

#include <string>

// What the list says about one row of the last batch: its result cell's text, the cell's tooltip
// (the whole output path, or the whole reason), and the output a converted row made.
struct TRowOutcome {
    std::string Text;
    std::string Tip;
    std::string Output;  // the output file of a converted row; empty otherwise
};

// Where a batch tells the list what became of each row. Rows are named by their index in the
// list when the batch started; the window keeps each result with its row after that, whatever
// rows are removed meanwhile.
class IRowResults {
public:
    virtual ~IRowResults() = default;
    // A new batch: every row's result goes.
    virtual void ClearRowResults() = 0;
    virtual void ShowRowResult(int row, const TRowOutcome& outcome) = 0;
};

// The whole percent of a row's segment of `length` seconds that `encoded` seconds make, 0 to
// 99 (a row is done only when it has ended); 0 while the length is unknown.
int RowPercent(double encoded, double length);

// The texts of the result cell.
// "Converting 42 %": `encoded` seconds written of a segment of `length` seconds (none known: 0 %),
// never 100 % before the row has ended.
TRowOutcome ConvertingOutcome(double encoded, double length);
// "Converted → clip.mp4", the whole path as the tip. With a note of what the encoder skipped or
// filled in ("18 damaged audio packets skipped (of 390)"), "Converted: " and the note's first
// line, the whole path and the whole note as the tip: an output that lacks some of its source is
// told in its row, not in the log alone.
TRowOutcome ConvertedOutcome(const std::string& outputFile, const std::string& note = {});
// "Failed: " and the reason's first line; the whole reason as the tip.
TRowOutcome FailedOutcome(const std::string& reason);
// "Stopped (partial, plays to 0:19)" for a partial output of `seconds` seconds; "Stopped (no
// output)" when the encoder wrote none.
TRowOutcome StoppedOutcome(const std::string& outputFile, bool outputExists, double seconds);
// "Skipped: already converted": the row's output exists and the batch skips such rows; the
// existing output's whole path as the tip.
TRowOutcome SkippedOutcome(const std::string& outputFile);
// A checked row the batch never reached because it was stopped.
TRowOutcome NotConvertedOutcome();

// Minutes and seconds, "0:19", "12:05"; from an hour on "1:02:03". Cut to whole seconds.
std::string PlayTimeText(double seconds);
