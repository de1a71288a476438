#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include "av/AvHandles.h"

#include <chrono>
#include <climits>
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
// for a stream whose packets tell no time), and the seconds its packets last one by one.
struct AvPacketSpan {
    std::vector<std::int64_t> first, end;
    // Each stream's packets' own lengths added up: by the frame's header where it tells its
    // rate and sample count (ADTS, MPEG audio), else by the packet's duration; packets of neither add none.
    std::vector<double> seconds;
    // Whether every packet of the stream told its length by its header.
    std::vector<bool> byHeaders;
    std::vector<int> packets;  // each stream's packets read
    int stampedPackets = 0;
    std::int64_t firstByte = -1;  // where the first packet read starts; -1 when none tells
    std::int64_t bytesRead = 0;   // how far into the file the packets reached
    bool reachedEnd = false;     // false: a packet could not be read (a damaged tail, the deadline)
    bool reachedLimit = false;   // the read stopped at the byte it was to stop at
};

// Reads packets until the end of the input, the first one that cannot be read, or the first
// that starts at or past `untilByte`.
AvPacketSpan ReadPacketSpan(AVFormatContext& input, std::int64_t untilByte = INT64_MAX);

// How much of a stream whose container only guesses its length from the bit rate (raw AAC,
// MP3 without a header that tells its length, raw MPEG video) is read to measure it: the first
// `headBytes` whole (hours of sound at the usual bit rates, about a second's reading), which
// measures it exactly; of a larger file, `windows` stretches of `windowBytes` spread over the
// rest, whose seconds per byte tell the length of what lies between them. No more than
// headBytes + windows * windowBytes is read.
struct AvRawReadBound {
    std::int64_t headBytes = std::int64_t{256} << 20;
    int windows = 16;
    std::int64_t windowBytes = std::int64_t{1} << 20;
};

// Where the data of the longest stream, and of the longest sound stream, really end, in seconds
// from the start of each stream: the last `tailSeconds` before `toldSeconds` (the header's
// length) are read after a seek there; the whole input when the seek fails, finds nothing, or
// the container only guesses its times (within `raw`), and also when the sound ended before
// those last seconds.
struct AvStreamEnds {
    double any = 0;     // 0 when no packet tells its time
    double audio = -1;  // negative when no sound packet does
    // The packets did not read through to the end of the file: its data was cut off (a packet
    // its index names lies past the end) or is damaged there.
    bool cutOff = false;
    // The share of the file's bytes the packets read reached; below 1 when they stopped short
    // of its end (cut off, or the input's deadline passed).
    double readShare = 1;
};
AvStreamEnds MeasureStreamEnds(AVFormatContext& input, double toldSeconds, double tailSeconds,
                               const AvRawReadBound& raw = {});
