#include "encoder/ParallelAudioEncoder.h"

#include "encoder/EncodeLoop.h"
#include "text/ProcessorCount.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

extern "C" {
#include <libavutil/opt.h>
}

namespace kestrava::encoder {
namespace {

// The AAC encoder codes each frame's transform over that frame and the next, and decides its
// window by looking into the frame after that: a chunk's last packet needs the two frames that
// follow it. LAME holds more: its packets run 1105 samples behind the frames, which puts a chunk's
// last samples into the packet after its last frame's, and it gives a frame only once the next
// one's data is placed (the reservoir); at 44.1 kHz four frames, at the half rates (frames of 576
// samples) five. A tail too short costs a flush and a fresh encoder per chunk, nothing worse.
constexpr int kAacTailFrames = 2;
constexpr int kMp3TailFrames = 5;

bool IsMp3(const AVCodecContext* e) {
    return e->codec_id == AV_CODEC_ID_MP3;
}

// MP3 at a constant bit rate that the joiner can always join at (Mp3JoinsAlways): at a higher
// rate, or a varying one, a seam could lack more reservoir than one raised frame makes up.
bool Mp3Joins(const AVCodecContext* e) {
    int64_t abr = 0;
    if ((e->flags & AV_CODEC_FLAG_QSCALE) || !e->priv_data || av_opt_get_int(e->priv_data, "abr", 0, &abr) < 0 ||
        abr != 0)
        return false;
    const std::optional<Mp3Header> h = Mp3HeaderOf(e->sample_rate, e->ch_layout.nb_channels, e->bit_rate);
    return h && Mp3JoinsAlways(*h);
}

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

int AudioEncoderInstances(const EncodedStream& audio, bool withPicture, std::optional<int> chosen) {
    const AVCodecContext* e = audio.encoder.get();
    if ((e->codec->id != AV_CODEC_ID_AAC && !(IsMp3(e) && Mp3Joins(e))) ||
        !(e->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) || !audio.openAnother)
        return 1;
    if (chosen)
        return std::clamp(*chosen, 1, kMaxAudioInstances);
    return std::clamp(::ProcessorsAvailable() - (withPicture ? 1 : 0), 1, kMaxAudioInstances);
}

AudioSharing AudioChunks(std::optional<int64_t> expectedFrames, int instances, int64_t bytesPerFrame) {
    AudioSharing sharing;
    sharing.instances = std::max(instances, 1);
    sharing.firstChunkFrames = sharing.chunkFrames = kAudioChunkFrames;
    if (!expectedFrames || *expectedFrames <= 0)
        return sharing;
    // At most two chunks per instance and two more in flight.
    const int64_t inFlight = 2 * int64_t(sharing.instances) + 2;
    const int64_t longest = std::clamp<int64_t>(kAudioChunkMemory / (inFlight * std::max<int64_t>(bytesPerFrame, 1)),
                                                kAudioChunkFrames, kAudioLongestChunkFrames);
    const int64_t share = (*expectedFrames + sharing.instances - 1) / sharing.instances;  // each instance's
    const int64_t rounds = (share + longest - 1) / longest;
    if (rounds <= 1) {
        sharing.firstChunkFrames = sharing.chunkFrames = int(std::max<int64_t>(share, kAudioChunkFrames));
        return sharing;
    }
    // The first round takes what the later ones, at the longest, leave; at least the shortest.
    int64_t first = share - (rounds - 1) * longest, rest = longest;
    if (first < kAudioChunkFrames) {
        first = kAudioChunkFrames;
        rest = (share - first + rounds - 2) / (rounds - 1);
        if (rest < first)  // the longest is the shortest: every chunk alike
            first = rest = std::max<int64_t>((share + rounds - 1) / rounds, kAudioChunkFrames);
    }
    sharing.firstChunkFrames = int(first);
    sharing.chunkFrames = int(rest);
    return sharing;
}

AudioSharing ShareAudioEncoding(const EncodedStream& audio, bool withPicture, std::optional<int> chosen,
                                std::optional<int64_t> expectedMicros) {
    AudioSharing sharing;
    sharing.instances = AudioEncoderInstances(audio, withPicture, chosen);
    const AVCodecContext* e = audio.encoder.get();
    if (sharing.instances > 1 && expectedMicros && e->frame_size > 0) {
        const int64_t promised = av_rescale_rnd(*expectedMicros, e->sample_rate,
                                                int64_t(AV_TIME_BASE) * e->frame_size, AV_ROUND_UP);
        const int64_t bytes = int64_t(e->frame_size) * e->ch_layout.nb_channels *
                              av_get_bytes_per_sample(e->sample_fmt);
        const int instances = sharing.instances;
        // A frame more than the length promises: the resampler gives the samples its filter still
        // holds at the end (441 at 48 to 44.1 kHz), and a plan that ended exactly at the promised
        // length would give those few samples a chunk of their own, with its lead-in and seam.
        sharing = AudioChunks(promised + 1, instances, bytes);
    }
    return sharing;
}

void EncodeAudioOnInstances(const EncodedStream& audio, const AudioSharing& sharing, const std::atomic<bool>& stop,
                            StageQueues& queues, Muxer& muxer, StageFlags& flags, const Failure& failure) {
    ParallelAudioEncoder encoder(audio, sharing, muxer, failure, stop);
    TimedFrame item;
    while (queues.audioFiltered.Pop(item))
        encoder.Add(std::move(item.frame));
    if (failure.Failed())
        return;  // the destructor ends the instances
    encoder.Finish();
    flags.audioDone = true;
}

ParallelAudioEncoder::ParallelAudioEncoder(const EncodedStream& audio, const AudioSharing& sharing, Muxer& muxer,
                                       const Failure& failure, const std::atomic<bool>& stop)
    : audio_(audio),
      mp3_(IsMp3(audio.encoder.get())),
      tailFrames_(mp3_ ? kMp3TailFrames : kAacTailFrames),
      firstChunkFrames_(sharing.firstChunkFrames > 0 ? sharing.firstChunkFrames : kAudioChunkFrames),
      chunkFrames_(sharing.chunkFrames > 0 ? sharing.chunkFrames : kAudioChunkFrames),
      muxer_(muxer),
      failure_(failure),
      stop_(stop) {
    const int instances = sharing.instances;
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

ParallelAudioEncoder::~ParallelAudioEncoder() {
    Stop();
}

void ParallelAudioEncoder::AbortAll() {
    for (auto& queue : chunks_)
        queue->Abort();
}

void ParallelAudioEncoder::Stop() {
    AbortAll();
    for (auto& t : instances_)
        if (t.joinable())
            t.join();
}

void ParallelAudioEncoder::Add(av::FramePtr frame) {
    if (waiting_) {
        waiting_->frames.push_back(Ref(frame.get()));
        if (++waiting_->tail == tailFrames_)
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
    const bool firstRound = collecting_->index < int64_t(chunks_.size());
    if (++collecting_->own == (firstRound ? firstChunkFrames_ : chunkFrames_)) {
        collecting_->keepUntil = end;
        if (waiting_)
            Submit(waiting_);  // a chunk shorter than its successor's tail: never with these sizes
        waiting_ = std::move(collecting_);
    }
}

void ParallelAudioEncoder::Finish() {
    // The last chunk with frames of its own keeps everything to the end; a full chunk before it
    // whose tail fell short is flushed by its instance and keeps its own frames only. After a
    // stop too: the sound decoded so far may be all the output has (a chunk lasts seconds), and
    // Write ends it where the picture ends.
    if (collecting_) {
        if (waiting_)
            Submit(waiting_);
        collecting_->keepUntil = INT64_MAX;
        Submit(collecting_);
    } else if (waiting_) {
        waiting_->keepUntil = INT64_MAX;
        Submit(waiting_);
    }
    for (auto& queue : chunks_)
        queue->Close();
    for (auto& t : instances_)
        t.join();
    instances_.clear();
    ThrowInstanceFailure();
    std::lock_guard lock(deliverMutex_);
    FinishJoining();
}

void ParallelAudioEncoder::Submit(std::unique_ptr<Chunk>& chunk) {
    // Chunk by chunk in turn, so that every instance codes the same chunks from run to run and
    // the output is the same for the same source on as many processors.
    const size_t instance = size_t(chunk->index % int64_t(chunks_.size()));
    if (!chunks_[instance]->Push(std::move(chunk)))
        ThrowInstanceFailure();  // aborted by a failing instance (or the run's failure)
    chunk.reset();
}

void ParallelAudioEncoder::ThrowInstanceFailure() {
    std::lock_guard lock(errorMutex_);
    if (error_)
        std::rethrow_exception(error_);
}

void ParallelAudioEncoder::Work(FrameQueue<std::unique_ptr<Chunk>>& chunks) {
    bool failed = false;
    try {
        Instance instance;  // its encoder opened for its first chunk, kept for the next
        std::unique_ptr<Chunk> chunk;
        while (!failure_.Failed() && chunks.Pop(chunk)) {
            if (CutNow()) {
                Done(chunk->index, false);  // no chunk starts once the stop's time is spent
                continue;
            }
            if (!instance.encoder) {
                instance = Instance{};
                instance.encoder = audio_.openAnother();
                CheckSameStream(instance.encoder.get());
                if (mp3_)
                    instance.splitter.emplace();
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

bool ParallelAudioEncoder::CutNow() {
    if (!Stopping())
        return false;
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    int64_t seen = 0;
    if (stopSeenAt_.compare_exchange_strong(seen, now))
        seen = now;
    return now - seen >= std::chrono::duration_cast<std::chrono::nanoseconds>(kStopBudget).count();
}

ParallelAudioEncoder::Encoded ParallelAudioEncoder::Encode(Instance& instance, Chunk& chunk) {
    AVCodecContext* e = instance.encoder.get();
    // The encoder gives one packet per frame, and as many more as its priming spans (AAC: one;
    // LAME's 1105 samples: one at 44.1 kHz, two at the half rates, whose frames are 576): an
    // encoder that coded a chunk before still holds the packets of that chunk's last frames. They
    // come first and are dropped; the packet after them is the first of this chunk's frames. Then
    // packets before keepFrom are the lead-in's.
    const bool fresh = instance.sent == 0;
    const int64_t primingPackets = (e->initial_padding + e->frame_size - 1) / e->frame_size;
    int64_t leftOver = fresh ? 0 : instance.sent + primingPackets - instance.received;
    // The first packet of this chunk's: a fresh encoder's priming; else the one that begins within
    // the chunk's first frame, where the packets' times, which run initial_padding behind the
    // frames', cross into it (AAC: at its start; LAME: 47 samples into it).
    const int64_t intoFirst = (e->frame_size - e->initial_padding % e->frame_size) % e->frame_size;
    const int64_t firstPts = chunk.frames.front()->pts + (fresh ? -e->initial_padding : intoFirst);
    int64_t end = INT64_MIN;  // of the packets given for this chunk's frames so far
    av::PacketPtr packet = MakePacket();
    const auto take = [&](AVPacket* given) {
        ++instance.received;
        // Every MP3 frame is taken apart, the dropped ones too: later frames' main data may lie in
        // their slots.
        std::optional<Mp3Unit> unit;
        if (instance.splitter)
            unit = instance.splitter->Split(given->data, size_t(given->size));
        if (leftOver > 0) {
            --leftOver;
            av_packet_unref(given);
            return;
        }
        if (end == INT64_MIN && given->pts != firstPts)
            throw EncoderError(std::string(kEncoderFailed) + ": an instance lost the time of its audio");
        end = std::max(end, given->pts + given->duration);
        if (given->pts >= chunk.keepFrom && given->pts < chunk.keepUntil) {
            if (instance.splitter && !unit)
                throw EncoderError(std::string(kEncoderFailed) + ": a kept frame points before its encoder's first");
            av::PacketPtr kept = MakePacket();
            av_packet_move_ref(kept.get(), given);
            Emit(chunk.index, Piece{std::move(kept), std::move(unit)});
        } else {
            av_packet_unref(given);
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
        ++instance.sent;
        SendFrame(e, frame.get(), packet.get(), kEncoderFailed, take);
        frame.reset();
    }
    // The last chunk, one whose tail the end of the input cut short, or one cut by a stop.
    if (cut || end < chunk.keepUntil) {
        SendFrame(e, nullptr, packet.get(), kEncoderFailed, take);
        return cut && end < chunk.keepUntil ? Encoded::Cut : Encoded::Flushed;
    }
    return shortFrame ? Encoded::Flushed : Encoded::Whole;
}

void ParallelAudioEncoder::CheckSameStream(const AVCodecContext* instance) const {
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

void ParallelAudioEncoder::Emit(int64_t index, Piece piece) {
    std::lock_guard lock(deliverMutex_);
    if (failure_.Failed() || ended_)
        return;
    if (index == nextToWrite_)
        Write(piece);
    else
        held_[index].packets.push_back(std::move(piece));
}

void ParallelAudioEncoder::Write(Piece& piece) {
    if (!mp3_) {
        muxer_.Write(piece.packet.get(), audio_.stream, audio_.encoder->time_base, false);
        return;
    }
    // The joiner gives each frame back once the frames after it can no longer reach into its
    // slot; the packets wait for theirs, in order, and keep their times.
    joiner_.Add(std::move(*piece.unit));
    joining_.push_back(std::move(piece.packet));
    WriteJoined();
}

void ParallelAudioEncoder::WriteJoined() {
    while (joiner_.Ready() && !joining_.empty()) {
        const std::vector<uint8_t> frame = joiner_.Take();
        const av::PacketPtr& packet = joining_.front();
        av::PacketPtr joined = MakePacket();
        if (av_new_packet(joined.get(), int(frame.size())) < 0 || av_packet_copy_props(joined.get(), packet.get()) < 0)
            throw EncoderError("allocating a packet");
        std::memcpy(joined->data, frame.data(), frame.size());
        joined->duration = packet->duration;
        muxer_.Write(joined.get(), audio_.stream, audio_.encoder->time_base, false);
        joining_.pop_front();
    }
}

void ParallelAudioEncoder::FinishJoining() {
    if (!mp3_ || failure_.Failed())
        return;
    joiner_.Finish();
    WriteJoined();
}

void ParallelAudioEncoder::Done(int64_t index, bool complete) {
    std::lock_guard lock(deliverMutex_);
    held_[index].done = complete;
    // Every chunk done in order is over; the first one still being encoded is written from now on.
    for (auto next = held_.find(nextToWrite_); next != held_.end() && next->second.done;
         next = held_.find(nextToWrite_)) {
        ended_ = ended_ || !*next->second.done;
        held_.erase(next);
        ++nextToWrite_;
        if (auto following = held_.find(nextToWrite_); following != held_.end()) {
            for (Piece& p : following->second.packets)
                if (!ended_ && !failure_.Failed())
                    Write(p);
            following->second.packets.clear();
        }
    }
}

}  // namespace kestrava::encoder
