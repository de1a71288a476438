#pragma once

#include "conversion/OutputCheck.h"

// Tells what a media file holds with libavformat: its streams, their length and the video's
// frame rate. Only local files are opened, as by AvMediaProbe. Where the container only
// estimates its length from the bit rate (raw AAC, MP3 without a header that tells it), an
// audio-only file is read to its end to measure it.
class AvMediaExaminer : public IMediaExaminer {
public:
    AvMediaExaminer();
    TMediaFacts Examine(const std::string& path) override;
};
