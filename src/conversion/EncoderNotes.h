#pragma once

#include <string>

// What an encoder says at the end of a run about the source's sound and pictures it could not
// use: damaged packets it skipped ("18 damaged audio packets skipped (of 390)") and gaps in the
// sound it filled with silence ("2 gaps in the audio filled with 1.10 s of silence (of 8.33 s)").
// Read from its output as it comes, in pieces that may cut a line anywhere; a line read again
// (the tail of a file read anew) counts once.
class TEncoderNotes {
public:
    // A stream that lost more than this share of its packets (or its sound) has too little left
    // for its output to count as converted.
    static constexpr double kMostLost = 0.1;

    void Take(const std::string& text);
    void Clear() { *this = TEncoderNotes(); }

    // The encoder's lines, joined by "; "; empty when it skipped nothing.
    std::string Text() const;
    // Why the row fails for what its source lost, e.g. "the source's audio could not be decoded:
    // 5572 of 6215 packets"; empty when every stream kept at least nine tenths.
    std::string LossFailure() const;

private:
    void TakeLine(const std::string& line);

    std::string partial_;  // the last, unfinished line (bounded)
    std::string lines_[3];  // the video's damage, the audio's damage, the audio's gaps
    int damaged_[2] = {0, 0}, packets_[2] = {0, 0};  // audio, then video
    double gapSeconds_ = 0, audioSeconds_ = 0;
};
