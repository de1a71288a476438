#include "platform/AvMediaProbe.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <limits>
#include <memory>

#include "platform/AvLocalInput.h"

namespace {

using Clock = std::chrono::steady_clock;

// When the container's header already tells the duration, the stream search needs to look
// at little more than the first packets; these bounds keep it from reading seconds of data.
constexpr std::int64_t kProbeBytesWhenKnown = 32 * 1024;
constexpr std::int64_t kAnalyzeMicrosecondsWhenKnown = 100 * 1000;
// How much of a file's end is read to find where its streams really end.
constexpr double kTailSeconds = 3;

// The real length, in AV_TIME_BASE units, of a file whose container only guessed it from the
// bitrate (a raw MPEG video stream, for one, which tells neither its length nor a truthful
// bitrate): from the first packet's time to the end of the last, reading the whole file. When
// the input's deadline passes first, the length of the part read is scaled up by the file's
// size. 0 when no packet tells its time.
std::int64_t MeasuredDuration(AVFormatContext& input) {
    const AvPacketSpan span = ReadPacketSpan(input);
    std::int64_t first = std::numeric_limits<std::int64_t>::max();
    std::int64_t end = std::numeric_limits<std::int64_t>::min();
    for (std::size_t i = 0; i < span.end.size(); ++i) {
        if (span.end[i] == AV_NOPTS_VALUE) continue;
        const AVRational unit = input.streams[i]->time_base;
        first = std::min(first, av_rescale_q(span.first[i], unit, AV_TIME_BASE_Q));
        end = std::max(end, av_rescale_q(span.end[i], unit, AV_TIME_BASE_Q));
    }
    if (end <= first) return 0;
    const std::int64_t measured = end - first;
    if (span.reachedEnd) return measured;
    const std::int64_t size = input.pb != nullptr ? avio_size(input.pb) : -1;
    if (span.bytesRead <= 0 || size <= span.bytesRead) return measured;
    return av_rescale(measured, size, span.bytesRead);
}

}  // namespace

AvMediaProbe::AvMediaProbe(AvProbeLimits limits) : limits_(limits) {
    av_log_set_level(AV_LOG_QUIET);
}

std::int64_t AvMediaProbe::GetMediaMilliseconds(const std::string& name) {
    AvDeadline deadline{Clock::now() + limits_.open};
    const AvInput input = OpenLocalInput(name, &deadline);
    if (!input || IsTextInput(*input)) {
        return 0;
    }
    if (input->duration > 0) {
        input->probesize = kProbeBytesWhenKnown;
        input->max_analyze_duration = kAnalyzeMicrosecondsWhenKnown;
    }
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        return 0;
    }
    if (input->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) {
        deadline.at = Clock::now() + limits_.measure;
        const std::int64_t measured = MeasuredDuration(*input);
        // Without a single packet time the guess is all there is.
        if (measured > 0) return measured / (AV_TIME_BASE / 1000);
    }
    if (input->duration == AV_NOPTS_VALUE || input->duration <= 0) {
        return 0;
    }
    // The streams may run on past what the header tells (the encoder converts them to their own
    // end): the larger of the two, as the output check reads it.
    const double told = static_cast<double>(input->duration) / AV_TIME_BASE;
    const AvStreamEnds ends = MeasureStreamEnds(*input, told, kTailSeconds);
    const auto measured = static_cast<std::int64_t>(ends.any * 1000);
    return std::max(input->duration / (AV_TIME_BASE / 1000), measured);
}
