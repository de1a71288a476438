#include "encoder/Encoders.h"

namespace kestrava::encoder {
namespace {

AVRational Av(Rational r) {
    return AVRational{r.num, r.den};
}

bool NeedsGlobalHeader(const OutputPlan& plan) {
    return (plan.muxer->flags & AVFMT_GLOBALHEADER) != 0;
}

void ApplyVideoSettings(AVCodecContext* e, const VideoSettings& s, const OutputPlan& plan) {
    e->width = s.frame.width;
    e->height = s.frame.height;
    e->pix_fmt = s.pixelFormat;
    e->time_base = AVRational{s.rate.den, s.rate.num};
    e->framerate = Av(s.rate);
    e->sample_aspect_ratio = Av(s.sar);
    e->bit_rate = int64_t(s.kbps) * 1000;
    e->color_range = AVCOL_RANGE_MPEG;
    e->thread_count = s.threads;
    if (NeedsGlobalHeader(plan))
        e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (s.gop)
        e->gop_size = *s.gop;
    if (s.maxBFrames)
        e->max_b_frames = *s.maxBFrames;
    if (s.bitRateTolerance)
        e->bit_rate_tolerance = static_cast<int>(*s.bitRateTolerance);
    if (s.profile)
        e->profile = *s.profile;
    if (s.level)
        e->level = *s.level;
    e->rc_max_rate = s.maxRate;
    e->rc_min_rate = s.minRate;
    e->rc_buffer_size = s.bufferBits;
    if (plan.videoTag)
        e->codec_tag = plan.videoTag;
}

av::CodecContextPtr OpenAudioEncoder(const AVCodec* codec, const AudioSettings& settings, bool globalHeader) {
    av::CodecContextPtr encoder(CheckAlloc(avcodec_alloc_context3(codec), "allocating the audio encoder"));
    AVCodecContext* e = encoder.get();
    e->sample_rate = settings.sampleRate;
    e->sample_fmt = settings.sampleFormat;
    Check(av_channel_layout_copy(&e->ch_layout, &settings.layout), "cannot set up the audio layout");
    e->bit_rate = int64_t(settings.kbps) * 1000;
    e->time_base = AVRational{1, e->sample_rate};
    if (settings.profile)
        e->profile = *settings.profile;
    if (globalHeader)
        e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(e, codec, nullptr), std::string("cannot set up the ") + codec->name + " audio encoder");
    return encoder;
}

}  // namespace

EncodedStream AddVideoOutput(AVFormatContext* oc, const OutputPlan& plan, const VideoSettings& settings) {
    const AVCodec* codec = plan.videoEncoder;
    EncodedStream out;
    out.encoder.reset(CheckAlloc(avcodec_alloc_context3(codec), "allocating the video encoder"));
    AVCodecContext* e = out.encoder.get();
    ApplyVideoSettings(e, settings, plan);
    Check(avcodec_open2(e, codec, nullptr), std::string("cannot set up the ") + codec->name + " video encoder");
    out.stream = CheckAlloc(avformat_new_stream(oc, nullptr), "allocating the video stream");
    Check(avcodec_parameters_from_context(out.stream->codecpar, e), "cannot set up the video stream");
    out.stream->time_base = e->time_base;
    out.stream->avg_frame_rate = Av(settings.rate);
    out.stream->r_frame_rate = Av(settings.rate);
    out.stream->sample_aspect_ratio = e->sample_aspect_ratio;
    out.stream->codecpar->codec_tag = plan.videoTag;
    return out;
}

EncodedStream AddAudioOutput(AVFormatContext* oc, const OutputPlan& plan, const AudioSettings& settings) {
    EncodedStream out;
    out.openAnother = [codec = plan.audioEncoder, settings, globalHeader = NeedsGlobalHeader(plan)] {
        return OpenAudioEncoder(codec, settings, globalHeader);
    };
    out.encoder = out.openAnother();
    AVCodecContext* e = out.encoder.get();
    out.stream = CheckAlloc(avformat_new_stream(oc, nullptr), "allocating the audio stream");
    Check(avcodec_parameters_from_context(out.stream->codecpar, e), "cannot set up the audio stream");
    out.stream->time_base = e->time_base;
    return out;
}

}  // namespace kestrava::encoder
