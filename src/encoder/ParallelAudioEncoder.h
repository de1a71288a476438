#pragma once

// AAC (and MP3, below) on several encoder instances at once. The AAC encoder has no threads of
// its own, and it is the costly part of every MP4, MOV, M4A and AAC output; but its frames hang
// together only loosely: through the overlap of each frame's transform with the next (a few
// frames of lead-in restore it), the psychoacoustic model's memory and the rate control's level.
// Those last two take about 300 frames to settle in a fresh encoder, which meanwhile codes its
// frames dearer and a few dB worse (aac_start_bench): the output has that stretch once where one
// instance starts at the beginning, and again where each further instance starts its first chunk.
//
// So the audio is cut into chunks of whole encoder frames, and the chunks are handed out to the
// instances in turn (always the same chunks to the same instance, so that the output is the same
// from run to run on as many processors). An instance keeps its encoder from one chunk to its
// next (a fresh encoder's rate control starts far from where it settles and codes its first
// frames several times over): before each chunk it encodes a few frames of the audio before it
// (the lead-in, whose packets are dropped together with anything the instance still held of its
// previous chunk), and after it the two frames the encoder looks ahead into. The chunks' packets
// are written in order, timed as one instance times them: the first chunk keeps the encoder's
// priming, the last its flush, so the stream has exactly the length, priming and padding of one
// instance.
//
// MP3 (LAME) is shared the same way, with one thing more: LAME's frames hang together through its
// bit reservoir too (a frame's data may begin in the frames before it), so the first frame kept of
// a chunk points back into its instance's lead-in. Each instance's frames are taken apart as they
// come, and the kept ones laid out again as one stream as they are written (Mp3FrameJoiner.h); only
// at constant bit rates where that always succeeds (Mp3JoinsAlways), else MP3 keeps one instance.
//
// Every instance is opened with the same settings; one whose stream configuration (extradata,
// frame size, priming) differs from the stream's fails the run.
//
// The packets of the earliest chunk in hand are written as they come (those of later chunks wait
// for it), so that the stream's time rises steadily.
//
// A stop (the run's stop flag, set by a stop signal) ends the input: no chunk starts after it, and
// the chunks in hand are encoded on for a short while only; then each instance cuts its chunk
// where it is and flushes.
// The stream ends at the first chunk not encoded whole, so that favc still ends well within the
// grace period before it is killed, with its audio continuous and no further on than the input
// it was given; in a file with pictures, no further than the last picture written (the pictures
// still queued when the stop came are dropped, the audio in hand would outlast them).

#include "encoder/Encoders.h"
#include "encoder/FrameQueue.h"
#include "encoder/Mp3FrameJoiner.h"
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
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace kestrava::encoder {

// No more instances than this, whatever the processors: each costs a lead-in per chunk, and the
// rest of the run (decoding, filtering, the muxer) is one thread each.
inline constexpr int kMaxAudioInstances = 8;

// Encoder frames before a chunk that its instance encodes and drops: enough for the transform's
// overlap, the psychoacoustic model and the rate control to settle, so that the frames around a
// seam are coded as one instance codes them (EncoderParallelAudio_test's seam bound). Without a
// lead-in a chunk starts with the click of a fresh encoder's first frame, and a few frames still
// leave a step on tonal signals; beyond 12 there is nothing to gain: what remains is the
// encoder's long memory (its rate control and perceptual entropy range), which no lead-in restores.
inline constexpr int kAudioLeadInFrames = 12;

// The shortest chunk, in encoder frames, and the length of every chunk where the run's length is not
// known. Each chunk costs its instance the lead-in and the two frames after it (14 frames: 5.5 % of
// 256), and more than that: the jump to a chunk far from the last disturbs the encoder's rate
// control, which codes the next few frames several times over and takes many more to settle. A
// chunk in flight is 2 MB for stereo at 48 kHz; the run holds at most two chunks per instance (the
// one it encodes and the next, queued for it), one being collected and one waiting for the frames
// after it.
inline constexpr int kAudioChunkFrames = 256;
// The longest chunk: a stop cuts the output at the earliest chunk in hand, so that the work the
// other instances did on the chunks after it is lost (a chunk of 1024 frames is about 23 s of sound).
inline constexpr int kAudioLongestChunkFrames = 1024;
// What the chunks in flight may hold together (see kAudioChunkFrames), where they are longer than
// the shortest.
inline constexpr int64_t kAudioChunkMemory = int64_t(64) << 20;

// The lengths of the chunks for a run expected to give expectedFrames encoder frames (nothing: not
// known) on `instances` instances, of bytesPerFrame bytes of samples each. Every instance gets the
// same chunks: a short first one, so that each instance starts as soon as the audio before it is
// decoded (an instance waits for its whole chunk, and the last instance for the first chunks of all
// the others), then as long as kAudioLongestChunkFrames and memory allow, so that there are few seams
// and the instances end together. A 60 s song on two instances is chunks of 6 s, 6 s, 23 s and 23 s;
// at 256 frames each it was eleven chunks, and one instance had a chunk more than the other.
// Returned in AudioSharing's chunk fields; a run of unknown length has chunks of the shortest length.
AudioSharing AudioChunks(std::optional<int64_t> expectedFrames, int instances, int64_t bytesPerFrame);

// How many instances the run's audio is encoded on, for the AAC encoder and for LAME at a constant
// bit rate the joiner can always join at: `chosen` where it is given (KESTRAVA_AAC_INSTANCES,
// EncoderEnvironment.h), otherwise the processors favc may run on, less one where the output has
// pictures (withPicture), at most kMaxAudioInstances and at least 1; 1 for every other encoder.
//
// The picture's stages (decoding, scaling, encoding) keep about one processor busy: an instance
// on that processor would only take time from the picture and pay its lead-in besides.
int AudioEncoderInstances(const EncodedStream& audio, bool withPicture, std::optional<int> chosen);

// expectedMicros: how long the run's audio is expected to last (nothing: not known).
AudioSharing ShareAudioEncoding(const EncodedStream& audio, bool withPicture, std::optional<int> chosen,
                                std::optional<int64_t> expectedMicros);

// The audio encode stage on sharing.instances > 1 instances (the caller keeps 1 on the stage's own
// path). `stop`: the run's stop request.
void EncodeAudioOnInstances(const EncodedStream& audio, const AudioSharing& sharing, const std::atomic<bool>& stop,
                            StageQueues& queues, Muxer& muxer, StageFlags& flags, const Failure& failure);

class ParallelAudioEncoder {
public:
    // audio: the stream's own encoder (whose configuration is the stream's) and the opener of
    // more; the instances start at once and wait for chunks. stop: the run's stop request, set
    // from another thread (or a signal handler) while the instances work.
    ParallelAudioEncoder(const EncodedStream& audio, const AudioSharing& sharing, Muxer& muxer,
                       const Failure& failure, const std::atomic<bool>& stop);
    // Ends the instances without writing what they still hold.
    ~ParallelAudioEncoder();
    ParallelAudioEncoder(const ParallelAudioEncoder&) = delete;
    ParallelAudioEncoder& operator=(const ParallelAudioEncoder&) = delete;

    // The next frame: the encoder's frame size (only the last may be short), timed in the
    // encoder's time base. Throws an instance's failure.
    void Add(av::FramePtr frame);
    // The end of the input: the last chunk keeps the flush; returns once every packet is
    // written. After a stop, the chunks not yet handed out are dropped. Throws an instance's
    // failure.
    void Finish();

private:
    struct Chunk {
        int64_t index = 0;
        std::vector<av::FramePtr> frames;   // lead-in, own frames, tail
        int own = 0;                    // own frames so far
        int tail = 0;                   // frames after the own ones
        int64_t keepFrom = INT64_MIN;   // packets timed before this belong to the lead-in
        int64_t keepUntil = INT64_MAX;  // packets timed from this on belong to the next chunk
    };
    // How an instance's encoding of a chunk ended.
    enum class Encoded {
        Whole,    // every packet of its own; the encoder goes on to another chunk
        Flushed,  // whole, but the encoder was flushed (the last chunk): it cannot take another
        Cut,      // cut short by a stop, encoder flushed
    };

    void Submit(std::unique_ptr<Chunk>& chunk);
    // One instance: the chunks of its queue.
    void Work(FrameQueue<std::unique_ptr<Chunk>>& chunks);
    // One instance's encoder, and the frames it was given and packets it gave so far.
    struct Instance {
        av::CodecContextPtr encoder;
        int64_t sent = 0;
        int64_t received = 0;
        std::optional<Mp3FrameSplitter> splitter;  // MP3: takes each of its frames apart
    };
    // A packet to write, and for MP3 its frame taken apart (the joiner lays it out again).
    struct Piece {
        av::PacketPtr packet;
        std::optional<Mp3Unit> unit;
    };
    Encoded Encode(Instance& instance, Chunk& chunk);
    void CheckSameStream(const AVCodecContext* instance) const;
    // Whether a stop was requested long enough ago that chunks are to be cut short.
    bool CutNow();
    // One packet of chunk index: written at once while the chunks before it are all written,
    // held until they are otherwise (so that the stream's time rises as the earliest chunk in
    // hand is encoded, not in steps of whole chunks).
    void Emit(int64_t index, Piece piece);
    // Writes one packet in its turn (deliverMutex_ held).
    void Write(Piece& piece);
    // MP3: writes the frames the joiner has finished (deliverMutex_ held).
    void WriteJoined();
    // MP3: the end of the stream: every frame the joiner still holds (deliverMutex_ held).
    void FinishJoining();
    // Chunk index has given all it will. complete: all its packets; otherwise the stream ends
    // with it.
    void Done(int64_t index, bool complete);
    void AbortAll();
    void Stop();
    void ThrowInstanceFailure();
    bool Stopping() const { return stop_.load(std::memory_order_relaxed); }

    const EncodedStream& audio_;
    const bool mp3_;  // its frames are taken apart and joined again (see Mp3FrameJoiner)
    const int tailFrames_;
    const int firstChunkFrames_;  // each instance's first chunk
    const int chunkFrames_;       // every later one
    Muxer& muxer_;
    const Failure& failure_;
    const std::atomic<bool>& stop_;

    // The feeding side (the stage's thread only).
    std::unique_ptr<Chunk> collecting_;  // takes the frames as its own
    std::unique_ptr<Chunk> waiting_;     // full, waiting for its tail
    std::deque<av::FramePtr> recent_;        // the last frames, the next chunk's lead-in
    int64_t nextIndex_ = 0;

    std::vector<std::unique_ptr<FrameQueue<std::unique_ptr<Chunk>>>> chunks_;  // one per instance
    std::vector<std::thread> instances_;

    // The packets of chunks after the one being written, and whether each is done (and whole).
    struct Held {
        std::vector<Piece> packets;
        std::optional<bool> done;  // set: done, and whether complete
    };
    std::mutex deliverMutex_;
    std::map<int64_t, Held> held_;
    int64_t nextToWrite_ = 0;  // the chunk whose packets are written as they come
    bool ended_ = false;  // a chunk not encoded whole was reached: the stream ends there
    Mp3FrameJoiner joiner_;             // MP3: the frames written, laid out again
    std::deque<av::PacketPtr> joining_;  // their packets, whose frames the joiner still holds

    std::atomic<int64_t> stopSeenAt_{0};  // steady-clock nanoseconds, 0: no stop seen

    std::mutex errorMutex_;
    std::exception_ptr error_;  // an instance's first failure
};

}  // namespace kestrava::encoder
