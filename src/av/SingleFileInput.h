#pragma once

// Opening one local file with libavformat, and nothing that file names. Playlists, concatenation
// lists, streaming manifests, image sequences, subtitle indexes and scripts make libavformat open
// further files by the names written inside them; such a name can be a named pipe (whose open
// waits in the system, where no interrupt callback is asked), a device, or any file of the user's.
// A source is the one file chosen, so the demuxers that do that are refused, and whatever other
// demuxer asks to open a further file is refused that open.

extern "C" {
#include <libavformat/avformat.h>
}

#include <string>

namespace kestrava::av {

// True for a demuxer (by any of its names) that reads further files or streams named inside its
// input: concat, hls, dash, imf, image2, mlv, vobsub, sdp, rtsp, rtp, avisynth, vapoursynth.
bool OpensFurtherInputs(const char* demuxerNames);

// Adds to options what avformat_open_input needs to read only a local file ("file" as the only
// protocol) with a demuxer that opens nothing else. A negative AVERROR when it cannot.
int AddSingleFileOptions(AVDictionary** options);

// Makes the context refuse every I/O open but the first one, which avformat_open_input makes
// for the input itself. Call it on a fresh context, before avformat_open_input.
void RefuseFurtherOpens(AVFormatContext& context);

// The demuxer libavformat would read the file at url with, when it is one that opens further
// inputs; empty otherwise (and when the file cannot be read). Reads only the file's first bytes.
std::string FurtherInputsDemuxerOf(const std::string& url, const AVIOInterruptCB& interrupt);

}  // namespace kestrava::av
