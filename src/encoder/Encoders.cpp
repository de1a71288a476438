/*
 * Turns chosen VideoSettings and AudioSettings into opened libavcodec encoders, each paired with a
 * new stream of the output AVFormatContext. Each Add function allocates a codec context, fills it,
 * opens it, and only then creates the stream and copies the opened context's parameters into it,
 * so the stream describes what the encoder settled on. The audio side also keeps a factory that
 * opens further encoders with the same settings. Failures surface through Check and CheckAlloc; an
 * encoder option the encoder does not take becomes a UsageError.
 */
#include "encoder/Encoders.h"

#include <string>
#include <utility>
#include <vector>

namespace kestrava::encoder {
namespace {

AVRational Av(Rational r) {
    return AVRational{r.num, r.den};
}

// Muxers with this flag want the codec's setup data in the file header, so encoders must be told
// before they are opened.
bool NeedsGlobalHeader(const OutputPlan& plan) {
    return (plan.muxer->flags & AVFMT_GLOBALHEADER) != 0;
}

void ApplyVideoSettings(AVCodecContext* e, const VideoSettings& s, const OutputPlan& plan) {
    e->width = s.frame.width;
    e->height = s.frame.height;
    e->pix_fmt = s.pixelFormat;
    // Without kept times there is one tick per frame, the rate inverted: 30000/1001 gives
    // 1001/30000.
    e->time_base = s.keepTimes ? Av(s.timeBase) : AVRational{s.rate.den, s.rate.num};
    e->framerate = Av(s.rate);
    e->sample_aspect_ratio = Av(s.sar);
    // Zero leaves libavcodec's default bit rate in place, which the modern encoders get when -b is
    // not given.
    if (s.kbps > 0)
        e->bit_rate = int64_t(s.kbps) * 1000;
    e->color_range = s.colour.range;
    e->color_primaries = s.colour.primaries;
    e->color_trc = s.colour.transfer;
    e->colorspace = s.colour.matrix;
    e->chroma_sample_location = s.colour.chromaLocation;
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
    // Zero means no limit for the rate and buffer fields.
    e->rc_max_rate = s.maxRate;
    e->rc_min_rate = s.minRate;
    e->rc_buffer_size = s.bufferBits;
    // The plan's tag first, then a -tag:v tag overrides it.
    if (plan.videoTag)
        e->codec_tag = plan.videoTag;
    if (s.tag)
        e->codec_tag = s.tag;
}

// Opens the encoder with its own options (crf, preset); one it does not know is refused.
void OpenWithOptions(AVCodecContext* e, const AVCodec* codec,
                     const std::vector<std::pair<std::string, std::string>>& options, const std::string& what) {
    AVDictionary* dict = nullptr;
    for (const auto& [key, value] : options)
        Check(av_dict_set(&dict, key.c_str(), value.c_str(), 0), "allocating the encoder's options");
    // avcodec_open2 removes the options it used from the dictionary, so any entry left over was
    // not recognised; only the first one is named.
    const int r = avcodec_open2(e, codec, &dict);
    const AVDictionaryEntry* left = av_dict_get(dict, "", nullptr, AV_DICT_IGNORE_SUFFIX);
    const std::string unknown = left ? left->key : "";
    av_dict_free(&dict);
    // A failed open takes priority: Check below reports it rather than an unknown option.
    if (r >= 0 && !unknown.empty())
        throw UsageError("the " + std::string(codec->name) + " encoder has no -" + unknown + " option");
    Check(r, "cannot set up the " + std::string(codec->name) + " " + what + " encoder");
}

av::CodecContextPtr OpenAudioEncoder(const AVCodec* codec, const AudioSettings& settings, bool globalHeader) {
    av::CodecContextPtr encoder(CheckAlloc(avcodec_alloc_context3(codec), "allocating the audio encoder"));
    AVCodecContext* e = encoder.get();
    e->sample_rate = settings.sampleRate;
    e->sample_fmt = settings.sampleFormat;
    Check(av_channel_layout_copy(&e->ch_layout, &settings.layout), "cannot set up the audio layout");
    e->bit_rate = int64_t(settings.kbps) * 1000;
    // One tick per sample.
    e->time_base = AVRational{1, e->sample_rate};
    if (settings.profile)
        e->profile = *settings.profile;
    if (settings.bitsPerSample)
        e->bits_per_raw_sample = settings.bitsPerSample;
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
    // A copy, so the x265 logging option is added without changing the settings.
    std::vector<std::pair<std::string, std::string>> options = settings.encoderOptions;
    // x265 writes its own reports to standard error, which is Kestrava's status pipe: errors only.
    if (std::string(codec->name) == "libx265")
        options.emplace_back("x265-params", "log-level=error");
    OpenWithOptions(e, codec, options, "video");
    out.stream = CheckAlloc(avformat_new_stream(oc, nullptr), "allocating the video stream");
    Check(avcodec_parameters_from_context(out.stream->codecpar, e), "cannot set up the video stream");
    out.stream->time_base = e->time_base;
    out.stream->avg_frame_rate = Av(settings.rate);
    out.stream->r_frame_rate = Av(settings.rate);
    out.stream->sample_aspect_ratio = e->sample_aspect_ratio;
    // -tag:v if given, otherwise the plan's tag, the same choice ApplyVideoSettings made.
    out.stream->codecpar->codec_tag = settings.tag ? settings.tag : plan.videoTag;
    return out;
}

EncodedStream AddAudioOutput(AVFormatContext* oc, const OutputPlan& plan, const AudioSettings& settings) {
    EncodedStream out;
    // The factory holds the codec, a copy of the settings and the header flag, so every call opens
    // a new, independent encoder set up identically.
    out.openAnother = [codec = plan.audioEncoder, settings, globalHeader = NeedsGlobalHeader(plan)] {
        return OpenAudioEncoder(codec, settings, globalHeader);
    };
    // The first encoder comes from the same factory, so the stream's parameters match any encoder
    // opened later.
    out.encoder = out.openAnother();
    AVCodecContext* e = out.encoder.get();
    out.stream = CheckAlloc(avformat_new_stream(oc, nullptr), "allocating the audio stream");
    Check(avcodec_parameters_from_context(out.stream->codecpar, e), "cannot set up the audio stream");
    out.stream->time_base = e->time_base;
    return out;
}

}  // namespace kestrava::encoder
