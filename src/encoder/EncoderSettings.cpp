#include "encoder/EncoderSettings.h"

#include "encoder/AvSupport.h"

#include <algorithm>
#include <cmath>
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

AVSampleFormat ChooseSampleFormat(const AVCodec* encoder) {
    const AVSampleFormat* formats = compat::SupportedSampleFormats(encoder);
    if (!formats)
        return AV_SAMPLE_FMT_FLTP;
    for (AVSampleFormat preferred : {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_S16})
        for (const AVSampleFormat* f = formats; *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == preferred)
                return preferred;
    return formats[0];
}

// The default layout of channels, or the encoder's layout with the nearest number of channels.
AVChannelLayout ChooseChannelLayout(const AVCodec* encoder, int channels) {
    AVChannelLayout layout{};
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

}  // namespace

VideoSettings ChooseVideoSettings(const EncoderOptions& o, const OutputPlan& plan, const SourceFacts& source) {
    const std::optional<TargetPreset>& target = plan.target;
    const AVCodec* codec = plan.videoEncoder;
    VideoSettings s;
    s.rate = o.frameRate ? *o.frameRate : target ? target->frameRate : source.frameRate.value_or(Rational{25, 1});
    s.frame = o.size ? *o.size : target ? target->size : FrameSize{source.width & ~1, source.height & ~1};
    s.aspect = OutputAspect(o, target, source);
    s.sar = FitPicture(s.frame.width, s.frame.height, {1, 1}, s.frame, s.aspect).sar;
    s.kbps = o.videoKbps ? *o.videoKbps : target ? target->videoKbps : 512;
    s.pixelFormat = ChoosePixelFormat(codec, target ? target->pixelFormat : AV_PIX_FMT_YUV420P);
    s.threads = s.frame.width * s.frame.height > 352 * 288 ? 0 : 1;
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
    s.sampleFormat = ChooseSampleFormat(codec);
    s.layout = ChooseChannelLayout(codec, std::clamp(channels, 1, 8));
    s.kbps = o.audioKbps ? *o.audioKbps : target ? target->audioKbps : 128;
    if (codec->id == AV_CODEC_ID_AAC)
        s.profile = compat::kProfileAacLow;
    s.gain = o.volumePercent.value_or(100.0) / 100.0;
    return s;
}

}  // namespace kestrava::encoder
