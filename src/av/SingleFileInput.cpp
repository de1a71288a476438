/*
 * Restricts libavformat to one local file. The options limit the protocol to "file" and the
 * demuxers to those not on the refused list. A replacement io_open callback refuses every open
 * except the context's first one into its own pb. RefuseFurtherOpens must run before
 * avformat_open_input so the callback is in place. FurtherInputsDemuxerOf separately probes a
 * file's first bytes to name a refused demuxer.
 */
#include "av/SingleFileInput.h"

#include <array>
#include <atomic>
#include <cstring>
#include <string_view>

namespace kestrava::av {
namespace {

constexpr std::array<std::string_view, 12> kFurtherInputsDemuxers = {
    "concat", "hls",    "dash", "imf",  "image2",   "mlv",
    "vobsub", "sdp",    "rtsp", "rtp",  "avisynth", "vapoursynth"};

using IoOpen = int (*)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**);

// libavformat's own opener, the same for every context.
std::atomic<IoOpen> defaultOpen{nullptr};

int OpenOnlyTheInput(AVFormatContext* context, AVIOContext** pb, const char* url, int flags,
                     AVDictionary** options) {
    // avformat_open_input opens the input into the context's own pb, once; any other open is
    // a demuxer reaching for a file the input names.
    if (pb != &context->pb || context->pb != nullptr) return AVERROR(EPERM);
    // Until RefuseFurtherOpens has saved a default opener, every open, even the input's own, is
    // refused.
    const IoOpen open = defaultOpen.load();
    if (open == nullptr) return AVERROR(EPERM);
    return open(context, pb, url, flags, options);
}

const std::string& AllowedDemuxers() {
    // Built once, on first use, from every registered demuxer; a function-local static is
    // initialised thread-safely.
    static const std::string list = [] {
        std::string names;
        void* opaque = nullptr;
        while (const AVInputFormat* format = av_demuxer_iterate(&opaque)) {
            // A format's name field may hold several comma-separated names; the format is left out
            // when any one of them is refused.
            if (OpensFurtherInputs(format->name)) continue;
            if (!names.empty()) names += ',';
            names += format->name;
        }
        return names;
    }();
    return list;
}

}  // namespace

bool OpensFurtherInputs(const char* demuxerNames) {
    if (demuxerNames == nullptr) return false;
    std::string_view rest(demuxerNames);
    // For "mov,mp4,m4a" each of the three names is compared in turn; "mp4,hls" returns true at its
    // second name.
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        for (const std::string_view refused : kFurtherInputsDemuxers) {
            if (name == refused) return true;
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

int AddSingleFileOptions(AVDictionary** options) {
    const int result = av_dict_set(options, "protocol_whitelist", "file", 0);
    if (result < 0) return result;
    return av_dict_set(options, "format_whitelist", AllowedDemuxers().c_str(), 0);
}

void RefuseFurtherOpens(AVFormatContext& context) {
    // Only a real opener is saved, never this callback itself, so a second call on the same
    // context cannot make OpenOnlyTheInput call itself.
    if (context.io_open != nullptr && context.io_open != &OpenOnlyTheInput) {
        defaultOpen.store(context.io_open);
    }
    context.io_open = &OpenOnlyTheInput;
}

std::string FurtherInputsDemuxerOf(const std::string& url, const AVIOInterruptCB& interrupt) {
    AVIOContext* io = nullptr;
    AVDictionary* options = nullptr;
    if (av_dict_set(&options, "protocol_whitelist", "file", 0) < 0) {
        av_dict_free(&options);
        return {};
    }
    const int opened = avio_open2(&io, url.c_str(), AVIO_FLAG_READ, &interrupt, &options);
    av_dict_free(&options);
    if (opened < 0) return {};
    const AVInputFormat* format = nullptr;
    // A max_probe_size of 0 makes libavformat use its default probe size.
    const int probed = av_probe_input_buffer2(io, &format, url.c_str(), nullptr, 0, 0);
    avio_closep(&io);
    if (probed < 0 || format == nullptr || !OpensFurtherInputs(format->name)) return {};
    return format->name;
}

}  // namespace kestrava::av
