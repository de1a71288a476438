#pragma once

// AAC on several encoder instances at once. The AAC encoder has no threads of its own, and it is
// the costly part of every MP4, MOV, M4A and AAC output; but its frames hang together only
// loosely: through the overlap of each frame's transform with the next, the psychoacoustic
// model's memory and the rate control's level, all of which settle within a few frames. So the
// audio is cut into chunks of whole encoder frames, and each chunk goes to a fresh instance
// together with a few frames of the audio before it (the lead-in, whose packets are dropped) and
// the two frames after it (which the encoder looks ahead into). The chunks' packets are written
// in order, timed as one instance times them: the first chunk keeps the encoder's priming, the
// last its flush, so the stream has exactly the length, priming and padding of one instance.
//
// Every instance is opened with the same settings; one whose stream configuration (extradata,
// frame size, priming) differs from the stream's fails the run.
//
// A stop (StopRequested) ends the input; the chunks in hand are still encoded, but only for a
// short while: then each instance cuts its chunk where it is and flushes, and the stream ends at
// the first chunk cut short (the chunks after it are dropped), so that favc still ends well
// within the grace period before it is killed, with the audio it has.

#include "encoder/Encoders.h"
#include "encoder/FrameQueue.h"
#include "encoder/Muxer.h"
#include "encoder/Pipeline.h"
#include "encoder/Stages.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kestrava::encoder {

// No more instances than this, whatever the processors: beyond it the chunks' lead-in costs more
// than another processor gives back on the lengths Kestrava converts.
inline constexpr int kMaxAudioInstances = 8;

// The chunk: encoder frames of the chunk's own, and of the audio before it that each instance
// but the first encodes and drops.
//
// Lead-in, measured on the tone sweep, noise bursts and click train of EncoderParallelAac_test
// (stereo, 44.1 kHz, 128 kb/s, 256-frame chunks), as the error in the two frames around a seam over
// the one instance's there:
//   lead-in  0 frames: +15.5 to +18.9 dB on the sweep (a click: the fresh encoder's first frame)
//   lead-in  2 / 4 / 8: up to +5.1 / +5.8 / +3.7 dB on the sweep, +1.5 / +0.2 / +0.5 dB elsewhere
//   lead-in 12: +0.3 to +1.0 dB on the sweep, +1.1 dB at most elsewhere; segmental SNR 0.001 dB
//               below the one instance's on the sweep
//   lead-in 16 / 32: up to +1.5 / +1.8 dB: nothing more to gain, the rest is the encoder's
//               long memory (its rate control and perceptual entropy range), which no short
//               lead-in restores.
//
// Chunk length: a fresh instance is dear at first. Its rate control starts far from where it
// settles and codes many of its first frames several times over: 256-frame chunks took 0.14 s
// of processor each (the lead-in included) where one instance spends 0.114 s on 256 frames of the
// same 60-second job, and the whole job took 1.8 to 2.3 s of processor in 256-frame chunks, 1.6
// to 1.8 s in 512-frame ones, 1.2 to 1.6 s in 1024-frame ones and 1.15 to 1.6 s on one instance
// (a busy machine: every figure is a spread of three runs). So the chunks are as long as they may
// be: the expected length shared out evenly in a multiple of the instances (one chunk each for
// the 60-second job), but no longer than kMaxAudioChunkFrames, which bounds the memory (a chunk
// of stereo at 48 kHz is 8.4 MB per 1024 frames; about instances + 3 chunks are held at once)
// and no shorter than kMinAudioChunkFrames, where the lead-in (13 frames with the priming
// packet) would cost more than 5%. Peak resident size on 2 processors: 87 MB for the 60-second
// MP4 job of encoder_bench (one instance: 67 MB), 137 MB for two hours of audio to stereo M4A
// (87 MB with 256-frame chunks).
inline constexpr int kMinAudioChunkFrames = 256;
inline constexpr int kMaxAudioChunkFrames = 1536;
inline constexpr int kAudioLeadInFrames = 12;

// The chunk length for audio of about expectedFrames encoder frames (0: not known) on instances.
int AudioChunkFrames(int64_t expectedFrames, int instances);

// How many instances the run's audio is encoded on: the processors favc may run on, at most
// kMaxAudioInstances, for the AAC encoder; 1 for every other encoder (LAME's bit reservoir ties
// its frames together). With the environment variable KESTRAVA_ENCODER_DEBUG set, the count is
// written to standard error ("audio encoder instances: N").
int AudioEncoderInstances(const EncodedStream& audio);

// The audio encode stage on instances > 1 instances (the caller keeps 1 on the stage's own path).
void EncodeAudioOnInstances(const EncodedStream& audio, int instances, StageQueues& queues, Muxer& muxer,
                            StageFlags& flags, const Failure& failure);

class ParallelAacEncoder {
public:
    // audio: the stream's own encoder (whose configuration is the stream's) and the opener of
    // more; the instances start at once and wait for chunks.
    ParallelAacEncoder(const EncodedStream& audio, int instances, Muxer& muxer, const Failure& failure);
    // Ends the instances without writing what they still hold.
    ~ParallelAacEncoder();
    ParallelAacEncoder(const ParallelAacEncoder&) = delete;
    ParallelAacEncoder& operator=(const ParallelAacEncoder&) = delete;

    // The next frame: the encoder's frame size (only the last may be short), timed in the
    // encoder's time base. Throws an instance's failure.
    void Add(FramePtr frame);
    // The end of the input: the last chunk keeps the flush; returns once every packet is
    // written. Throws an instance's failure.
    void Finish();

private:
    struct Chunk {
        int64_t index = 0;
        std::vector<FramePtr> frames;   // lead-in, own frames, tail
        int own = 0;                    // own frames so far
        int tail = 0;                   // frames after the own ones
        int64_t keepFrom = INT64_MIN;   // packets timed before this belong to the lead-in
        int64_t keepUntil = INT64_MAX;  // packets timed from this on belong to the next chunk
    };

    void Submit(std::unique_ptr<Chunk>& chunk);
    void Work();
    void Encode(Chunk& chunk);
    void CheckSameStream(const AVCodecContext* instance) const;
    // Whether a stop was requested long enough ago that chunks are to be cut short.
    bool CutNow();
    // cut: the chunk ends before its own end; nothing after it is written.
    void Deliver(int64_t index, std::vector<PacketPtr> packets, bool cut);
    void Stop();
    void ThrowInstanceFailure();

    const EncodedStream& audio_;
    const int chunkFrames_;
    Muxer& muxer_;
    const Failure& failure_;

    // The feeding side (the stage's thread only).
    std::unique_ptr<Chunk> collecting_;  // takes the frames as its own
    std::unique_ptr<Chunk> waiting_;     // full, waiting for its tail
    std::deque<FramePtr> recent_;        // the last frames, the next chunk's lead-in
    int64_t nextIndex_ = 0;

    FrameQueue<std::unique_ptr<Chunk>> chunks_;
    std::vector<std::thread> instances_;

    // Finished chunks waiting for those before them, and whether each was cut short.
    std::mutex deliverMutex_;
    std::map<int64_t, std::pair<std::vector<PacketPtr>, bool>> finished_;
    int64_t nextToWrite_ = 0;
    bool ended_ = false;  // a chunk cut short was written: the stream ends there

    std::atomic<int64_t> stopSeenAt_{0};  // steady-clock nanoseconds, 0: no stop seen

    std::mutex errorMutex_;
    std::exception_ptr error_;  // an instance's first failure
};

}  // namespace kestrava::encoder
