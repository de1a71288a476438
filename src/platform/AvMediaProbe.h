#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "conversion/OutputCheck.h"
#include "media/MediaProbe.h"

// How long the probe may take over one file. libavformat is interrupted when a limit passes, so
// that no input (a file on a hung network mount, say) can hold the window for ever.
struct AvProbeLimits {
    // Opening the file and reading its streams; a file not read by then has no duration.
    std::chrono::milliseconds open{15000};
    // Reading through a stream whose container only guesses its length from the bitrate; when
    // it passes, the length of the part read is scaled up by the file's size.
    std::chrono::milliseconds measure{10000};
};

// Reads durations with libavformat: open the file, find its streams, read the duration.
// Only regular local files are opened (no named pipe, device or folder, no other protocol), and
// nothing they name (a playlist or any other input that names further files has no duration), and libav's own log is silenced for the whole process.
class AvMediaProbe : public IMediaProbe {
public:
    // Told what a file holds as the output check reads a source (ReadStreamFacts), from the
    // probe's own reading of it: for each file read in time whose length the probe measured
    // from its streams' end (not one it had to read through because its container only guesses).
    using FactsKeeper = std::function<void(const std::string& name, const TMediaFacts& facts)>;

    explicit AvMediaProbe(AvProbeLimits limits = {});
    std::int64_t GetMediaMilliseconds(const std::string& name) override;
    std::int64_t ReadMedia(const std::string& name, std::string& summary) override;
    void KeepFacts(FactsKeeper keeper) { keeper_ = std::move(keeper); }

private:
    AvProbeLimits limits_;
    FactsKeeper keeper_;
};
