#pragma once

// The status text the encoders write and the progress dialog reads, both sides of the pipe in one
// place. The text is pieces separated by "="; for outputs with video the fifth piece begins with
// the output time in seconds, for audio-only outputs the third.

#include <cstdint>
#include <optional>
#include <string>

namespace kestrava::status {

struct Progress {
    int64_t frames = 0;     // video frames written
    double quality = 0;     // the video encoder's last quantiser
    int64_t bytes = 0;      // output bytes so far
    double seconds = 0;     // output time written so far
};

// "frame=N q=Q size=SkB time=T bitrate=Bkbits/s" or, audio-only, "size=SkB time=T bitrate=Bkbits/s".
// No line end.
std::string FormatStatus(const Progress& progress, bool withVideo);

// Whether a run's status is audio-only: the codec text (leading blanks aside) begins with
// "-acodec" and the output's extension is not exactly ".3gp". `output` is the output's path or
// only its extension.
bool StatusIsAudioOnly(const std::string& codecText, const std::string& output);

// The piece that begins with the output time ("12.34 bitrate"), whole; nullopt when the text
// has no such piece or the time is unknown ("10000000000").
std::optional<std::string> StatusTimeField(const std::string& status, bool audioOnly);

// The whole seconds of output time in one status text, limited to int's range; nullopt when the
// text has no time field, or the time is unknown ("10000000000") or unreadable.
std::optional<int> StatusSeconds(const std::string& status, bool audioOnly);

}  // namespace kestrava::status
