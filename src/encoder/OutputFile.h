#pragma once

// The output file: the checks before it is created, its header, its trailer, and its removal
// when the run fails after creating it.

#include "encoder/AvSupport.h"
#include "encoder/Muxer.h"
#include "encoder/OutputPlan.h"

#include <chrono>
#include <string>

namespace kestrava::encoder {

// Throws UsageError when the output is the source itself, exists without -y, or is something
// other than a regular file (a named pipe, a device, a folder).
void CheckOutputPath(const std::string& sourcePath, const std::string& output, bool overwrite);

// Creates (or truncates) the output file. False when a stop came while the system kept the open
// waiting; throws EncoderError when it cannot be created or waited past the limit, UsageError
// when what was opened is no regular file (it is closed again, and left as it was found).
bool OpenOutputFile(OutputContext& oc, const std::string& output,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(15000));

// Deletes the output file when the run fails after creating it.
class OutputFileGuard {
public:
    explicit OutputFileGuard(std::string path) : path_(std::move(path)) {}
    ~OutputFileGuard();
    OutputFileGuard(const OutputFileGuard&) = delete;
    OutputFileGuard& operator=(const OutputFileGuard&) = delete;
    void Arm() { armed_ = true; }
    void Keep() { armed_ = false; }

private:
    std::string path_;
    bool armed_ = false;
};

// The source's tags that the output container holds in tags of its own (MP4, MOV and M4A atoms,
// MP3's ID3v2, Matroska and WebM tags, the comments of Ogg, Opus and FLAC): title, artist, album, album_artist, date, creation_time, genre, track, comment.
// Each is taken from the file's global tags, or, where the file has none of that name, from its
// audio stream's (Ogg, FLAC in Ogg and Opus keep their comments on the stream); keys in any
// letter case. Nothing else (no rotation, chapters or the source's encoder). The MOV muxer writes
// no album_artist and no track: a MOV output holds the other seven.
void CarryTags(const AVDictionary* sourceTags, const AVDictionary* audioTags, AVFormatContext* oc);

// Writes the container's header (with the plan's muxer options) to the opened file.
void WriteHeader(OutputContext& oc, const OutputPlan& plan);
// Writes the trailer, closes the file and gives the muxer the file's final size. The output of a
// stopped run keeps its index where the media ends: moving it to the front would rewrite the
// whole file, which on a long output takes longer than a stop may.
void WriteTrailer(OutputContext& oc, Muxer& muxer, bool stopped);

}  // namespace kestrava::encoder
