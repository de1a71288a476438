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

AvPacketSpan ReadPacketSpan(AVFormatContext& input) {
    AvPacketSpan span;
    span.first.assign(input.nb_streams, AV_NOPTS_VALUE);
    span.end.assign(input.nb_streams, AV_NOPTS_VALUE);
    const PacketPtr packet(av_packet_alloc());
    if (!packet) return span;
    int result = 0;
    while ((result = av_read_frame(&input, packet.get())) >= 0) {
        const auto index = static_cast<std::size_t>(packet->stream_index);
        const std::int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (index < span.first.size() && stamp != AV_NOPTS_VALUE) {
            if (span.first[index] == AV_NOPTS_VALUE || stamp < span.first[index]) span.first[index] = stamp;
            const std::int64_t stop = stamp + std::max<std::int64_t>(0, packet->duration);
            if (span.end[index] == AV_NOPTS_VALUE || stop > span.end[index]) span.end[index] = stop;
            ++span.stampedPackets;
        }
        if (packet->pos >= 0) span.bytesRead = std::max(span.bytesRead, packet->pos + packet->size);
        av_packet_unref(packet.get());
    }
    span.reachedEnd = result == AVERROR_EOF;
    return span;
}

AvStreamEnds MeasureStreamEnds(AVFormatContext& input, double toldSeconds, double tailSeconds) {
    const std::int64_t origin = input.start_time != AV_NOPTS_VALUE ? input.start_time : 0;
    bool sought = false;
    if (toldSeconds > tailSeconds && input.duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        const auto target = origin + static_cast<std::int64_t>((toldSeconds - tailSeconds) * AV_TIME_BASE);
        sought = av_seek_frame(&input, -1, target, AVSEEK_FLAG_BACKWARD) >= 0;
    }
    const auto isSound = [](const AVStream* stream) { return stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO; };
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
