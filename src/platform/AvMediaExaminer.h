#pragma once

#include <chrono>

#include "conversion/OutputCheck.h"

// Tells what a media file holds with libavformat: its streams, their length and the video's
// frame rate, and whether its picture and sound streams decode (libavcodec): a few frames at
// the start of each, its last half second (from the key frame before it), and between them the
// pictures that decode on their own, every packet read and one of nothing but zeros taken for
// damage. Only local files are opened, as by AvMediaProbe. The end is found by a seek; where
// the container only estimates its length from the bit rate (raw AAC, MP3 without a header that
// tells it), the file is read to measure it (within AvRawReadBound). No file is read for longer
// than the bound: one that would take longer is told as TimedOut.
struct AVFormatContext;

// What Examine tells of an input whose streams were found, without decoding it: its streams,
// the length it tells and where its data ends (what ExamineSource gives). AvMediaProbe reads its
// files so as well, so that a source it read need not be read again for the check.
TMediaFacts ReadStreamFacts(AVFormatContext& input);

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
