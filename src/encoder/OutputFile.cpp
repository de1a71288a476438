/*
 * Checks the output path, creates the file, and writes its container header and trailer.
 * CheckOutputPath runs before anything is opened. OpenOutputFile then creates the file under an
 * InputWatch, so a blocked open can end on a stop or after the limit, and checks again that a
 * regular file was opened. CarryTags and WriteHeader act on the opened context before packets are
 * written, and WriteTrailer finishes and closes it and hands the file's size to the Muxer.
 */
#include "encoder/OutputFile.h"

#include "encoder/EncoderOptions.h"
#include "encoder/InputWatch.h"
#include "encoder/RegularFile.h"
#include "encoder/StopSignal.h"

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrava::encoder {
namespace {

// Matches by device and inode, so a relative path, a symlink or a hard link to the source is
// caught. It is false when either stat fails, as for an output not yet created.
bool SamePath(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool Exists(const std::string& path) {
    struct stat s {};
    return ::stat(path.c_str(), &s) == 0;
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// The ISO muxers, whose index is moved to the front of a finished file.
bool IsIsoMuxer(const std::string& name) {
    return name == "mp4" || name == "mov" || name == "ipod" || name == "3gp" || name == "3g2" || name == "psp";
}

}  // namespace

void CheckOutputPath(const std::string& sourcePath, const std::string& output, bool overwrite) {
    // This is checked before the overwrite test, so -y never lets the source be truncated.
    if (SamePath(sourcePath, output))
        throw UsageError("the output file is the source itself: " + Quoted(output));
    if (!overwrite && Exists(output))
        throw UsageError("the output file " + Quoted(output) + " exists; add -y to overwrite it");
    // A named pipe would hold the open until a reader came; a device or a folder is no file.
    if (Exists(output))
        if (const std::string why = WhyNotARegularFile(output); !why.empty())
            throw UsageError("cannot write the output file " + Quoted(output) + ": " + why);
}

bool OpenOutputFile(OutputContext& oc, const std::string& output, std::chrono::milliseconds limit) {
    // Something put in the file's place since the check (a named pipe) could still make the open
    // wait: the watch ends the wait on a stop, or when the limit has passed.
    InputWatch watch;
    try {
        InputWatch::Reading opening(watch, limit);
        oc.OpenFile();
    } catch (const EncoderError&) {
        // A stop during a blocked open is no error: returning false lets the caller end without
        // one.
        if (StopRequested())
            return false;
        if (watch.TimedOut()) {
            char seconds[32];
            // %g prints the limit without trailing zeros, so 15000 ms reads as 15.
            std::snprintf(seconds, sizeof seconds, "%g", limit.count() / 1000.0);
            throw EncoderError("cannot create the output file " + Quoted(output) + ": it did not open within " +
                               seconds + " seconds");
        }
        throw;
    }
    // Checked again after the open, because the path may have been replaced after CheckOutputPath
    // ran.
    if (const std::string why = WhyNotARegularFile(output); !why.empty()) {
        oc.CloseFile();
        throw UsageError("cannot write the output file " + Quoted(output) + ": " + why);
    }
    return true;
}

OutputFileGuard::~OutputFileGuard() {
    // Only an armed guard deletes; Keep disarms it, and unlink's result is ignored.
    if (armed_)
        ::unlink(path_.c_str());
}

void CarryTags(const AVDictionary* sourceTags, const AVDictionary* audioTags, AVFormatContext* oc) {
    const std::string muxer = oc->oformat->name;
    if (muxer != "mp4" && muxer != "mov" && muxer != "ipod" && muxer != "mp3" && muxer != "matroska" &&
        muxer != "webm" && muxer != "ogg" && muxer != "opus" && muxer != "flac")
        return;
    const auto filled = [](const AVDictionary* tags, const char* key) -> const AVDictionaryEntry* {
        const AVDictionaryEntry* tag = av_dict_get(tags, key, nullptr, 0);  // any letter case
        // An empty value counts as absent, so the audio stream's tag of that name can fill it.
        return tag && *tag->value ? tag : nullptr;
    };
    for (const char* key :
         {"title", "artist", "album", "album_artist", "date", "creation_time", "genre", "track", "comment"}) {
        const AVDictionaryEntry* tag = filled(sourceTags, key);
        if (!tag)
            tag = filled(audioTags, key);
        if (tag)
            Check(av_dict_set(&oc->metadata, key, tag->value, 0), "cannot set the output's tags");
    }
}

void WriteHeader(OutputContext& oc, const OutputPlan& plan) {
    AVDictionary* muxOptions = nullptr;
    if (IsIsoMuxer(plan.muxer->name))
        av_dict_set(&muxOptions, "movflags", "+faststart", 0);
    if (plan.target && plan.target->muxRate)
        av_dict_set_int(&muxOptions, "muxrate", plan.target->muxRate, 0);
    if (plan.target && plan.target->packetSize)
        oc->packet_size = static_cast<unsigned>(plan.target->packetSize);
    const int headerResult = avformat_write_header(oc.get(), &muxOptions);
    // Freed before Check, so the dictionary is not leaked when the header fails; options the muxer
    // did not take are dropped without a report.
    av_dict_free(&muxOptions);
    Check(headerResult, "cannot write the output file's header");
}

void WriteTrailer(OutputContext& oc, Muxer& muxer, bool stopped) {
    // This clears the +faststart that WriteHeader set for ISO muxers.
    if (stopped && IsIsoMuxer(oc->oformat->name))
        Check(av_opt_set(oc->priv_data, "movflags", "-faststart", 0), "cannot finish the output file");
    Check(av_write_trailer(oc.get()), "cannot finish the output file");
    // The size is read before CloseFile. avio_size is negative when the size cannot be told, so
    // SetFinalBytes only ever gets a positive size.
    const int64_t bytes = oc->pb ? avio_size(oc->pb) : 0;
    // This catches a write error that the trailer call itself did not return.
    if (oc->pb && oc->pb->error < 0)
        Check(oc->pb->error, "cannot write the output file");
    oc.CloseFile();
    if (bytes > 0)
        muxer.SetFinalBytes(bytes);
}

}  // namespace kestrava::encoder
