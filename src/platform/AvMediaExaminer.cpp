#include "platform/AvMediaExaminer.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <algorithm>

#include "platform/AvLocalInput.h"

namespace {

// How much of a file's end is read to find where its data ends.
constexpr double kTailSeconds = 3;

double Seconds(std::int64_t value, AVRational timeBase) {
    return static_cast<double>(value) * av_q2d(timeBase);
}

double FrameRateOf(const AVStream& stream) {
    for (const AVRational rate : {stream.avg_frame_rate, stream.r_frame_rate})
        if (rate.num > 0 && rate.den > 0) return av_q2d(rate);
    return 0;
}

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

// Where the data of the longest stream really ends, from the start of the streams: the last
// seconds are read after a seek there, the whole file when the seek fails, finds nothing, or
// the container only guesses its times. 0 when no packet can be read.
double MeasuredEnd(AVFormatContext& input, double told) {
    const std::int64_t origin = input.start_time != AV_NOPTS_VALUE ? input.start_time : 0;
    bool sought = false;
    if (told > kTailSeconds && input.duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        const auto target = origin + static_cast<std::int64_t>((told - kTailSeconds) * AV_TIME_BASE);
        sought = av_seek_frame(&input, -1, target, AVSEEK_FLAG_BACKWARD) >= 0;
    }
    AvPacketSpan span = ReadPacketSpan(input);
    if (span.stampedPackets == 0 && sought && avformat_seek_file(&input, -1, INT64_MIN, origin, origin, 0) >= 0)
        span = ReadPacketSpan(input);
    if (span.stampedPackets == 0) return 0;
    double seconds = 0;
    for (std::size_t i = 0; i < span.end.size(); ++i) {
        if (span.end[i] == AV_NOPTS_VALUE) continue;
        const AVStream& stream = *input.streams[i];
        const std::int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : span.first[i];
        seconds = std::max(seconds, Seconds(span.end[i] - start, stream.time_base));
    }
    return seconds;
}

}  // namespace

AvMediaExaminer::AvMediaExaminer() { av_log_set_level(AV_LOG_QUIET); }

TMediaFacts AvMediaExaminer::Examine(const std::string& path) {
    TMediaFacts facts;
    if (path.empty()) return facts;
    const AvInput input = OpenLocalInput(path);
    if (!input || IsTextInput(*input)) return facts;
    if (avformat_find_stream_info(input.get(), nullptr) < 0) return facts;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream& stream = *input->streams[i];
        const AVMediaType type = stream.codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
            if (!facts.HasVideo) facts.FrameRate = FrameRateOf(stream);
            facts.HasVideo = true;
        } else if (type == AVMEDIA_TYPE_AUDIO) {
            facts.HasAudio = true;
        }
    }
    facts.Opened = facts.HasVideo || facts.HasAudio;
    if (!facts.Opened) return facts;
    facts.Seconds = ToldSeconds(*input);
    facts.EndSeconds = MeasuredEnd(*input, facts.Seconds);
    return facts;
}
