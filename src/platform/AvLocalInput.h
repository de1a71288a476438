#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <chrono>
#include <memory>
#include <string>

struct AvInputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using AvInput = std::unique_ptr<AVFormatContext, AvInputCloser>;

// The moment libavformat is to give up on an input; it asks between reads through the input's
// interrupt callback, so the moment may be moved while the input is read.
struct AvDeadline {
    std::chrono::steady_clock::time_point at = std::chrono::steady_clock::time_point::max();
};

// Opens a local regular file with libavformat, and nothing but that: a named pipe would hold
// the open until some writer came, a device can be read without end, a folder holds no media;
// links are followed. No other protocol is allowed, not even from inside a playlist, and a
// name such as "pipe:3.avi" stays a file name. With a deadline (which must outlive the input)
// libavformat gives up once it passes. Null when the file cannot be opened.
AvInput OpenLocalInput(const std::string& name, AvDeadline* deadline = nullptr);

// Any text file opens as "tty" (text rendered as video); a text file is no media.
bool IsTextInput(const AVFormatContext& input);
