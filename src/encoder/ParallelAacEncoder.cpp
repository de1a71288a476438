#include "encoder/ParallelAacEncoder.h"

#include "text/ProcessorCount.h"
#include "encoder/StatusLine.h"
#include "encoder/StopSignal.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kestrava::encoder {
namespace {

// The chunk length (kAudioChunkFrames) was measured on the 60-second jobs of
// build/bench/encoder_bench (its MPEG-4 source, 2 processors, favc builds with each length run in
// turn; medians of 9 rounds for M4A and 7 for MP4, wall and processor seconds):
//   chunk     M4A 128 kb/s       MP4 Normal Quality
//    256      0.84 s  1.50 s     1.41 s  2.69 s
//    512      0.85 s  1.48 s     1.43 s  2.56 s
//    768      0.88 s  1.50 s     1.54 s  2.80 s
//   1024      0.83 s  1.39 s     1.47 s  2.73 s
//   one instance (before): 1.05 s 1.33 s, 1.42 s 2.59 s
// An earlier series on a busier host put 128 frames behind 256 (M4A 0.95 s 1.79 s against 0.93 s
// 1.75 s, MP4 1.72 s 3.30 s against 1.68 s 3.14 s). From 256 frames on the differences are within
// the host's noise (one favc's processor time
// varied by a quarter from run to run). 256 holds the least memory, ends a stopped run soonest and
// leaves the instances at most 0.1 s of work apart at the end.

// The encoder codes each frame's transform over that frame and the next, and decides its window
// by looking into the frame after that: a chunk's last packet needs the two frames that follow it.
constexpr int kTailFrames = 2;

// Chunks ready for an instance beyond the one it encodes: one, so that an instance done with its
// chunk finds its next at once.
constexpr size_t kChunksWaiting = 1;

// How long after a stop the instances go on with the chunks in hand before they cut them short:
// the run must end, trailer written, within the 2 s before the stop turns into a kill, on a
// machine that may be busy with other work.
constexpr std::chrono::milliseconds kStopBudget{600};

const char* const kEncoderFailed = "the audio encoder failed";

av::FramePtr Ref(const AVFrame* frame) {
    return av::FramePtr(CheckAlloc(av_frame_clone(frame), "allocating a frame"));
}

}  // namespace

int AudioEncoderInstances(const EncodedStream& audio, bool withPicture) {
    const AVCodecContext* e = audio.encoder.get();
    int instances = 1;
    if (e->codec->id == AV_CODEC_ID_AAC && (e->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) &&
        audio.openAnother) {
        instances = std::clamp(::ProcessorsAvailable() - (withPicture ? 1 : 0), 1, kMaxAudioInstances);
        if (const char* count = std::getenv("KESTRAVA_AAC_INSTANCES"); count && *count) {
            char* end = nullptr;
            const long chosen = std::strtol(count, &end, 10);
            if (*end == '\0' && chosen >= 1 && chosen <= kMaxAudioInstances)
                instances = static_cast<int>(chosen);
        }
    }
    if (const char* debug = std::getenv("KESTRAVA_ENCODER_DEBUG"); debug && *debug)
        WriteAll("audio encoder instances: " + std::to_string(instances) + "\n");
    return instances;
}

void EncodeAudioOnInstances(const EncodedStream& audio, int instances, StageQueues& queues, Muxer& muxer,
                            StageFlags& flags, const Failure& failure) {
    ParallelAacEncoder encoder(audio, instances, muxer, failure);
    TimedFrame item;
    while (queues.audioFiltered.Pop(item))
        encoder.Add(std::move(item.frame));
    if (failure.Failed())
        return;  // the destructor ends the instances
    encoder.Finish();
    flags.audioDone = true;
}

ParallelAacEncoder::ParallelAacEncoder(const EncodedStream& audio, int instances, Muxer& muxer,
                                       const Failure& failure)
    : audio_(audio), muxer_(muxer), failure_(failure) {
    for (int i = 0; i < instances; ++i)
        chunks_.push_back(std::make_unique<FrameQueue<std::unique_ptr<Chunk>>>(kChunksWaiting));
    try {
        for (int i = 0; i < instances; ++i)
            instances_.emplace_back([this, i] { Work(*chunks_[size_t(i)]); });
    } catch (...) {
        Stop();
        throw;
    }
}

ParallelAacEncoder::~ParallelAacEncoder() {
    Stop();
}

void ParallelAacEncoder::AbortAll() {
    for (auto& queue : chunks_)
        queue->Abort();
}

void ParallelAacEncoder::Stop() {
    AbortAll();
    for (auto& t : instances_)
        if (t.joinable())
            t.join();
}

void ParallelAacEncoder::Add(av::FramePtr frame) {
    if (waiting_) {
        waiting_->frames.push_back(Ref(frame.get()));
        if (++waiting_->tail == kTailFrames)
            Submit(waiting_);
    }
    if (!collecting_) {
        collecting_ = std::make_unique<Chunk>();
        collecting_->index = nextIndex_++;
        if (collecting_->index > 0) {
            collecting_->keepFrom = frame->pts;
            for (const av::FramePtr& before : recent_)
                collecting_->frames.push_back(Ref(before.get()));
        }
    }
    recent_.push_back(Ref(frame.get()));
    if (recent_.size() > static_cast<size_t>(kAudioLeadInFrames))
        recent_.pop_front();
    const int64_t end = frame->pts + frame->nb_samples;
    collecting_->frames.push_back(std::move(frame));
    if (++collecting_->own == kAudioChunkFrames) {
        collecting_->keepUntil = end;
        if (waiting_)
            Submit(waiting_);  // a chunk shorter than its successor's tail: never with these sizes
        waiting_ = std::move(collecting_);
    }
}

void ParallelAacEncoder::Finish() {
    // After a stop nothing more is handed out: the stream ends with the chunks in hand.
    if (!StopRequested()) {
        // The last chunk with frames of its own keeps everything to the end; a full chunk before
        // it whose tail fell short is flushed by its instance and keeps its own frames only.
        if (collecting_) {
            if (waiting_)
                Submit(waiting_);
            collecting_->keepUntil = INT64_MAX;
            Submit(collecting_);
        } else if (waiting_) {
            waiting_->keepUntil = INT64_MAX;
            Submit(waiting_);
        }
    }
    for (auto& queue : chunks_)
        queue->Close();
    for (auto& t : instances_)
        t.join();
    instances_.clear();
    ThrowInstanceFailure();
}

void ParallelAacEncoder::Submit(std::unique_ptr<Chunk>& chunk) {
    // Chunk by chunk in turn, so that every instance codes the same chunks from run to run and
    // the output is the same for the same source on as many processors.
    const size_t instance = size_t(chunk->index % int64_t(chunks_.size()));
    if (!chunks_[instance]->Push(std::move(chunk)))
        ThrowInstanceFailure();  // aborted by a failing instance (or the run's failure)
    chunk.reset();
}

void ParallelAacEncoder::ThrowInstanceFailure() {
    std::lock_guard lock(errorMutex_);
    if (error_)
        std::rethrow_exception(error_);
}

void ParallelAacEncoder::Work(FrameQueue<std::unique_ptr<Chunk>>& chunks) {
    bool failed = false;
    try {
        Instance instance;  // its encoder opened for its first chunk, kept for the next
        std::unique_ptr<Chunk> chunk;
        while (!failure_.Failed() && chunks.Pop(chunk)) {
            if (StopRequested()) {
                Done(chunk->index, false);  // no chunk starts after a stop
                continue;
            }
            if (!instance.encoder) {
                instance = Instance{audio_.openAnother()};
                CheckSameStream(instance.encoder.get());
            }
            const Encoded how = Encode(instance, *chunk);
            if (failure_.Failed())
                break;
            if (how != Encoded::Whole)
                instance = Instance{};
            Done(chunk->index, how != Encoded::Cut);
        }
    } catch (...) {
        failed = true;
        std::lock_guard lock(errorMutex_);
        if (!error_)
            error_ = std::current_exception();
    }
    if (failed || failure_.Failed())
        AbortAll();  // the feeding side must not wait for an instance that is gone
}

bool ParallelAacEncoder::CutNow() {
    if (!StopRequested())
        return false;
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    int64_t seen = 0;
    if (stopSeenAt_.compare_exchange_strong(seen, now))
        seen = now;
    return now - seen >= std::chrono::duration_cast<std::chrono::nanoseconds>(kStopBudget).count();
}

ParallelAacEncoder::Encoded ParallelAacEncoder::Encode(Instance& instance, Chunk& chunk) {
    AVCodecContext* e = instance.encoder.get();
    // The encoder gives one packet per frame, and one more first (its priming): an encoder that
    // coded a chunk before still holds the packets of that chunk's last frames. They come first
    // and are dropped (they may lie within this chunk's time, when that was the chunk before);
    // the packet after them is that of this chunk's first frame. Then packets before keepFrom
    // are the lead-in's.
    const bool fresh = instance.sent == 0;
    int64_t leftOver = fresh ? 0 : instance.sent + 1 - instance.received;
    // The first packet of this chunk's: of its first frame, or a fresh encoder's priming.
    const int64_t firstPts = chunk.frames.front()->pts - (fresh ? e->initial_padding : 0);
    int64_t end = INT64_MIN;  // of the packets given for this chunk's frames so far
    av::PacketPtr packet = MakePacket();
    const auto receive = [&] {
        for (;;) {
            const int r = avcodec_receive_packet(e, packet.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return;
            Check(r, kEncoderFailed);
            ++instance.received;
            if (leftOver > 0) {
                --leftOver;
                av_packet_unref(packet.get());
                continue;
            }
            if (end == INT64_MIN && packet->pts != firstPts)
                throw EncoderError(std::string(kEncoderFailed) + ": an instance lost the time of its audio");
            end = std::max(end, packet->pts + packet->duration);
            if (packet->pts >= chunk.keepFrom && packet->pts < chunk.keepUntil) {
                Emit(chunk.index, std::move(packet));
                packet = MakePacket();
            } else {
                av_packet_unref(packet.get());
            }
        }
    };
    bool cut = false;
    bool shortFrame = false;  // the encoder takes no whole frame after a short one
    for (av::FramePtr& frame : chunk.frames) {
        if (failure_.Failed())
            return Encoded::Cut;
        if (CutNow()) {
            cut = true;
            break;
        }
        shortFrame = frame->nb_samples < e->frame_size;
        Check(avcodec_send_frame(e, frame.get()), kEncoderFailed);
        ++instance.sent;
        frame.reset();
        receive();
    }
    // The last chunk, one whose tail the end of the input cut short, or one cut by a stop.
    if (cut || end < chunk.keepUntil) {
        Check(avcodec_send_frame(e, nullptr), kEncoderFailed);
        receive();
        return cut && end < chunk.keepUntil ? Encoded::Cut : Encoded::Flushed;
    }
    return shortFrame ? Encoded::Flushed : Encoded::Whole;
}

void ParallelAacEncoder::CheckSameStream(const AVCodecContext* instance) const {
    const AVCodecContext* stream = audio_.encoder.get();
    const bool same = instance->extradata_size == stream->extradata_size &&
                      (stream->extradata_size == 0 ||
                       std::memcmp(instance->extradata, stream->extradata, stream->extradata_size) == 0) &&
                      instance->frame_size == stream->frame_size &&
                      instance->initial_padding == stream->initial_padding &&
                      instance->sample_rate == stream->sample_rate &&
                      av_channel_layout_compare(&instance->ch_layout, &stream->ch_layout) == 0;
    if (!same)
        throw EncoderError(std::string(kEncoderFailed) + ": its instances gave different stream configurations");
}

void ParallelAacEncoder::Emit(int64_t index, av::PacketPtr packet) {
    std::lock_guard lock(deliverMutex_);
    if (failure_.Failed() || ended_)
        return;
    if (index == nextToWrite_)
        Write(packet.get());
    else
        held_[index].packets.push_back(std::move(packet));
}

void ParallelAacEncoder::Write(AVPacket* packet) {
    // After a stop the chunks in hand may reach past the last picture, whose queued successors
    // were dropped: the sound ends where the picture does.
    if (StopRequested()) {
        const std::optional<double> videoEnd = muxer_.VideoEnd();
        const double end = double(packet->pts + packet->duration) * av_q2d(audio_.encoder->time_base);
        if (videoEnd && end > *videoEnd + av_q2d(audio_.encoder->time_base) * audio_.encoder->frame_size) {
            ended_ = true;
            return;
        }
    }
    muxer_.Write(packet, audio_.stream, audio_.encoder->time_base, false);
}

void ParallelAacEncoder::Done(int64_t index, bool complete) {
    std::lock_guard lock(deliverMutex_);
    held_[index].done = complete;
    // Every chunk done in order is over; the first one still being encoded is written from now on.
    for (auto next = held_.find(nextToWrite_); next != held_.end() && next->second.done;
         next = held_.find(nextToWrite_)) {
        ended_ = ended_ || !*next->second.done;
        held_.erase(next);
        ++nextToWrite_;
        if (auto following = held_.find(nextToWrite_); following != held_.end()) {
            for (av::PacketPtr& p : following->second.packets)
                if (!ended_ && !failure_.Failed())
                    Write(p.get());
            following->second.packets.clear();
        }
    }
}

}  // namespace kestrava::encoder
