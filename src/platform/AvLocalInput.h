#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <memory>
#include <string>

struct AvInputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using AvInput = std::unique_ptr<AVFormatContext, AvInputCloser>;

// Opens a local file with libavformat, and nothing but a local file: no other protocol, not
// even from inside a playlist, and a name such as "pipe:3.avi" stays a file name. Null when
// the file cannot be opened.
AvInput OpenLocalInput(const std::string& name);

// Any text file opens as "tty" (text rendered as video); a text file is no media.
bool IsTextInput(const AVFormatContext& input);
