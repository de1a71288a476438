#pragma once

// The stages of a run, each the body of one pipeline thread, and the queues between them:
//
//   demux and decode -> videoDecoded -> frame selection, filter -> videoFiltered -> video encoder
//                    -> audioDecoded -> filter                  -> audioFiltered -> audio encoder
//
// Every stage stops early when the failure is set (which aborts the queues). A stop request aborts
// the queues as well: what they hold is dropped, the decoders and filters are not drained, and
// only the encoders give what they still hold, so that the trailer follows promptly.

#include "encoder/EncoderSettings.h"
#include "encoder/Encoders.h"
#include "encoder/FrameQueue.h"
#include "encoder/InputSource.h"
#include "encoder/Muxer.h"
#include "encoder/Orientation.h"
#include "encoder/Pipeline.h"
#include "encoder/StopSignal.h"
#include "encoder/TimedFrame.h"

#include <atomic>
#include <optional>
#include <string>

namespace kestrava::encoder {

struct StageQueues {
    // Decoded and filtered pictures go one by one; audio frames are small and go in batches.
    FrameQueue<TimedFrame> videoDecoded{8}, videoFiltered{8}, audioDecoded{64, 16}, audioFiltered{64, 16};
    void AbortAll() {
        videoDecoded.Abort();
        audioDecoded.Abort();
        videoFiltered.Abort();
        audioFiltered.Abort();
    }
};

// The run is coming to an early end: nothing more is worth decoding or filtering.
inline bool Ending(const Failure& failure) {
    return failure.Failed() || StopRequested();
}

// Set once a stream has all it needs, so that reading ends early (a stream not converted is
// done from the start).
struct StageFlags {
    std::atomic<bool> videoDone{false};
    std::atomic<bool> audioDone{false};
    // How far the source's sound has been decoded, in seconds of the output.
    std::atomic<double> audioDecodedTo{0};
};

// Packets a decoder could not decode, per stream: each cost only its own moment (audio as
// silence, video as the previous picture held); and the gaps in the audio's own times (sound the
// container lost), each filled with silence. Written by the demux stage, read after it ended.
struct DamagedPackets {
    int video = 0;
    int audio = 0;
    int videoPackets = 0;  // the packets given to each decoder
    int audioPackets = 0;
    int audioGaps = 0;
    double audioGapSeconds = 0;  // the silence put in the gaps
    double audioSeconds = 0;     // all the audio placed, that silence included
};
// The lines that count them at the end of a run ("3 damaged audio packets skipped (of 390)",
// "2 gaps in the audio filled with 1.10 s of silence (of 8.33 s)"), each ending in a line break;
// empty when nothing was damaged or missing.
std::string DamageSummary(const DamagedPackets& damaged);

// Reads the window (seeking close to its start), decodes, and queues the frames with their
// times relative to the window. sourceRate: the duration of video frames that give none. A
// packet the decoder reports damaged is skipped (the first of each stream is told on standard
// error); a failure to read the file itself, or to keep a decoder going, ends the run.
void DemuxAndDecode(Input& input, const ConvertedWindow& window, std::optional<Rational> sourceRate,
                    StageQueues& queues, StageFlags& flags, const Failure& failure, DamagedPackets& damaged);

// What the video filter needs to know of the source stream.
struct SourcePicture {
    Orientation orientation;  // of the stream's display matrix
    bool interlaced = false;  // the stream's field order says its frames are interlaced
};
SourcePicture SourcePictureOf(const AVStream* video);

// Constant-rate frame selection and the video filter. grid: the script's rate with convertfps.
void SelectAndFilterVideo(const VideoSettings& settings, AVPixelFormat format, const SourcePicture& source,
                          int64_t lengthMicros, std::optional<Rational> grid, StageQueues& queues,
                          StageFlags& flags, const Failure& failure);
// keepTimes: the pictures' pts are their times in the encoder's base (else they are numbered).
void EncodeVideo(const EncodedStream& video, bool keepTimes, StageQueues& queues, Muxer& muxer,
                 const Failure& failure);

void FilterAudio(AVCodecContext* encoder, double gain, int64_t lengthMicros, StageQueues& queues,
                 const Failure& failure);
// How a run's audio encoding is shared (ShareAudioEncoding in ParallelAudioEncoder.h): on how many
// encoder instances, in chunks of how many encoder frames (0: the shortest).
struct AudioSharing {
    int instances = 1;
    int firstChunkFrames = 0;  // each instance's first chunk
    int chunkFrames = 0;       // every later chunk
};
// stop: the run's stop request.
void EncodeAudio(const EncodedStream& audio, const AudioSharing& sharing, const std::atomic<bool>& stop,
                 StageQueues& queues, Muxer& muxer, StageFlags& flags, const Failure& failure);

}  // namespace kestrava::encoder
