#include "encoder/EncoderSettings.h"

#include "encoder/AvSupport.h"
#include "encoder/FilterOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kestrava::encoder {
namespace {

AVPixelFormat ChoosePixelFormat(const AVCodec* encoder, AVPixelFormat wanted) {
    const AVPixelFormat* formats = compat::SupportedPixelFormats(encoder);
    if (!formats)
        return wanted;
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == wanted)
            return wanted;
    return formats[0];
}

// A lossless encoder keeps the source's samples: 16 bits for sources of up to 16, else 32 (24 bits
// of it used, which hold a float source's samples whole). Others take floating point first.
AVSampleFormat ChooseSampleFormat(const AVCodec* encoder, const SourceFacts& source) {
    const AVSampleFormat* formats = compat::SupportedSampleFormats(encoder);
    if (!formats)
        return AV_SAMPLE_FMT_FLTP;
    std::vector<AVSampleFormat> order = {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_S16};
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(encoder->id);
    if (descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS) && !(descriptor->props & AV_CODEC_PROP_LOSSY)) {
        if (source.audioBits > 0 && source.audioBits <= 16 && !source.audioIsFloat)
            order = {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_S32, AV_SAMPLE_FMT_S32P};
        else
            order = {AV_SAMPLE_FMT_S32, AV_SAMPLE_FMT_S32P, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P};
    }
    for (AVSampleFormat preferred : order)
        for (const AVSampleFormat* f = formats; *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == preferred)
                return preferred;
    return formats[0];
}

// The wanted layout (the default of channels unless given), or the encoder's layout with the
// nearest number of channels.
AVChannelLayout ChooseChannelLayout(const AVCodec* encoder, int channels, const AVChannelLayout* wanted = nullptr) {
    AVChannelLayout layout{};
    if (wanted && wanted->nb_channels == channels && wanted->order == AV_CHANNEL_ORDER_NATIVE)
        layout = *wanted;
    else
        av_channel_layout_default(&layout, channels);
    const AVChannelLayout* layouts = compat::SupportedChannelLayouts(encoder);
    if (!layouts)
        return layout;
    const AVChannelLayout* best = nullptr;
    for (const AVChannelLayout* l = layouts; l->nb_channels; ++l) {
        if (av_channel_layout_compare(l, &layout) == 0)
            return layout;
        if (!best || std::abs(l->nb_channels - channels) < std::abs(best->nb_channels - channels))
            best = l;
    }
    if (best && best->order == AV_CHANNEL_ORDER_NATIVE)
        return *best;
    return layout;
}

bool IsMpegFamily(AVCodecID id) {
    return id == AV_CODEC_ID_MPEG4 || id == AV_CODEC_ID_H263 || id == AV_CODEC_ID_H263P ||
           id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO;
}

// -aspect is the display aspect of the output frame; without it the frame shows the picture's
// own aspect (so no bars are needed).
Rational OutputAspect(const EncoderOptions& o, const std::optional<TargetPreset>& target, const SourceFacts& source) {
    const Rational sourceAspect = DisplayAspectOf(source.width, source.height, source.sar);
    if (o.aspect)
        return *o.aspect;
    if (target)
        return target->format == "vcd" || target->format == "svcd" || sourceAspect.value() < 1.55 ? Rational{4, 3}
                                                                                                   : Rational{16, 9};
    return sourceAspect;
}

// Of the listed pixel formats the one that loses least of the source's (libavfilter's choice
// from a format filter's list); each must be one the encoder takes.
AVPixelFormat NearestListedFormat(const std::vector<std::string>& names, AVPixelFormat source, const AVCodec* codec) {
    AVPixelFormat best = AV_PIX_FMT_NONE;
    for (const std::string& name : names) {
        const AVPixelFormat f = av_get_pix_fmt(name.c_str());
        if (ChoosePixelFormat(codec, f) != f)
            throw UsageError("the " + std::string(codec->name) + " encoder does not take the pixel format " + name);
        if (best == AV_PIX_FMT_NONE)
            best = f;
        else if (source != AV_PIX_FMT_NONE)
            best = av_find_best_pix_fmt_of_2(best, f, source, 0, nullptr);
    }
    return best;
}

// Full range stays full: the source says so, or its pixel format is one of the JPEG ones.
AVColorRange SourceRange(const SourceFacts& source) {
    if (source.range == AVCOL_RANGE_JPEG)
        return AVCOL_RANGE_JPEG;
    switch (source.pixelFormat) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        return AVCOL_RANGE_JPEG;
    default:
        return AVCOL_RANGE_MPEG;
    }
}

std::string NumberText(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

bool IsModernVideoEncoder(const AVCodec* codec) {
    return codec && (codec->id == AV_CODEC_ID_H264 || codec->id == AV_CODEC_ID_HEVC || codec->id == AV_CODEC_ID_AV1);
}

VideoSettings ChooseVideoSettings(const EncoderOptions& o, const OutputPlan& plan, const SourceFacts& source) {
    const std::optional<TargetPreset>& target = plan.target;
    const AVCodec* codec = plan.videoEncoder;
    VideoSettings s;
    s.rate = o.frameRate ? *o.frameRate : target ? target->frameRate : source.frameRate.value_or(Rational{25, 1});
    s.frame = o.size ? *o.size : target ? target->size : FrameSize{source.width & ~1, source.height & ~1};
    if (o.scale) {
        // The rule sees the picture as displayed (turned upright); 4:2:0 needs even sides.
        const FrameSize scaled = ApplyScaleRule(*o.scale, source.width, source.height);
        s.frame = {scaled.width & ~1, scaled.height & ~1};
    }
    if (o.keepFrameTimes && !target) {
        s.keepTimes = true;
        s.timeBase = source.timeBase.num > 0 && source.timeBase.den > 0 && source.timeBase.den <= 1000000
                         ? source.timeBase
                         : Rational{1, 90000};
    }
    s.aspect = OutputAspect(o, target, source);
    s.sar = FitPicture(s.frame.width, s.frame.height, {1, 1}, s.frame, s.aspect).sar;
    s.kbps = o.videoKbps ? *o.videoKbps : target ? target->videoKbps : 512;
    s.pixelFormat = ChoosePixelFormat(codec, target ? target->pixelFormat : AV_PIX_FMT_YUV420P);
    if (!o.pixelFormats.empty())
        s.pixelFormat = NearestListedFormat(o.pixelFormats, source.pixelFormat, codec);
    s.threads = s.frame.width * s.frame.height > 352 * 288 ? 0 : 1;
    if (!o.videoTag.empty())
        s.tag = MKTAG(o.videoTag[0], o.videoTag[1], o.videoTag[2], o.videoTag[3]);
    if (o.crf)
        s.encoderOptions.emplace_back("crf", NumberText(*o.crf));
    if (!o.preset.empty())
        s.encoderOptions.emplace_back("preset", o.preset);
    if (IsModernVideoEncoder(codec) && !target) {
        // The encoder's own rate control and threads; the picture's colours as the source has them.
        s.kbps = o.videoKbps.value_or(0);
        s.threads = 0;
        s.colour.primaries = source.primaries;
        s.colour.transfer = source.transfer;
        s.colour.matrix = source.matrix;
        s.colour.range = SourceRange(source);
        s.colour.chromaLocation = source.chromaLocation;
        return s;
    }
    if (target) {
        s.gop = target->gop;
        s.maxRate = int64_t(target->maxKbps) * 1000;
        s.minRate = int64_t(target->minKbps) * 1000;
        s.bufferBits = target->bufferBits;
        if (codec->id == AV_CODEC_ID_MPEG2VIDEO)
            s.maxBFrames = 2;
    } else if (IsMpegFamily(codec->id)) {
        // FFmpeg's default tolerance (4 Mbit) lets MPEG-4 overshoot low rates by a third; a
        // quarter of the rate keeps a minute within a few percent. A five-second key frame
        // interval keeps the fixed cost of key frames low at these small rates.
        s.bitRateTolerance = std::max(int64_t(s.kbps) * 1000 / 4, int64_t(8000));
        s.gop = std::max(1, static_cast<int>(std::lround(s.rate.value() * 5)));
        s.maxBFrames = 0;
        if (codec->id == AV_CODEC_ID_MPEG4) {
            // Simple Profile: no B-frames, no quarter-pel, no global motion compensation.
            s.profile = compat::kProfileMpeg4Simple;
            s.level = Mpeg4SimpleLevel(s.frame, s.rate, s.kbps);
        }
    }
    return s;
}

AudioSettings ChooseAudioSettings(const EncoderOptions& o, const OutputPlan& plan, const SourceFacts& source) {
    const std::optional<TargetPreset>& target = plan.target;
    const AVCodec* codec = plan.audioEncoder;
    int sampleRate = o.sampleRate ? *o.sampleRate : target ? target->sampleRate : source.sampleRate;
    int channels = o.channels ? *o.channels : target ? target->channels : source.channels;
    if (codec->id == AV_CODEC_ID_AMR_NB) {
        sampleRate = 8000;
        channels = 1;
    }
    AudioSettings s;
    s.sampleRate = NearestSampleRate(codec, sampleRate);
    s.sampleFormat = ChooseSampleFormat(codec, source);
    if (!o.channels && !target) {
        // The source's channels up to 5.1; more are mixed down to 5.1.
        s.layout = ChooseChannelLayout(codec, std::clamp(channels, 1, 6), &source.layout);
    } else {
        s.layout = ChooseChannelLayout(codec, std::clamp(channels, 1, 8));
    }
    if (codec->id == AV_CODEC_ID_FLAC && (s.sampleFormat == AV_SAMPLE_FMT_S32 || s.sampleFormat == AV_SAMPLE_FMT_S32P))
        s.bitsPerSample = 24;
    s.kbps = o.audioKbps ? *o.audioKbps : target ? target->audioKbps : 128;
    if (codec->id == AV_CODEC_ID_AAC)
        s.profile = compat::kProfileAacLow;
    s.gain = o.volumePercent.value_or(100.0) / 100.0;
    return s;
}

}  // namespace kestrava::encoder
