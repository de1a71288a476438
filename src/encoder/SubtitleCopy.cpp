/*
 * Copies subtitle packets untouched from a second reader of the source into the output. The
 * constructor keeps only the streams the output container accepts, opens the source only if any
 * remain, discards the others on that reader and creates matching output streams. Run then reads
 * packets in file order, moves their times into the window and hands them to the muxer's side
 * path, until the window is well passed, the file ends, or the run stops or fails.
 */
#include "encoder/SubtitleCopy.h"

#include "encoder/StatusLine.h"
#include "encoder/StopSignal.h"
#include "encoder/StreamExtras.h"

#include <algorithm>

namespace kestrava::encoder {
namespace {

// How far past the window's end the reading goes: the streams of a file are interleaved by time
// only roughly.
constexpr int64_t kPastWindow = 30 * kMicros;

}  // namespace

SubtitleCopy::SubtitleCopy(const std::string& path, const std::vector<AVStream*>& streams, AVFormatContext* output) {
    std::vector<int> kept;
    for (const AVStream* st : streams) {
        const AVCodecID id = st->codecpar->codec_id;
        // avformat_query_codec gives 1 only when the format can hold the codec; 0 and a negative
        // "unknown" both leave the stream out.
        if (avformat_query_codec(output->oformat, id, FF_COMPLIANCE_NORMAL) != 1) {
            WriteAll("the subtitle stream " + std::to_string(st->index) + " (" + avcodec_get_name(id) +
                     ") cannot be kept in a " + output->oformat->name + " file: it is left out\n");
            continue;
        }
        kept.push_back(st->index);
    }
    if (kept.empty())
        return;
    source_ = OpenSource(path);
    if (!source_)
        return;  // a stop came while it opened
    AVFormatContext* ic = source_->context.get();
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        if (std::find(kept.begin(), kept.end(), int(i)) == kept.end())
            ic->streams[i]->discard = AVDISCARD_ALL;
    for (int index : kept) {
        AVStream* in = ic->streams[index];
        AVStream* out = CheckAlloc(avformat_new_stream(output, nullptr), "allocating a subtitle stream");
        Check(avcodec_parameters_copy(out->codecpar, in->codecpar), "cannot set up a subtitle stream");
        // A zero codec tag lets the output muxer pick its own tag for the codec.
        out->codecpar->codec_tag = 0;
        out->time_base = in->time_base;
        CarryStreamTags(in, out);
        pairs_.emplace_back(in, out);
    }
}

void SubtitleCopy::Run(const ConvertedWindow& window, Muxer& muxer, const Failure& failure) {
    if (pairs_.empty())
        return;
    AVFormatContext* ic = source_->context.get();
    av::PacketPtr packet = MakePacket();
    while (!StopRequested() && !failure.Failed()) {
        int r = 0;
        {
            InputWatch::Reading reading(*source_->watch, InputWatch::kReadLimit);
            r = av_read_frame(ic, packet.get());
        }
        // No packet yet: the loop asks again, checking the stop and the failure first.
        if (r == AVERROR(EAGAIN))
            continue;
        if (r < 0)
            break;  // the end, or nothing more that can be read: the subtitles so far are kept
        const auto pair = std::find_if(pairs_.begin(), pairs_.end(),
                                       [&](const auto& p) { return p.first->index == packet->stream_index; });
        // A packet without pts falls back to its dts; with neither it cannot be placed and is
        // dropped below.
        const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (pair == pairs_.end() || ts == AV_NOPTS_VALUE) {
            av_packet_unref(packet.get());
            continue;
        }
        const AVRational base = pair->first->time_base;
        const int64_t start = av_rescale_q(ts, base, kMicrosBase) - window.begin();
        // A negative duration counts as zero, so end is never before start.
        const int64_t end = start + std::max<int64_t>(av_rescale_q(packet->duration, base, kMicrosBase), 0);
        if (start >= window.length + kPastWindow)
            break;  // well past the window: nothing later is in it
        // Kept when it starts before the window's end and either ends after its start or, lacking
        // a duration, starts within it: with the window at 60 s, a cue from 58 s lasting 5 s gives
        // start -2 s and end 3 s, and is written at 0 lasting 3 s.
        if (start < window.length && (end > 0 || (start >= 0 && packet->duration <= 0))) {
            const int64_t from = std::max<int64_t>(start, 0);
            packet->pts = packet->dts = av_rescale_q(from, kMicrosBase, base);
            if (packet->duration > 0)
                packet->duration = av_rescale_q(std::min(end, window.length) - from, kMicrosBase, base);
            packet->pos = -1;
            muxer.WriteAside(packet.get(), pair->second, base);
        }
        av_packet_unref(packet.get());
    }
}

}  // namespace kestrava::encoder
