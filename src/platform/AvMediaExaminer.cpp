#include "platform/AvMediaExaminer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <memory>
#include <vector>

#include "av/AvHandles.h"
#include "platform/AvLocalInput.h"

namespace {

using kestrava::av::CodecContextPtr;
using kestrava::av::FramePtr;
using kestrava::av::PacketPtr;

// How much of a file's end is read (its packets, not decoded) to find where its data ends.
constexpr double kEndSeconds = 3;
// The packets of each stream decoded at the file's start: a few frames, past the stream's
// headers and priming.
constexpr int kHeadPackets = 8;
// The end decoded: from the key frame before this many seconds before where the data ends.
constexpr double kTailSeconds = 0.5;
// Between the two, the packets are read without decoding them, but for the pictures that
// decode on their own (key frames), as far as this many bytes into the file: a long output's
// middle is left unread, so that its check costs what a short one's does.
constexpr std::int64_t kMiddleBytes = std::int64_t{32} << 20;
// A packet of at least this many bytes that holds nothing but zeros is data the file never got
// (a hole, or a block the file system had not written when the machine stopped): no codec of
// the outputs makes one; a tiny one might be a codec's "nothing changed".
constexpr int kZeroPacketBytes = 16;

double Seconds(std::int64_t value, AVRational timeBase) {
    return static_cast<double>(value) * av_q2d(timeBase);
}

double FrameRateOf(const AVStream& stream) {
    for (const AVRational rate : {stream.avg_frame_rate, stream.r_frame_rate})
        if (rate.num > 0 && rate.den > 0) return av_q2d(rate);
    return 0;
}

bool IsPicture(const AVStream& stream) {
    return stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
}

bool IsSound(const AVStream& stream) { return stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO; }

bool Passed(const AvDeadline& deadline) { return std::chrono::steady_clock::now() >= deadline.at; }

// The longest stream's length as the streams and the container tell it.
double ToldSeconds(const AVFormatContext& input) {
    double seconds = 0;
    if (input.duration != AV_NOPTS_VALUE && input.duration > 0)
        seconds = static_cast<double>(input.duration) / AV_TIME_BASE;
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVStream& stream = *input.streams[i];
        if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
            seconds = std::max(seconds, Seconds(stream.duration, stream.time_base));
    }
    return seconds;
}

// Decodes the packets of the picture and sound streams of an input, one decoder each, and
// counts what did not decode.
class StreamDecoders {
public:
    explicit StreamDecoders(const AVFormatContext& input) : decoders_(input.nb_streams) {
        frame_.reset(av_frame_alloc());
        for (unsigned i = 0; i < input.nb_streams; ++i) {
            const AVStream& stream = *input.streams[i];
            if (!IsPicture(stream) && !IsSound(stream)) continue;
            const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
            if (codec == nullptr) continue;  // nothing here can tell whether it decodes
            CodecContextPtr context(avcodec_alloc_context3(codec));
            if (!context || avcodec_parameters_to_context(context.get(), stream.codecpar) < 0) continue;
            context->thread_count = 1;
            context->pkt_timebase = stream.time_base;
            if (avcodec_open2(context.get(), codec, nullptr) < 0) continue;
            decoders_[i].context = std::move(context);
        }
    }

    // Whether the stream's packets are decoded.
    bool Decodes(int index) const {
        return index >= 0 && static_cast<std::size_t>(index) < decoders_.size() && decoders_[index].context;
    }
    void Decode(const AVPacket& packet) {
        if (!Decodes(packet.stream_index) || !frame_) return;
        Decoder& decoder = decoders_[static_cast<std::size_t>(packet.stream_index)];
        ++decoder.packets;
        const std::int64_t stamp = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
        if (stamp != AV_NOPTS_VALUE) {
            decoder.lastStamp = stamp;
            if (decoder.firstStamp == AV_NOPTS_VALUE) decoder.firstStamp = stamp;
        }
        const int sent = avcodec_send_packet(decoder.context.get(), &packet);
        if (sent < 0 && sent != AVERROR(EAGAIN)) Failed(decoder, stamp);
        Receive(decoder);
    }
    // Decodes a packet that needs no other (a key frame) on its own: what the stream's decoder
    // held before is let out first, and it starts afresh after.
    void DecodeAlone(const AVPacket& packet) {
        if (!Decodes(packet.stream_index)) return;
        DrainOne(decoders_[static_cast<std::size_t>(packet.stream_index)]);
        Decode(packet);
        DrainOne(decoders_[static_cast<std::size_t>(packet.stream_index)]);
    }
    // A packet not decoded whose data is known to be damaged counts as one that did not decode.
    void Damaged(const AVPacket& packet) {
        if (!Decodes(packet.stream_index)) return;
        Decoder& decoder = decoders_[static_cast<std::size_t>(packet.stream_index)];
        Failed(decoder, packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts);
    }
    // Ends a stretch: what the decoders still hold comes out, and they start afresh.
    void Drain() {
        for (Decoder& decoder : decoders_) DrainOne(decoder);
    }
    // The first stream of which the stretch decoded badly: an error, or fewer than half its
    // packets gave a frame (a decoder may keep quiet on data it cannot read). -1 when none;
    // `stamp`: where its first error was, in its time base (its stretch's first packet when
    // it kept quiet).
    int Undecodable(std::int64_t& stamp) const {
        for (std::size_t i = 0; i < decoders_.size(); ++i) {
            const Decoder& d = decoders_[i];
            if (!d.context || d.packets == 0) continue;
            if (d.errors > 0 || d.frames * 2 < d.packets) {
                stamp = d.errors > 0 ? d.failedAt : d.firstStamp;
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    void Reset() {
        for (Decoder& decoder : decoders_) {
            decoder.packets = decoder.frames = decoder.errors = 0;
            decoder.failedAt = decoder.firstStamp = decoder.lastStamp = AV_NOPTS_VALUE;
        }
    }

private:
    struct Decoder {
        CodecContextPtr context;
        int packets = 0, frames = 0, errors = 0;
        std::int64_t failedAt = AV_NOPTS_VALUE, firstStamp = AV_NOPTS_VALUE, lastStamp = AV_NOPTS_VALUE;
    };

    void DrainOne(Decoder& decoder) {
        if (!decoder.context) return;
        if (avcodec_send_packet(decoder.context.get(), nullptr) >= 0) Receive(decoder);
        avcodec_flush_buffers(decoder.context.get());
    }

    static void Failed(Decoder& decoder, std::int64_t stamp) {
        if (decoder.errors++ == 0) decoder.failedAt = stamp != AV_NOPTS_VALUE ? stamp : decoder.lastStamp;
    }

    void Receive(Decoder& decoder) {
        for (;;) {
            const int got = avcodec_receive_frame(decoder.context.get(), frame_.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
            if (got < 0) {
                Failed(decoder, AV_NOPTS_VALUE);
                return;
            }
            ++decoder.frames;
            if (frame_->decode_error_flags != 0 || (frame_->flags & AV_FRAME_FLAG_CORRUPT) != 0)
                Failed(decoder, frame_->best_effort_timestamp);
            av_frame_unref(frame_.get());
        }
    }

    std::vector<Decoder> decoders_;
    FramePtr frame_;
};

std::int64_t StampOf(const AVPacket& packet) { return packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts; }

bool AllZeros(const AVPacket& packet) {
    return packet.size >= kZeroPacketBytes &&
           std::all_of(packet.data, packet.data + packet.size, [](std::uint8_t byte) { return byte == 0; });
}

// From the input's start: the first kHeadPackets packets of every decoded stream decoded, then
// the middle read up to `middleEnd` seconds into each stream (no further than kMiddleBytes into
// the file): each picture that decodes on its own is decoded, and a packet of zeros is damage.
void ReadHeadAndMiddle(AVFormatContext& input, StreamDecoders& decoders, double middleEnd,
                       const AvDeadline& deadline) {
    const PacketPtr packet(av_packet_alloc());
    if (!packet) return;
    const std::size_t count = input.nb_streams;
    std::vector<int> seen(count, 0);
    std::vector<bool> done(count, false);
    for (std::size_t i = 0; i < count; ++i) done[i] = !decoders.Decodes(static_cast<int>(i));
    while (!Passed(deadline) && av_read_frame(&input, packet.get()) >= 0) {
        const auto index = static_cast<std::size_t>(packet->stream_index);
        if (index < count && !done[index]) {
            const AVStream& stream = *input.streams[index];
            const std::int64_t stamp = StampOf(*packet);
            const std::int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
            if (++seen[index] <= kHeadPackets) {
                decoders.Decode(*packet);
            } else if (stamp != AV_NOPTS_VALUE && Seconds(stamp - start, stream.time_base) >= middleEnd) {
                done[index] = true;
            } else if (AllZeros(*packet)) {
                decoders.Damaged(*packet);
            } else if (IsPicture(stream) && (packet->flags & AV_PKT_FLAG_KEY) != 0) {
                decoders.DecodeAlone(*packet);
            }
        }
        av_packet_unref(packet.get());
        if (std::all_of(done.begin(), done.end(), [](bool d) { return d; })) break;
        if (input.pb != nullptr && avio_tell(input.pb) > kMiddleBytes) break;
    }
    decoders.Drain();
}

// Decodes every packet from where the input stands to its end.
void DecodeToEnd(AVFormatContext& input, StreamDecoders& decoders, const AvDeadline& deadline) {
    const PacketPtr packet(av_packet_alloc());
    if (!packet) return;
    while (!Passed(deadline) && av_read_frame(&input, packet.get()) >= 0) {
        decoders.Decode(*packet);
        av_packet_unref(packet.get());
    }
    decoders.Drain();
}

const char* KindOf(const AVStream& stream) { return IsPicture(stream) ? "video" : "audio"; }

}  // namespace

TMediaFacts ReadStreamFacts(AVFormatContext& input) {
    TMediaFacts facts;
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVStream& stream = *input.streams[i];
        if (IsPicture(stream)) {
            if (!facts.HasVideo) facts.FrameRate = FrameRateOf(stream);
            facts.HasVideo = true;
        } else if (IsSound(stream)) {
            facts.HasAudio = true;
        }
    }
    facts.Opened = facts.HasVideo || facts.HasAudio;
    if (!facts.Opened) return facts;
    facts.Seconds = ToldSeconds(input);
    const AvStreamEnds ends = MeasureStreamEnds(input, facts.Seconds, kEndSeconds);
    facts.EndSeconds = ends.any;
    facts.AudioEndSeconds = ends.audio;
    facts.CutOff = ends.cutOff;
    return facts;
}

AvMediaExaminer::AvMediaExaminer(std::chrono::milliseconds bound) : bound_(bound) {
    av_log_set_level(AV_LOG_QUIET);
}

TMediaFacts AvMediaExaminer::Examine(const std::string& path) { return Read(path, true); }

TMediaFacts AvMediaExaminer::ExamineSource(const std::string& path) { return Read(path, false); }

TMediaFacts AvMediaExaminer::Read(const std::string& path, bool decode) {
    TMediaFacts facts;
    if (path.empty()) return facts;
    AvDeadline deadline{std::chrono::steady_clock::now() + bound_};
    const AvInput input = OpenLocalInput(path, &deadline);
    if (!input || IsTextInput(*input) || avformat_find_stream_info(input.get(), nullptr) < 0) {
        facts.TimedOut = Passed(deadline);
        return facts;
    }
    facts = ReadStreamFacts(*input);
    if (!facts.Opened) {
        facts.TimedOut = Passed(deadline);
        return facts;
    }
    if (!decode) {
        facts.TimedOut = Passed(deadline);
        return facts;
    }

    // A few frames of every stream at its start, the middle read, then its last frames: a
    // stretch that decodes badly names the stream and where.
    const std::int64_t origin = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
    const double tail = std::max(0.0, facts.EndSeconds - kTailSeconds);
    StreamDecoders decoders(*input);
    const auto judge = [&](double from) {
        std::int64_t stamp = AV_NOPTS_VALUE;
        const int bad = decoders.Undecodable(stamp);
        if (bad < 0) return;
        const AVStream& stream = *input->streams[bad];
        facts.Undecodable = KindOf(stream);
        const std::int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
        facts.UndecodableAt = stamp != AV_NOPTS_VALUE ? std::max(0.0, Seconds(stamp - start, stream.time_base)) : from;
    };
    for (const bool toEnd : {false, true}) {
        if (!facts.Undecodable.empty() || Passed(deadline) || (toEnd && facts.EndSeconds <= 0)) break;
        const double from = toEnd ? tail : 0.0;
        const auto target = origin + static_cast<std::int64_t>(from * AV_TIME_BASE);
        if (avformat_seek_file(input.get(), -1, INT64_MIN, target, target, 0) < 0 &&
            av_seek_frame(input.get(), -1, target, AVSEEK_FLAG_BACKWARD) < 0)
            continue;
        decoders.Reset();
        if (toEnd)
            DecodeToEnd(*input, decoders, deadline);
        else
            ReadHeadAndMiddle(*input, decoders, tail, deadline);
        judge(from);
    }
    facts.TimedOut = Passed(deadline);
    return facts;
}
