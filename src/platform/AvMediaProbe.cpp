#include "platform/AvMediaProbe.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "platform/AvLocalInput.h"

namespace {

// When the container's header already tells the duration, the stream search needs to look
// at little more than the first packets; these bounds keep it from reading seconds of data.
constexpr std::int64_t kProbeBytesWhenKnown = 32 * 1024;
constexpr std::int64_t kAnalyzeMicrosecondsWhenKnown = 100 * 1000;

}  // namespace

AvMediaProbe::AvMediaProbe() { av_log_set_level(AV_LOG_QUIET); }

std::int64_t AvMediaProbe::GetMediaDuration(const std::string& name) {
    if (name.empty()) {
        return 0;
    }
    const AvInput input = OpenLocalInput(name);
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
    if (input->duration == AV_NOPTS_VALUE || input->duration <= 0) {
        return 0;
    }
    return input->duration / AV_TIME_BASE;
}
