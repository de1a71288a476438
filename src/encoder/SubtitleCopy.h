#pragma once

// Subtitle streams copied as they are, on a reader of their own: the packets within the converted
// window, moved to its start (one that began before it begins at it, shortened).

#include "encoder/InputSource.h"
#include "encoder/Muxer.h"
#include "encoder/Pipeline.h"

#include <string>
#include <utility>
#include <vector>

namespace kestrava::encoder {

class SubtitleCopy {
public:
    // Opens the source once more and adds an output stream for each of the streams (indices of
    // the source) that the container can hold; the others are told on standard error and left
    // out. Nothing is opened when no stream is left.
    SubtitleCopy(const std::string& path, const std::vector<AVStream*>& streams, AVFormatContext* output);

    bool Empty() const { return pairs_.empty(); }
    // Reads the source to the window's end and writes the packets; ends early on a stop or a failure.
    void Run(const ConvertedWindow& window, Muxer& muxer, const Failure& failure);

private:
    std::optional<Source> source_;
    std::vector<std::pair<AVStream*, AVStream*>> pairs_;  // the reader's stream, the output's
};

}  // namespace kestrava::encoder
