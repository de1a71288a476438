#include "encoder/Stages.h"
#include "encoder/StatusLine.h"
#include "encoder/StopSignal.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <thread>
#include <utility>

namespace kestrava::encoder {
namespace {

class DemuxStage {
public:
    DemuxStage(Input& input, const ConvertedWindow& window, std::optional<Rational> sourceRate, StageQueues& queues,
               StageFlags& flags, const Failure& failure, DamagedPackets& damaged)
        : input_(input), window_(window), queues_(queues), flags_(flags), failure_(failure), damaged_(damaged),
          videoFallbackDuration_(sourceRate ? av_rescale(kMicros, sourceRate->den, sourceRate->num) : kMicros / 25),
          streamFrameTicks_(sourceRate && input.video && sourceRate->num > 0
                                ? av_rescale_q(1, AVRational{sourceRate->den, sourceRate->num}, input.video->time_base)
                                : 0) {}

    void Run();

private:
    std::deque<av::PacketPtr> PositionAtWindow();
    bool AudioTimesAdvance(std::deque<av::PacketPtr>& preRead);
    int ReadPacket(AVPacket* packet);
    int Seek(int streamIndex, int64_t timestamp);
    void Decode(AVCodecContext* decoder, const AVPacket* packet, bool video);
    void Drain(AVCodecContext* decoder, bool video);
    void Damaged(int error, const AVPacket* packet, bool video);
    void SilenceFor(const AVPacket* packet);
    void PushSilence(int64_t samples, AVSampleFormat format, const AVChannelLayout& layout, int sr);
    int64_t PlaceByOwnTime(AVFrame* f, int64_t counted);
    void TellGap(int64_t at, int64_t samples, int sr);
    void CheckSomethingDecoded() const;
    void TakeVideo(AVFrame* f);
    void TakeAudio(AVFrame* f);

    Input& input_;
    const ConvertedWindow& window_;
    StageQueues& queues_;
    StageFlags& flags_;
    const Failure& failure_;
    DamagedPackets& damaged_;
    int firstDamage_[2] = {0, 0};  // the first damaged packet's error, audio then video
    bool decodedAny_[2] = {false, false};  // a frame came out of the decoder, audio then video
    const int64_t videoFallbackDuration_;  // microseconds
    const int64_t streamFrameTicks_;       // a frame at the source's rate, in the video's time base; 0: unknown
    av::PacketPtr packet_ = MakePacket();
    av::FramePtr decoded_ = MakeFrame();
    int64_t nextVideoTs_ = AV_NOPTS_VALUE;  // in the video stream's time base
    // A raw video stream: its container gives it neither a start nor a length of its own.
    const bool rawVideo_ = input_.video && input_.video->start_time == AV_NOPTS_VALUE &&
                           input_.context->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    int64_t videoLead_ = AV_NOPTS_VALUE;    // microseconds the video is moved earlier; set by its first frame
    static constexpr int64_t kMostVideoLead = kMicros / 10;
    int64_t nextAudioTs_ = AV_NOPTS_VALUE;  // in samples at lastAudioRate_
    int lastAudioRate_ = 0;
    bool audioPastEnd_ = false;
    // The audio frames' own times place them while they behave: they advance, and no run of
    // frames needs them mended one after another. After a change of the sample rate they are
    // not used any more (a demuxer may go on timing the frames by the first rate).
    bool audioTimesUsable_ = true;
    int64_t lastOwnAudioTs_ = AV_NOPTS_VALUE;  // the previous frame's own time, in samples
    int64_t audioTimeShift_ = 0;  // added to the frames' own times after a jump of the clock
    int mendedInARow_ = 0;        // frames in a row whose own time did not follow on
    static constexpr int kMostMendedInARow = 4;
    static constexpr int kMostSilence = 5;  // seconds of silence one damage may stand for
    // A jump of the audio's own times forward by up to this many seconds is sound that is missing
    // (packets lost from the container, pages that failed their check) and becomes silence; a
    // longer one, or a step back of more than kMostOverlap seconds, is taken as a new clock.
    static constexpr int kMostGap = 30;
    static constexpr int kMostOverlap = 2;
};

void DemuxStage::Run() {
    std::deque<av::PacketPtr> preRead = PositionAtWindow();
    AVStream* video = input_.video;
    AVStream* audio = input_.audio;
    while (!StopRequested() && !failure_.Failed()) {
        if (flags_.videoDone.load() && (flags_.audioDone.load() || audioPastEnd_))
            break;
        int r = 0;
        if (!preRead.empty()) {
            av_packet_move_ref(packet_.get(), preRead.front().get());
            preRead.pop_front();
        } else {
            r = ReadPacket(packet_.get());
        }
        if (r == AVERROR(EAGAIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (r < 0 && IsReadFailure(r))
            throw EncoderError("cannot read the source: " + AvErrorText(r));
        if (r < 0 && input_.context->pb && IsReadFailure(input_.context->pb->error))
            throw EncoderError("cannot read the source: " + AvErrorText(input_.context->pb->error));
        if (r < 0)
            break;  // the end, or a rest the demuxer cannot make sense of: convert what was read
        if (video && packet_->stream_index == video->index && !flags_.videoDone.load())
            Decode(input_.videoDecoder.get(), packet_.get(), true);
        else if (audio && packet_->stream_index == audio->index && !audioPastEnd_)
            Decode(input_.audioDecoder.get(), packet_.get(), false);
        av_packet_unref(packet_.get());
    }
    if (!Ending(failure_)) {
        if (input_.videoDecoder && !flags_.videoDone.load())
            Decode(input_.videoDecoder.get(), nullptr, true);
        if (input_.audioDecoder && !audioPastEnd_)
            Decode(input_.audioDecoder.get(), nullptr, false);
        CheckSomethingDecoded();
    }
    queues_.videoDecoded.Close();
    queues_.audioDecoded.Close();
}

// Seeks close to the window's start: the key frame at or before it, with some audio lead. The
// packets read to decide that are returned to be used first.
std::deque<av::PacketPtr> DemuxStage::PositionAtWindow() {
    std::deque<av::PacketPtr> preRead;
    if (window_.start <= 0)
        return preRead;
    // Audio whose packets all carry the same time (some RealMedia files) can only be placed
    // by counting its samples from the beginning: then the source is read from the start.
    if (input_.audio && !AudioTimesAdvance(preRead))
        return preRead;
    preRead.clear();
    const int64_t target = std::max<int64_t>(window_.zero, window_.begin() - kMicros / 2);
    // By the stream that is converted: an unread (discarded) video stream cannot guide it.
    const AVStream* guide = input_.video ? input_.video : input_.audio;
    const int64_t guideTarget = av_rescale_q(target, kMicrosBase, guide->time_base);
    if (Seek(guide->index, guideTarget) < 0)
        Seek(-1, window_.zero);  // decode from the beginning
    return preRead;
}

// Reads one packet within the read limit; a read that went past it ends the run.
int DemuxStage::ReadPacket(AVPacket* packet) {
    if (!input_.watch)
        return av_read_frame(input_.context, packet);
    int r = 0;
    {
        InputWatch::Reading reading(*input_.watch, InputWatch::kReadLimit);
        r = av_read_frame(input_.context, packet);
    }
    if (r < 0 && input_.watch->TimedOut())
        throw EncoderError("reading the source stalled for more than 15 seconds");
    return r;
}

// The key frame at or before the time; a seek that fails leaves the position as it was.
int DemuxStage::Seek(int streamIndex, int64_t timestamp) {
    if (!input_.watch)
        return av_seek_frame(input_.context, streamIndex, timestamp, AVSEEK_FLAG_BACKWARD);
    InputWatch::Reading reading(*input_.watch, InputWatch::kReadLimit);
    return av_seek_frame(input_.context, streamIndex, timestamp, AVSEEK_FLAG_BACKWARD);
}

// Reads the first packets: false when four or more audio packets all carry one time.
bool DemuxStage::AudioTimesAdvance(std::deque<av::PacketPtr>& preRead) {
    int audioPackets = 0;
    int64_t firstTs = AV_NOPTS_VALUE;
    bool advances = false;
    while (preRead.size() < 256 && audioPackets < 16 && !advances) {
        av::PacketPtr p = MakePacket();
        if (ReadPacket(p.get()) < 0)
            break;
        if (p->stream_index == input_.audio->index) {
            ++audioPackets;
            const int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
            if (ts != AV_NOPTS_VALUE && firstTs == AV_NOPTS_VALUE)
                firstTs = ts;
            else if (ts != AV_NOPTS_VALUE && ts != firstTs)
                advances = true;
        }
        preRead.push_back(std::move(p));
    }
    return !(audioPackets >= 4 && !advances);
}

// A packet the decoder finds damaged costs that packet alone; the decoder goes on with the next.
void DemuxStage::Decode(AVCodecContext* decoder, const AVPacket* p, bool video) {
    int r = avcodec_send_packet(decoder, p);
    // A decoder with frames still to give takes no packet: give them, then offer it again.
    for (int tries = 0; r == AVERROR(EAGAIN) && tries < 2; ++tries) {
        Drain(decoder, video);
        r = avcodec_send_packet(decoder, p);
    }
    if (r == AVERROR_EOF)
        return;  // already flushed
    if (p)
        ++(video ? damaged_.videoPackets : damaged_.audioPackets);
    if (r < 0)
        Damaged(r, p, video);  // the packet was dropped
    Drain(decoder, video);
}

void DemuxStage::Drain(AVCodecContext* decoder, bool video) {
    for (int errors = 0;;) {
        const int r = avcodec_receive_frame(decoder, decoded_.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return;
        if (r < 0) {
            // A decoder that keeps failing without giving a frame is not merely damaged.
            if (++errors > 64)
                Check(r, video ? "cannot decode the source's video" : "cannot decode the source's audio");
            Damaged(r, nullptr, video);
            continue;
        }
        errors = 0;
        decodedAny_[video] = true;
        if (video)
            TakeVideo(decoded_.get());
        else
            TakeAudio(decoded_.get());
        av_frame_unref(decoded_.get());
    }
}

// Counts a damaged packet and tells the first of each stream; audio keeps its timing with the
// packet's length of silence, video by holding the previous picture until the next one.
void DemuxStage::Damaged(int error, const AVPacket* p, bool video) {
    const char* stream = video ? "video" : "audio";
    if (!IsDamagedPacket(error))
        Check(error, std::string("cannot decode the source's ") + stream);
    int& count = video ? damaged_.video : damaged_.audio;
    if (count++ == 0) {  // the first of this stream is told
        firstDamage_[video] = error;
        const AVStream* st = video ? input_.video : input_.audio;
        const int64_t ts = p ? (p->pts != AV_NOPTS_VALUE ? p->pts : p->dts) : AV_NOPTS_VALUE;
        std::string where;
        if (ts != AV_NOPTS_VALUE) {
            char at[64];
            std::snprintf(at, sizeof at, " at %.2f s",
                          std::max<int64_t>(0, av_rescale_q(ts, st->time_base, kMicrosBase) - window_.zero) / 1e6);
            where = at;
        }
        WriteAll(std::string("damaged ") + stream + " in the source" + where + " (" + AvErrorText(error) +
                 "): such packets are skipped\n");
    }
    if (!video && p)
        SilenceFor(p);
}

// The damaged packet's length of silence, in the decoder's current format, in its place. The
// next frame may show that more was lost (a damaged header can join frames into one packet).
void DemuxStage::SilenceFor(const AVPacket* p) {
    const AVCodecContext* d = input_.audioDecoder.get();
    const int sr = d->sample_rate;
    if (sr <= 0 || d->ch_layout.nb_channels <= 0 || d->sample_fmt == AV_SAMPLE_FMT_NONE)
        return;  // nothing decoded yet tells what silence would be
    const int64_t samples =
        p->duration > 0 ? av_rescale_q(p->duration, input_.audio->time_base, AVRational{1, sr}) : d->frame_size;
    if (samples > kMostSilence * sr)
        return;  // a length no damage explains
    PushSilence(samples, d->sample_fmt, d->ch_layout, sr);
}

void DemuxStage::PushSilence(int64_t samples, AVSampleFormat format, const AVChannelLayout& layout, int sr) {
    if (samples <= 0)
        return;
    av::FramePtr silence = MakeFrame();
    silence->format = format;
    silence->sample_rate = sr;
    silence->nb_samples = static_cast<int>(samples);
    Check(av_channel_layout_copy(&silence->ch_layout, &layout), "allocating silence");
    Check(av_frame_get_buffer(silence.get(), 0), "allocating silence");
    Check(av_samples_set_silence(silence->extended_data, 0, silence->nb_samples, layout.nb_channels, format),
          "allocating silence");
    silence->best_effort_timestamp = AV_NOPTS_VALUE;  // it follows on from the count
    TakeAudio(silence.get());
}

// A stream of which every packet was damaged has nothing to convert: that is a failure.
void DemuxStage::CheckSomethingDecoded() const {
    if (damaged_.video > 0 && !decodedAny_[true])
        Check(firstDamage_[true], "cannot decode the source's video");
    if (damaged_.audio > 0 && !decodedAny_[false])
        Check(firstDamage_[false], "cannot decode the source's audio");
}

void DemuxStage::TakeVideo(AVFrame* f) {
    const AVStream* stream = input_.video;
    // A frame without a time of its own follows the one before. libavcodec's guess for it is the
    // time of the packet that brought it out, which for a decoder that holds frames back
    // (MPEG-1/2, MPEG-4 with B-frames) lies a frame late: a raw stream's frames after the first,
    // and the last frame of many a file, would be shown a frame late and end a frame long. A raw
    // stream's "own" times are such guesses throughout (its parser's), so there every frame
    // follows the one before.
    const bool ownTime = f->pts != AV_NOPTS_VALUE && !rawVideo_;
    int64_t ts = ownTime || nextVideoTs_ == AV_NOPTS_VALUE ? f->best_effort_timestamp : nextVideoTs_;
    if (ts == AV_NOPTS_VALUE)
        ts = nextVideoTs_ != AV_NOPTS_VALUE        ? nextVideoTs_
             : stream->start_time != AV_NOPTS_VALUE ? stream->start_time
                                                    : 0;
    int64_t duration = compat::FrameDuration(f);
    // A frame that follows the one before lasts a frame of the stream's rate where its packet
    // tells less: a stream-copy into AVI may give a time base of half a frame and every packet
    // one tick of it, which would show the pictures at twice their speed.
    if (!ownTime && streamFrameTicks_ > 0 && duration * 4 < streamFrameTicks_ * 3)
        duration = streamFrameTicks_;
    const int64_t timeUs = av_rescale_q(ts, stream->time_base, kMicrosBase);
    // The end rounded as such, so that a frame ending on an output frame's time ends on it.
    const int64_t durationUs = duration > 0 ? av_rescale_q(ts + duration, stream->time_base, kMicrosBase) - timeUs
                                            : videoFallbackDuration_;
    nextVideoTs_ = ts + (duration > 0 ? duration : av_rescale_q(durationUs, kMicrosBase, stream->time_base));
    TimedFrame item;
    item.time = timeUs - window_.begin();
    // A first picture that begins a moment after the window's start (at most kMostVideoLead, too
    // little to see the sound come late) is moved to the start, and every picture after it with
    // it: the video then lasts what its own frames last. A video that starts a moment after its
    // audio (program streams, ASF), or a first frame that a decoder holding frames back places
    // one frame late (B-frames in AVI), would otherwise end a frame past the source's pictures.
    if (videoLead_ == AV_NOPTS_VALUE)
        videoLead_ = item.time > 0 && item.time <= kMostVideoLead ? item.time : 0;
    item.time -= videoLead_;
    item.duration = durationUs;
    item.frame = MakeFrame();
    av_frame_move_ref(item.frame.get(), f);
    const bool pastEnd = item.time >= window_.length;
    if (!flags_.videoDone.load())
        queues_.videoDecoded.Push(std::move(item));
    if (pastEnd)
        flags_.videoDone = true;
}

// Where a frame's samples begin, in samples at its rate, given where the count of the samples
// before it ends. A frame whose own time lies ahead of the count by more than half a frame
// follows sound that is missing: silence fills the gap first. One whose own time lies behind
// the count by more than that repeats sound already placed: what overlaps is cut from its front
// (the frame is emptied when all of it overlaps). So the sound keeps to the source's timeline
// within half a frame, whatever the container lost.
int64_t DemuxStage::PlaceByOwnTime(AVFrame* f, int64_t counted) {
    const int sr = f->sample_rate;
    if (!audioTimesUsable_ || f->best_effort_timestamp == AV_NOPTS_VALUE)
        return counted;
    const int64_t own =
        av_rescale_q(f->best_effort_timestamp, input_.audio->time_base, AVRational{1, sr}) + audioTimeShift_;
    const int64_t previous = std::exchange(lastOwnAudioTs_, own);
    // Times that stand still (RealAudio gives many frames one time) tell nothing of this frame.
    if (previous != AV_NOPTS_VALUE && own <= previous)
        return counted;
    const int64_t off = own - counted;
    const int64_t tolerance = std::max<int64_t>(f->nb_samples / 2, sr / 200);
    if (off >= -tolerance && off <= tolerance) {
        mendedInARow_ = 0;
        return counted;
    }
    if (off > kMostGap * int64_t{sr} || -off > kMostOverlap * int64_t{sr}) {
        audioTimeShift_ += counted - own;  // a new clock: the count goes on
        lastOwnAudioTs_ = counted;
        return counted;
    }
    if (++mendedInARow_ >= kMostMendedInARow) {
        audioTimesUsable_ = false;  // frames whose times never follow on: the count alone places them
        return counted;
    }
    if (off > 0) {
        TellGap(counted, off, sr);
        PushSilence(off, static_cast<AVSampleFormat>(f->format), f->ch_layout, sr);
        return counted + off;
    }
    const int64_t overlap = std::min<int64_t>(-off, f->nb_samples);
    if (overlap >= f->nb_samples) {
        f->nb_samples = 0;
        return counted;
    }
    const int bytesPerSample = av_get_bytes_per_sample(static_cast<AVSampleFormat>(f->format));
    const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(f->format));
    const int planes = planar ? f->ch_layout.nb_channels : 1;
    const int64_t step = overlap * bytesPerSample * (planar ? 1 : f->ch_layout.nb_channels);
    for (int i = 0; i < planes; ++i)
        f->extended_data[i] += step;
    if (f->extended_data != f->data)
        for (int i = 0; i < std::min(planes, AV_NUM_DATA_POINTERS); ++i)
            f->data[i] = f->extended_data[i];
    f->nb_samples -= static_cast<int>(overlap);
    return counted;
}

// Counts a gap in the sound and tells the first one.
void DemuxStage::TellGap(int64_t at, int64_t samples, int sr) {
    const double seconds = static_cast<double>(samples) / sr;
    if (damaged_.audioGaps++ == 0) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the source's audio has a gap at %.2f s (%.2f s): silence takes its place\n",
                      std::max(0.0, static_cast<double>(at) / sr - static_cast<double>(window_.begin()) / kMicros),
                      seconds);
        WriteAll(text);
    }
    damaged_.audioGapSeconds += seconds;
}

void DemuxStage::TakeAudio(AVFrame* f) {
    const int sr = f->sample_rate;
    // The first frame's time places the audio; after it the samples are counted, and a frame's
    // own time mends the count where the container lost or repeated sound (PlaceByOwnTime). A
    // change of the sample rate carries the count over to the new rate: the times a demuxer
    // gives there can go back (an MP3 stream times its frames by the first one's rate).
    int64_t ts = nextAudioTs_;
    if (ts == AV_NOPTS_VALUE) {
        ts = f->best_effort_timestamp;
        ts = ts != AV_NOPTS_VALUE ? av_rescale_q(ts, input_.audio->time_base, AVRational{1, sr}) : 0;
        lastOwnAudioTs_ = ts;
    } else if (sr != lastAudioRate_) {
        ts = av_rescale(ts, sr, lastAudioRate_);
        audioTimesUsable_ = false;
    } else {
        ts = PlaceByOwnTime(f, ts);
        if (f->nb_samples <= 0) {  // all of it was placed already
            av_frame_unref(f);
            return;
        }
    }
    lastAudioRate_ = sr;
    nextAudioTs_ = ts + f->nb_samples;
    damaged_.audioSeconds += static_cast<double>(f->nb_samples) / sr;
    TimedFrame item;
    item.time = ts - av_rescale_q(window_.begin(), kMicrosBase, AVRational{1, sr});
    item.duration = f->nb_samples;
    if (item.time + f->nb_samples <= 0 || audioPastEnd_) {  // wholly before the window, or past it
        av_frame_unref(f);
        return;
    }
    if (item.time >= av_rescale(window_.length, sr, kMicros))
        audioPastEnd_ = true;
    item.frame = MakeFrame();
    av_frame_move_ref(item.frame.get(), f);
    item.frame->pts = item.time;
    flags_.audioDecodedTo.store(static_cast<double>(item.time + item.duration) / sr);
    queues_.audioDecoded.Push(std::move(item));
}

}  // namespace

void DemuxAndDecode(Input& input, const ConvertedWindow& window, std::optional<Rational> sourceRate,
                    StageQueues& queues, StageFlags& flags, const Failure& failure, DamagedPackets& damaged) {
    DemuxStage(input, window, sourceRate, queues, flags, failure, damaged).Run();
}

std::string DamageSummary(const DamagedPackets& damaged) {
    std::string lines;
    const std::pair<int, int> counts[] = {{damaged.video, damaged.videoPackets}, {damaged.audio, damaged.audioPackets}};
    const char* streams[] = {"video", "audio"};
    for (int i = 0; i < 2; ++i) {
        const auto [count, of] = counts[i];
        if (count > 0)
            lines += std::to_string(count) + " damaged " + streams[i] + (count == 1 ? " packet" : " packets") +
                     " skipped (of " + std::to_string(std::max(count, of)) + ")\n";
    }
    if (damaged.audioGaps > 0) {
        char text[160];
        std::snprintf(text, sizeof text, "%d %s in the audio filled with %.2f s of silence (of %.2f s)\n",
                      damaged.audioGaps, damaged.audioGaps == 1 ? "gap" : "gaps", damaged.audioGapSeconds,
                      damaged.audioSeconds);
        lines += text;
    }
    return lines;
}

}  // namespace kestrava::encoder
