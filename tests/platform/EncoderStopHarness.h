#pragma once

// Stops the real favc part-way through a conversion by the program's own stop path: the command
// line from the builder, the POSIX runner, and the stopper over the /proc process table (SIGTERM
// at once, SIGKILL when the encoder is still there after the table's grace period). The favc
// copy runs under a name of its own, so no other encoder on the machine is ever signalled.
// Shared by the platform tests (a few stops) and the stop benchmark (many).

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/TAdvanceSystem.h"

struct StopOutcome {
    enum class Kind {
        Playable,   // favc stopped by itself and its output decodes cleanly
        NoOutput,   // no file: favc stopped before it had converted anything and said so, or the
                    // stop came while favc was still being loaded
        Finished,   // the run had ended before the stop came
        Broken,     // anything else: an output that does not decode, an encoder that had to be killed
    };
    Kind kind = Kind::Broken;
    int exitCode = -1;                 // the runner's: -1 when favc was ended by a signal
    std::chrono::milliseconds stopAt{};     // the stop, after favc appeared in the process table
    std::chrono::milliseconds endedAfter{}; // favc's end, after the stop
    std::string output;                // the output file
    std::string why;                   // for Broken: what was wrong
    std::string favcSaid;              // the last piece of favc's output
};

const char* KindName(StopOutcome::Kind kind);

// Empty when the ffprobe program decodes every frame of every stream of `path` without a
// complaint and finds at least one frame; otherwise what it said.
std::string PlayableProblem(const std::string& path);

// Makes a clip with the ffmpeg program: a moving test picture of `size` at 30 fps and a tone,
// `seconds` long; `codecs` are its ffmpeg codec options (for example "-c:v mpeg4 -c:a mp3").
bool MakeClip(const std::string& path, int seconds, const std::string& size, const std::string& codecs);

class EncoderStopHarness {
public:
    // `folder` receives the program folder (with favc copied in) and the outputs. `handOffPause`
    // is the runner's pause after each piece of output it hands on (the program's by default;
    // it paces the display only, and tests shorten it so that a run's end is seen sooner).
    EncoderStopHarness(const std::filesystem::path& folder, const std::string& favcPath,
                       std::chrono::milliseconds handOffPause = AdvanceSystemTiming{}.HandOffPause);
    ~EncoderStopHarness();
    EncoderStopHarness(const EncoderStopHarness&) = delete;
    EncoderStopHarness& operator=(const EncoderStopHarness&) = delete;

    // Converts `source` to output type 0..4 (MP4, MOV, AAC, M4A, MP3) with the quality preset's
    // options and presses Stop `moment` after favc has appeared; returns once favc has ended and
    // its output has been checked.
    StopOutcome Stop(const std::string& source, int outputType, std::chrono::milliseconds moment);
    // The same conversion without a stop: how long favc runs (zero when it failed).
    std::chrono::milliseconds TimeWholeRun(const std::string& source, int outputType);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};
