#include "encoder/AudioFilter.h"

#include "encoder/MediaTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kestrava::encoder {

double LimiterCeiling(AVCodecID codec, int kbps, int channels) {
    // A lossy coder's noise lifts the decoded peaks of a limited signal, the more the fewer bits
    // each channel has: the ceiling leaves room for it.
    const int perChannel = kbps / std::max(1, channels);
    double dB = 0;
    if (codec == AV_CODEC_ID_AAC)
        dB = perChannel >= 40 ? -4.0 : -5.0;
    else
        dB = perChannel >= 64 ? -2.0 : perChannel >= 40 ? -2.5 : -3.5;
    return std::pow(10.0, dB / 20);
}

std::string LimiterDescription(int sampleRate, double ceiling) {
    // A look-ahead limiter with its delay compensated and no automatic level change, run at twice
    // the rate so that it also holds the peaks between samples.
    char text[200];
    std::snprintf(text, sizeof text,
                  "aresample=%d,alimiter=limit=%.3f:level=false:attack=5:release=50:latency=true,aresample=%d",
                  sampleRate * 2, ceiling, sampleRate);
    return text;
}

namespace {

// A layout that names no channels (PCM in WAV or AVI without a channel mask) as the filter reads
// it: the default layout of its channel count.
bool SameLayout(const AVChannelLayout& decoded, const AVChannelLayout& configured) {
    if (decoded.order != AV_CHANNEL_ORDER_UNSPEC)
        return av_channel_layout_compare(&decoded, &configured) == 0;
    AVChannelLayout named{};
    av_channel_layout_default(&named, decoded.nb_channels);
    const bool same = av_channel_layout_compare(&named, &configured) == 0;
    av_channel_layout_uninit(&named);
    return same;
}

}  // namespace

void AudioFilter::Push(AVFrame* input, const FilterGraph::Sink& sink) {
    // Only a real change rebuilds the graph: each rebuild flushes the resampler's tail, a
    // fraction of a sample too many, which on every frame would make the sound run long.
    if (graph_.Built() && (input->sample_rate != rate_ || input->format != format_ ||
                           !SameLayout(input->ch_layout, layout_))) {
        graph_.Flush(ThroughCutter(sink));  // the old graph's samples first; the cutter keeps a part frame
        graph_.Reset();
    }
    if (!graph_.Built())
        Configure(input);
    graph_.Push(input, ThroughCutter(sink));
}

void AudioFilter::Flush(const FilterGraph::Sink& sink) {
    graph_.Flush(ThroughCutter(sink));
    if (limiter_)
        limiter_->Flush([&](AVFrame* limited) { cutter_.Add(limited, sink); });
    cutter_.Finish(sink);
}

FilterGraph::Sink AudioFilter::ThroughCutter(const FilterGraph::Sink& sink) {
    return [this, &sink](AVFrame* out) {
        out->pts = av_rescale_q(out->pts, av_buffersink_get_time_base(graph_.sink()), encoder_->time_base);
        if (limiter_)
            limiter_->Push(out, [&](AVFrame* limited) { cutter_.Add(limited, sink); });
        else
            cutter_.Add(out, sink);
    };
}

// A gain above 1, or surround mixed down, may go past full scale.
bool AudioFilter::Limited() const {
    const bool downmix = layout_.nb_channels > 2 && encoder_->ch_layout.nb_channels < layout_.nb_channels;
    return gain_ > 1.0 + 1e-9 || downmix;
}

void AudioFilter::Configure(const AVFrame* input) {
    rate_ = input->sample_rate;
    format_ = input->format;
    av_channel_layout_uninit(&layout_);
    Check(av_channel_layout_copy(&layout_, &input->ch_layout), "cannot read the audio layout");
    if (layout_.order == AV_CHANNEL_ORDER_UNSPEC) {
        const int n = layout_.nb_channels;
        av_channel_layout_uninit(&layout_);
        av_channel_layout_default(&layout_, n);
    }
    char layoutName[128] = "";
    av_channel_layout_describe(&layout_, layoutName, sizeof layoutName);
    char args[320];
    std::snprintf(args, sizeof args, "time_base=1/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s", rate_, rate_,
                  av_get_sample_fmt_name(static_cast<AVSampleFormat>(format_)), layoutName);
    // The limiter works on the encoder's planar float, outside the graph, and lives on across a
    // rebuild of it.
    if (!limiter_ && Limited() && encoder_->sample_fmt == AV_SAMPLE_FMT_FLTP)
        limiter_ = std::make_unique<TruePeakLimiter>(
            encoder_->sample_rate, encoder_->ch_layout.nb_channels,
            LimiterCeiling(encoder_->codec_id, static_cast<int>(encoder_->bit_rate / 1000),
                           encoder_->ch_layout.nb_channels));
    graph_.Build(args, Description());
}

std::string AudioFilter::Description() const {
    char outLayout[128] = "";
    av_channel_layout_describe(&encoder_->ch_layout, outLayout, sizeof outLayout);
    const char* outFormat = av_get_sample_fmt_name(encoder_->sample_fmt);
    std::string d;
    char piece[256];
    // Keep the converted window only: [0, length) of the times relative to the start.
    if (lengthMicros_ < kNoLimit)
        std::snprintf(piece, sizeof piece, "atrim=start_pts=0:end_pts=%lld,",
                      static_cast<long long>(av_rescale(lengthMicros_, rate_, kMicros)));
    else
        std::snprintf(piece, sizeof piece, "atrim=start_pts=0,");
    d += piece;
    const bool downmix = layout_.nb_channels > 2 && encoder_->ch_layout.nb_channels < layout_.nb_channels;
    // Mono to stereo at unity on both sides (the resampler would lower it by 3 dB).
    if (layout_.nb_channels == 1 && encoder_->ch_layout.nb_channels == 2)
        d += "pan=stereo|c0=c0|c1=c0,";
    else if (layout_.nb_channels == 2 && encoder_->ch_layout.nb_channels == 1)
        d += "pan=mono|c0=0.5*c0+0.5*c1,";
    if (downmix) {
        // Surround to fewer channels at the standard levels (centre and surrounds at -3 dB, no
        // LFE), in floating point and not scaled down as a whole (that cost 7.6 dB from 5.1);
        // the limiter below keeps the sum under full scale.
        std::snprintf(piece, sizeof piece,
                      "aresample=%d:internal_sample_fmt=fltp:rematrix_maxval=0,aformat=sample_fmts=fltp:"
                      "channel_layouts=%s,",
                      encoder_->sample_rate, outLayout);
    } else {
        std::snprintf(piece, sizeof piece,
                      "aresample=%d:rematrix_maxval=1.0,aformat=sample_fmts=fltp:channel_layouts=%s,",
                      encoder_->sample_rate, outLayout);
    }
    d += piece;
    if (std::fabs(gain_ - 1.0) > 1e-9) {
        std::snprintf(piece, sizeof piece, "volume=%.6f:precision=float,", gain_);
        d += piece;
    }
    if (Limited()) {
        // The AAC encoder's first frames overshoot most on sound that starts at full level (a
        // window cut out of a loud passage): the window's first 50 ms fade in.
        d += "afade=t=in:st=0:d=0.05:curve=qsin,";
        if (!limiter_)
            d += LimiterDescription(encoder_->sample_rate,
                                    LimiterCeiling(encoder_->codec_id, static_cast<int>(encoder_->bit_rate / 1000),
                                                   encoder_->ch_layout.nb_channels)) +
                 ",";
    }
    std::snprintf(piece, sizeof piece, "aformat=sample_fmts=%s:sample_rates=%d:channel_layouts=%s", outFormat,
                  encoder_->sample_rate, outLayout);
    d += piece;
    return d;
}

}  // namespace kestrava::encoder
