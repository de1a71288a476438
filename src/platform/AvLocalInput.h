#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include "av/AvHandles.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using AvInput = kestrava::av::InputFormatPtr;

// The moment libavformat is to give up on an input; it asks between reads through the input's
// interrupt callback, so the moment may be moved while the input is read.
struct AvDeadline {
    std::chrono::steady_clock::time_point at = std::chrono::steady_clock::time_point::max();
};

// Opens a local regular file with libavformat, and nothing but that: a named pipe would hold
// the open until some writer came, a device can be read without end, a folder holds no media;
// links are followed. No other protocol is allowed, and a name such as "pipe:3.avi" stays a file
// name. Nothing the file names is opened: a playlist, a concatenation list, a manifest, an image
// sequence or a subtitle index is refused (encoder/SingleFileInput.h says why). With a deadline (which must outlive the input)
// libavformat gives up once it passes. Null when the file cannot be opened.
AvInput OpenLocalInput(const std::string& name, AvDeadline* deadline = nullptr);

// Any text file opens as "tty" (text rendered as video); a text file is no media.
bool IsTextInput(const AVFormatContext& input);

// What the packets read from where an input stands to its end tell of its time: each stream's
// earliest packet time and latest packet end, in the stream's own time base (AV_NOPTS_VALUE
// for a stream whose packets tell no time).
struct AvPacketSpan {
    std::vector<std::int64_t> first, end;
    int stampedPackets = 0;
    std::int64_t bytesRead = 0;  // how far into the file the packets reached
    bool reachedEnd = false;     // false: a packet could not be read (a damaged tail, the deadline)
};

// Reads packets until the end of the input or the first one that cannot be read.
AvPacketSpan ReadPacketSpan(AVFormatContext& input);

// Where the data of the longest stream, and of the longest sound stream, really end, in seconds
// from the start of each stream: the last `tailSeconds` before `toldSeconds` (the header's
// length) are read after a seek there; the whole input when the seek fails, finds nothing, or
// the container only guesses its times, and also when the sound ended before those last seconds.
struct AvStreamEnds {
    double any = 0;     // 0 when no packet tells its time
    double audio = -1;  // negative when no sound packet does
    // The packets did not read through to the end of the file: its data was cut off (a packet
    // its index names lies past the end) or is damaged there.
    bool cutOff = false;
};
AvStreamEnds MeasureStreamEnds(AVFormatContext& input, double toldSeconds, double tailSeconds);
