#pragma once

#include <chrono>

#include "conversion/OutputCheck.h"

// Tells what a media file holds with libavformat: its streams, their length and the video's
// frame rate, and whether the first and last seconds of its picture and sound streams decode
// (libavcodec). Only local files are opened, as by AvMediaProbe. The last seconds are found by
// a seek; where the container only estimates its length from the bit rate (raw AAC, MP3
// without a header that tells it), the file is read to measure it (within AvRawReadBound). No
// file is read for longer than the bound: one that would take longer is told as TimedOut.
class AvMediaExaminer : public IMediaExaminer {
public:
    static constexpr std::chrono::milliseconds kDefaultBound{10000};

    explicit AvMediaExaminer(std::chrono::milliseconds bound = kDefaultBound);
    TMediaFacts Examine(const std::string& path) override;
    // As Examine, without decoding any of the file.
    TMediaFacts ExamineSource(const std::string& path) override;

private:
    TMediaFacts Read(const std::string& path, bool decode);

    std::chrono::milliseconds bound_;
};
