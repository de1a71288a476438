#include "platform/AvLocalInput.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "av/SingleFileInput.h"

namespace {

using kestrava::av::DictionaryDeleter;
using kestrava::av::PacketPtr;

int DeadlinePassed(void* opaque) {
    return std::chrono::steady_clock::now() >= static_cast<const AvDeadline*>(opaque)->at ? 1 : 0;
}

// The seconds an ADTS frame lasts by its own header: 1024 samples for each of its raw data
// blocks, at the rate it names. Negative for a packet that is no ADTS frame.
double AdtsFrameSeconds(const AVPacket& packet) {
    static constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                     22050, 16000, 12000, 11025, 8000,  7350};
    const std::uint8_t* data = packet.data;
    if (data == nullptr || packet.size < 7 || data[0] != 0xFF || (data[1] & 0xF6) != 0xF0) return -1;
    const int rate = (data[2] >> 2) & 0x0F;
    if (rate >= static_cast<int>(std::size(kRates))) return -1;
    const int blocks = (data[6] & 0x03) + 1;
    return blocks * 1024.0 / kRates[rate];
}

// The seconds an MPEG audio frame lasts by its own header: its layer's and version's samples at
// the rate it names. Negative for a packet that is no such frame.
double MpegAudioFrameSeconds(const AVPacket& packet) {
    static constexpr int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    const std::uint8_t* data = packet.data;
    if (data == nullptr || packet.size < 4 || data[0] != 0xFF || (data[1] & 0xE0) != 0xE0) return -1;
    const int version = (data[1] >> 3) & 0x03;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (data[1] >> 1) & 0x03;    // 3: layer I, 2: II, 1: III
    const int rate = (data[2] >> 2) & 0x03;
    if (version == 1 || layer == 0 || rate == 3) return -1;
    const int row = version == 3 ? 0 : version == 2 ? 1 : 2;
    const int samples = layer == 3 ? 384 : layer == 2 || version == 3 ? 1152 : 576;
    return static_cast<double>(samples) / kRates[row][rate];
}

// A frame's seconds by its header, for the codecs whose raw frames carry one; negative else.
double FrameSecondsByHeader(AVCodecID codec, const AVPacket& packet) {
    switch (codec) {
        case AV_CODEC_ID_AAC: return AdtsFrameSeconds(packet);
        case AV_CODEC_ID_MP1:
        case AV_CODEC_ID_MP2:
        case AV_CODEC_ID_MP3: return MpegAudioFrameSeconds(packet);
        default: return -1;
    }
}

bool IsRegularFile(const std::string& name) {
    std::error_code error;
    return std::filesystem::is_regular_file(name, error);
}

}  // namespace

AvInput OpenLocalInput(const std::string& name, AvDeadline* deadline) {
    if (name.empty() || !IsRegularFile(name)) {
        return nullptr;
    }
    AVDictionary* raw = nullptr;
    if (kestrava::av::AddSingleFileOptions(&raw) < 0) {
        av_dict_free(&raw);
        return nullptr;
    }
    std::unique_ptr<AVDictionary, DictionaryDeleter> options(raw);
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) {
        return nullptr;
    }
    kestrava::av::RefuseFurtherOpens(*context);
    if (deadline != nullptr) {
        context->interrupt_callback.callback = &DeadlinePassed;
        context->interrupt_callback.opaque = deadline;
    }
    const std::string url = "file:" + name;
    raw = options.release();
    const int result = avformat_open_input(&context, url.c_str(), nullptr, &raw);
    options.reset(raw);
    if (result < 0) {
        return nullptr;  // avformat_open_input frees the context itself on failure
    }
    return AvInput(context);
}

bool IsTextInput(const AVFormatContext& input) {
    return input.iformat != nullptr && std::strcmp(input.iformat->name, "tty") == 0;
}

AvPacketSpan ReadPacketSpan(AVFormatContext& input, std::int64_t untilByte) {
    AvPacketSpan span;
    span.first.assign(input.nb_streams, AV_NOPTS_VALUE);
    span.end.assign(input.nb_streams, AV_NOPTS_VALUE);
    span.seconds.assign(input.nb_streams, 0);
    span.byHeaders.assign(input.nb_streams, true);
    span.packets.assign(input.nb_streams, 0);
    const PacketPtr packet(av_packet_alloc());
    if (!packet) return span;
    int result = 0;
    while ((result = av_read_frame(&input, packet.get())) >= 0) {
        const auto index = static_cast<std::size_t>(packet->stream_index);
        if (untilByte != INT64_MAX && packet->pos >= untilByte) {
            av_packet_unref(packet.get());
            span.reachedLimit = true;
            return span;
        }
        const std::int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (index < span.first.size()) {
            if (stamp != AV_NOPTS_VALUE) {
                if (span.first[index] == AV_NOPTS_VALUE || stamp < span.first[index]) span.first[index] = stamp;
                const std::int64_t stop = stamp + std::max<std::int64_t>(0, packet->duration);
                if (span.end[index] == AV_NOPTS_VALUE || stop > span.end[index]) span.end[index] = stop;
                ++span.stampedPackets;
            }
            const AVStream& stream = *input.streams[index];
            const double told = FrameSecondsByHeader(stream.codecpar->codec_id, *packet);
            if (told < 0) span.byHeaders[index] = false;
            span.seconds[index] += told >= 0 ? told
                                             : static_cast<double>(std::max<std::int64_t>(0, packet->duration)) *
                                                   av_q2d(stream.time_base);
            ++span.packets[index];
        }
        if (packet->pos >= 0) {
            if (span.firstByte < 0 || packet->pos < span.firstByte) span.firstByte = packet->pos;
            span.bytesRead = std::max(span.bytesRead, packet->pos + packet->size);
        }
        av_packet_unref(packet.get());
    }
    span.reachedEnd = result == AVERROR_EOF;
    return span;
}

namespace {

bool IsSound(const AVStream& stream) { return stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO; }

// Where the streams of an input whose container only guesses its length end. libavformat times
// the packets of a raw stream by counting from its first ones, at the rate of the first frames:
// AAC whose rate changes on the way (a broadcast recording, streams joined end to end) is
// counted wrong, so each ADTS or MPEG audio frame counts the samples its own header tells. A file larger than
// the bound is read whole only as far as its head; the seconds per byte of the windows spread
// over the rest measure the rest, whatever its bit rate does on the way.
AvStreamEnds MeasureGuessedEnds(AVFormatContext& input, const AvRawReadBound& bound) {
    const std::int64_t size = input.pb != nullptr ? avio_size(input.pb) : -1;
    const std::int64_t windowed = std::int64_t{bound.windows} * bound.windowBytes;
    const bool whole = size <= 0 || bound.windows <= 0 || size <= bound.headBytes + windowed;
    const AvPacketSpan head = ReadPacketSpan(input, whole ? INT64_MAX : bound.headBytes);
    const std::size_t count = head.end.size();
    std::vector<double> ends(count, -1);
    for (std::size_t i = 0; i < count; ++i) {
        if (head.packets[i] == 0) continue;
        const AVStream& stream = *input.streams[i];
        if (head.byHeaders[i]) {
            ends[i] = head.seconds[i];
        } else if (head.end[i] != AV_NOPTS_VALUE) {
            const std::int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : head.first[i];
            ends[i] = static_cast<double>(head.end[i] - start) * av_q2d(stream.time_base);
        }
    }
    AvStreamEnds measured;
    measured.cutOff = !head.reachedEnd && !head.reachedLimit;
    if (measured.cutOff && size > 0 && head.bytesRead > 0 && head.bytesRead < size)
        measured.readShare = static_cast<double>(head.bytesRead) / static_cast<double>(size);
    if (head.reachedLimit) {
        // Each window stands for an equal share of the rest: the rest lasts its bytes times the
        // windows' mean seconds per byte (each window's from its first frame to the end of its
        // last, so that a long frame running past the window's end is not weighed twice).
        const std::int64_t from = head.bytesRead, rest = size - head.bytesRead;
        std::vector<double> perByte(count, 0);
        std::vector<int> packets(count, 0);
        int read = 0;
        for (int k = 0; k < bound.windows; ++k) {
            const std::int64_t at = from + rest / bound.windows * k;
            if (av_seek_frame(&input, -1, at, AVSEEK_FLAG_BYTE) < 0) break;
            const AvPacketSpan window = ReadPacketSpan(input, at + bound.windowBytes);
            ++read;
            const std::int64_t spanned = window.firstByte >= 0 ? window.bytesRead - window.firstByte : 0;
            for (std::size_t i = 0; i < count && spanned > 0; ++i) {
                perByte[i] += window.seconds[i] / static_cast<double>(spanned);
                packets[i] += window.packets[i];
            }
        }
        for (std::size_t i = 0; i < count && read > 0; ++i) {
            if (packets[i] == 0 || ends[i] < 0) continue;  // the stream is not in the rest
            if (perByte[i] > 0)
                ends[i] += perByte[i] / read * static_cast<double>(rest);
            else  // packets that tell no length: the rest at the head's seconds per byte
                ends[i] *= static_cast<double>(size) / static_cast<double>(std::max<std::int64_t>(1, from));
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (ends[i] < 0) continue;
        measured.any = std::max(measured.any, ends[i]);
        if (IsSound(*input.streams[i])) measured.audio = std::max(measured.audio, ends[i]);
    }
    return measured;
}

}  // namespace

AvStreamEnds MeasureStreamEnds(AVFormatContext& input, double toldSeconds, double tailSeconds,
                               const AvRawReadBound& raw) {
    if (input.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return MeasureGuessedEnds(input, raw);
    const std::int64_t origin = input.start_time != AV_NOPTS_VALUE ? input.start_time : 0;
    bool sought = false;
    if (toldSeconds > tailSeconds) {
        const auto target = origin + static_cast<std::int64_t>((toldSeconds - tailSeconds) * AV_TIME_BASE);
        sought = av_seek_frame(&input, -1, target, AVSEEK_FLAG_BACKWARD) >= 0;
    }
    const auto isSound = [](const AVStream* stream) { return IsSound(*stream); };
    AvPacketSpan span = ReadPacketSpan(input);
    const auto ends = [&] {
        AvStreamEnds measured;
        for (std::size_t i = 0; i < span.end.size(); ++i) {
            if (span.end[i] == AV_NOPTS_VALUE) continue;
            const AVStream& stream = *input.streams[i];
            const std::int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : span.first[i];
            const double end = static_cast<double>(span.end[i] - start) * av_q2d(stream.time_base);
            measured.any = std::max(measured.any, end);
            if (isSound(&stream)) measured.audio = std::max(measured.audio, end);
        }
        return measured;
    };
    const bool hasSound = std::any_of(input.streams, input.streams + input.nb_streams, isSound);
    AvStreamEnds measured = ends();
    if (sought && (span.stampedPackets == 0 || (hasSound && measured.audio < 0)) &&
        avformat_seek_file(&input, -1, INT64_MIN, origin, origin, 0) >= 0) {
        span = ReadPacketSpan(input);
        measured = ends();
    }
    // Cut off: a packet could not be read, or the index names data past the file's end.
    measured.cutOff = !span.reachedEnd;
    const std::int64_t size = input.pb != nullptr ? avio_size(input.pb) : -1;
    for (unsigned i = 0; i < input.nb_streams && size > 0; ++i) {
        const int entries = avformat_index_get_entries_count(input.streams[i]);
        const AVIndexEntry* last = entries > 0 ? avformat_index_get_entry(input.streams[i], entries - 1) : nullptr;
        if (last != nullptr && last->pos + last->size > size) measured.cutOff = true;
    }
    return measured;
}
