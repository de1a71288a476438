/*
 * Opens a source file with libavformat under a time limit, letting a stop request end the open
 * early. It then picks the video and audio streams to convert, or the ones -map names. It also
 * works out the time window to convert and the expected length, opens the decoders and collects
 * facts about the chosen streams. Source owns the format context and the watch, while Input only
 * borrows raw pointers from it, so a Source must outlive every Input made from it. FactsOf reads
 * the audio decoder's sample format, so it gives its fullest answer after OpenDecoders.
 */
#include "encoder/InputSource.h"

#include "encoder/Orientation.h"
#include "encoder/RegularFile.h"
#include "av/SingleFileInput.h"
#include "encoder/StopSignal.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace kestrava::encoder {
namespace {

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// A stream of this type that can be converted: no cover picture, a decoder, a size or a rate.
bool Usable(const AVStream* st, AVMediaType type) {
    // A stream is usable only if it is not an attached cover picture, has a decoder in this build,
    // and has a positive size (video) or sample rate (audio).
    return st->codecpar->codec_type == type && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
           avcodec_find_decoder(st->codecpar->codec_id) != nullptr &&
           (type != AVMEDIA_TYPE_VIDEO || (st->codecpar->width > 0 && st->codecpar->height > 0)) &&
           (type != AVMEDIA_TYPE_AUDIO || st->codecpar->sample_rate > 0);
}

// The stream of this type that is converted: libavformat's best if usable, else the first usable.
AVStream* PickStream(AVFormatContext* context, AVMediaType type) {
    const auto usable = [&](AVStream* st) { return Usable(st, type); };
    // av_find_best_stream returns a negative value when it finds nothing, and its pick can still
    // fail Usable. In either case the streams are scanned in order instead.
    const int best = av_find_best_stream(context, type, -1, -1, nullptr, 0);
    if (best >= 0 && usable(context->streams[best]))
        return context->streams[best];
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (usable(context->streams[i]))
            return context->streams[i];
    return nullptr;
}

// Only a regular file is opened: a named pipe or a device could keep the open waiting for ever.
void CheckIsFile(const std::string& path) {
    // A non-empty reason means the path is not a regular file, and the reason goes into the error
    // text.
    if (const std::string why = WhyNotARegularFile(path); !why.empty())
        throw EncoderError("cannot read the source " + Quoted(path) + ": " + why);
}

av::CodecContextPtr OpenDecoder(AVStream* stream, int threads) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        throw EncoderError(std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id));
    av::CodecContextPtr context(CheckAlloc(avcodec_alloc_context3(codec), "allocating a decoder"));
    Check(avcodec_parameters_to_context(context.get(), stream->codecpar), "cannot set up the decoder");
    // Setting pkt_timebase lets the decoder read packet timestamps in the stream's own time base.
    context->pkt_timebase = stream->time_base;
    context->thread_count = threads;
    // A thread count of 0 lets libavcodec choose the count; frame and slice threading are enabled
    // unless exactly one thread is asked for.
    if (threads != 1)
        context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    Check(avcodec_open2(context.get(), codec, nullptr),
          std::string("cannot open the ") + avcodec_get_name(stream->codecpar->codec_id) + " decoder");
    return context;
}

}  // namespace

std::optional<Source> OpenSource(const std::string& path, std::chrono::milliseconds limit) {
    CheckIsFile(path);
    Source source;
    // The watch is held by pointer, so it keeps its address when source is returned by value. Both
    // the interrupt callback and Input::watch take it from here.
    source.watch = std::make_unique<InputWatch>();
    AVFormatContext* raw = CheckAlloc(avformat_alloc_context(), "allocating the source");
    raw->interrupt_callback = source.watch->Callback();
    av::RefuseFurtherOpens(*raw);
    AVDictionary* options = nullptr;
    // No one owns raw or options yet, so both must be freed here before throwing.
    if (av::AddSingleFileOptions(&options) < 0) {
        av_dict_free(&options);
        avformat_free_context(raw);
        throw EncoderError("allocating the source's options");
    }
    // The "file:" prefix makes libavformat read path as a local file, even when it contains a ':'
    // that would otherwise look like a protocol name.
    const std::string url = "file:" + path;
    int r = 0;
    {
        // The Reading object covers both the open and the stream probe, and it ends with this
        // block, before the result is judged.
        InputWatch::Reading reading(*source.watch, limit);
        r = avformat_open_input(&raw, url.c_str(), nullptr, &options);  // frees raw when it fails
        av_dict_free(&options);
        if (r >= 0) {
            // Ownership passes to source before the probe, so a failed probe still frees the
            // context when source is destroyed.
            source.context.reset(raw);
            r = avformat_find_stream_info(raw, nullptr);
        }
    }
    // A stop request ends the open quietly with nullopt, and it is checked before the timeout so
    // it is not reported as an error.
    if (r < 0 && StopRequested())
        return std::nullopt;
    if (r < 0 && source.watch->TimedOut()) {
        char seconds[32];
        // %g prints the limit briefly; 2500 ms becomes "2.5".
        std::snprintf(seconds, sizeof seconds, "%g", limit.count() / 1000.0);
        throw EncoderError("cannot read the source " + Quoted(path) + ": it did not open within " + seconds +
                           " seconds");
    }
    if (r < 0) {
        // The check for a list of other files runs under its own Reading, so it too is held to the
        // limit.
        InputWatch::Reading reading(*source.watch, limit);
        const std::string demuxer = av::FurtherInputsDemuxerOf(url, source.watch->Callback());
        // A non-empty name means the file is a list of other files, which gets its own message
        // instead of the generic libavformat error.
        if (!demuxer.empty())
            throw EncoderError("cannot read the source " + Quoted(path) + ": it is a list of other files (" +
                               demuxer + "), not a media file");
        throw EncoderError("cannot read the source " + Quoted(path) + ": " + AvErrorText(r));
    }
    source.video = PickStream(raw, AVMEDIA_TYPE_VIDEO);
    source.audio = PickStream(raw, AVMEDIA_TYPE_AUDIO);
    // A source may lack one kind of stream, but not both.
    if (!source.video && !source.audio)
        throw EncoderError("the source " + Quoted(path) + " has neither video nor audio that can be decoded");
    return source;
}

MappedStreams MapStreams(const Source& source, const std::vector<StreamMap>& maps) {
    MappedStreams mapped;
    // With no -map, the streams OpenSource picked are used, with at most one audio stream.
    if (maps.empty()) {
        mapped.video = source.video;
        if (source.audio)
            mapped.audio.push_back(source.audio);
        return mapped;
    }
    const AVFormatContext* ic = source.context.get();
    const auto typeOf = [](const AVStream* st) -> char {
        switch (st->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            // Attached cover pictures get type 0, so no map can take them.
            return st->disposition & AV_DISPOSITION_ATTACHED_PIC ? 0 : 'v';
        case AVMEDIA_TYPE_AUDIO:
            return 'a';
        case AVMEDIA_TYPE_SUBTITLE:
            return 's';
        default:
            return 0;
        }
    };
    const auto take = [&](AVStream* st) {
        const char type = typeOf(st);
        const std::string where = "the source's stream " + std::to_string(st->index);
        if (type == 'v') {
            // Naming the same video stream twice is accepted; a second, different video stream is
            // refused.
            if (mapped.video && mapped.video != st)
                throw UsageError("-map names more than one video stream; the output holds one");
            if (!Usable(st, AVMEDIA_TYPE_VIDEO))
                throw EncoderError(where + " is video this FFmpeg cannot decode");
            mapped.video = st;
        } else if (type == 'a') {
            if (!Usable(st, AVMEDIA_TYPE_AUDIO))
                throw EncoderError(where + " is audio this FFmpeg cannot decode (" +
                                   avcodec_get_name(st->codecpar->codec_id) + ")");
            // Duplicates are dropped, so each stream keeps the position of its first match.
            if (std::find(mapped.audio.begin(), mapped.audio.end(), st) == mapped.audio.end())
                mapped.audio.push_back(st);
        } else if (type == 's') {
            if (std::find(mapped.subtitles.begin(), mapped.subtitles.end(), st) == mapped.subtitles.end())
                mapped.subtitles.push_back(st);
        }
    };
    for (const StreamMap& map : maps) {
        int seen = 0;
        bool matched = false;
        for (unsigned i = 0; i < ic->nb_streams; ++i) {
            AVStream* st = ic->streams[i];
            const char type = typeOf(st);
            // A map without a type passes every stream, including type-0 ones. Those still count
            // toward the index, but the check below never takes them.
            if (map.type != 0 && (type == 0 || type != (map.type == 'V' ? 'v' : map.type)))
                continue;
            // seen counts only streams that passed the type filter, so the index is per type.
            // Example: an audio map with index 1 takes the second audio stream, because the
            // post-increment compares before counting.
            if (map.index && seen++ != *map.index)
                continue;
            if (type != 0) {
                take(st);
                matched = true;
            }
        }
        // A map ending in ? (optional) may match nothing; any other map must take at least one
        // stream.
        if (!matched && !map.optional)
            throw UsageError(std::string("the source has no ") +
                             (map.type == 'a' ? "audio" : map.type == 's' ? "subtitle" : map.type ? "video" : "") +
                             " stream" + (map.index ? " " + std::to_string(*map.index) : "") +
                             " for -map (a map that ends in ? may match nothing)");
    }
    return mapped;
}

std::optional<Rational> SourceFrameRate(const Source& source, std::optional<Rational> scriptRate) {
    // A rate given by the script always wins; without video there is no rate to guess.
    if (scriptRate || !source.video)
        return scriptRate;
    const AVRational r = av_guess_frame_rate(source.context.get(), source.video, nullptr);
    // Only a guess between 1 and 240 frames per second is taken; anything else gives nullopt.
    if (r.num > 0 && r.den > 0 && av_q2d(r) >= 1 && av_q2d(r) <= 240)
        return RateFromDecimal(av_q2d(r));
    return std::nullopt;
}

ConvertedWindow WindowOf(const Source& source, const EncoderOptions& options) {
    const AVFormatContext* ic = source.context.get();
    ConvertedWindow window;
    // The window's zero is the container's start time, or 0 when the container gives none.
    window.zero = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
    window.start = options.startMicros.value_or(0);
    window.length = options.lengthMicros.value_or(kNoLimit);
    // The check applies only when the duration is known and positive. An unknown duration lets any
    // start through.
    if (ic->duration != AV_NOPTS_VALUE && ic->duration > 0 && window.start >= ic->duration) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", ic->duration / 1e6);
        throw UsageError("the start time lies at or beyond the end of the source (it lasts " + std::string(text) +
                         " seconds)");
    }
    return window;
}

std::optional<int64_t> ExpectedMicros(const Source& source, const ConvertedWindow& window) {
    const AVFormatContext* ic = source.context.get();
    const bool limited = window.length < kNoLimit;
    if (ic->duration == AV_NOPTS_VALUE || ic->duration <= 0)
        return limited ? std::optional<int64_t>(window.length) : std::nullopt;
    // Example: a 10 s source with start 4 s and length 3 s gives min(3 s, 6 s) = 3 s, while no
    // length gives 6 s. A start past the end clamps to 0.
    const int64_t rest = std::max<int64_t>(ic->duration - window.start, 0);
    return limited ? std::min(window.length, rest) : rest;
}

Input ConvertedStreams(const Source& source, const OutputPlan& plan, const std::string& path) {
    Input input;
    input.context = source.context.get();
    input.watch = source.watch.get();
    // The plan decides which kinds of stream are converted; a kind it forbids is left out even
    // when the source has it.
    input.video = plan.videoAllowed ? source.video : nullptr;
    input.audio = plan.audioAllowed ? source.audio : nullptr;
    if (!input.video && !input.audio) {
        if (plan.videoAllowed && !plan.audioAllowed)
            throw EncoderError("the source " + Quoted(path) + " has no video for this video-only output");
        throw EncoderError("the source " + Quoted(path) + " has no audio for this audio-only output");
    }
    return input;
}

void OpenDecoders(Input& input) {
    // Streams not converted are not even read where the container allows it.
    for (unsigned i = 0; i < input.context->nb_streams; ++i)
        if (input.context->streams[i] != input.video && input.context->streams[i] != input.audio)
            input.context->streams[i]->discard = AVDISCARD_ALL;
    if (input.video)
        input.videoDecoder = OpenDecoder(input.video, 0);
    if (input.audio)
        input.audioDecoder = OpenDecoder(input.audio, 1);
}

SourceFacts FactsOf(const Input& input, std::optional<Rational> frameRate) {
    SourceFacts facts;
    facts.frameRate = frameRate;
    if (input.video) {
        facts.width = input.video->codecpar->width;
        facts.height = input.video->codecpar->height;
        const AVRational sar = av_guess_sample_aspect_ratio(input.context, input.video, nullptr);
        facts.sar = {sar.num, sar.den};
        // The picture as displayed: a quarter turn swaps its sides and its pixels' shape.
        if (OrientationOf(compat::StreamDisplayMatrix(input.video)).swapsAxes) {
            std::swap(facts.width, facts.height);
            facts.sar = {sar.den, sar.num};
        }
    }
    if (input.video) {
        const AVCodecParameters* v = input.video->codecpar;
        facts.timeBase = {input.video->time_base.num, input.video->time_base.den};
        facts.pixelFormat = static_cast<AVPixelFormat>(v->format);
        facts.primaries = v->color_primaries;
        facts.transfer = v->color_trc;
        facts.matrix = v->color_space;
        facts.range = v->color_range;
        facts.chromaLocation = v->chroma_location;
    }
    if (input.audio) {
        const AVCodecParameters* a = input.audio->codecpar;
        facts.sampleRate = a->sample_rate;
        facts.channels = a->ch_layout.nb_channels;
        if (a->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
            facts.layout = a->ch_layout;
        // The sample format comes from the opened decoder; without one it stays
        // AV_SAMPLE_FMT_NONE, so neither float nor a byte size can be derived.
        const AVSampleFormat format = input.audioDecoder ? input.audioDecoder->sample_fmt : AV_SAMPLE_FMT_NONE;
        // The stream's raw bit depth comes first, then the decoder's, then 0. Example: 24-bit
        // audio reports 24, while packed 16-bit samples with no raw depth fall back to 2 bytes × 8
        // = 16.
        const int raw = a->bits_per_raw_sample > 0 ? a->bits_per_raw_sample
                        : input.audioDecoder     ? input.audioDecoder->bits_per_raw_sample
                                                 : 0;
        facts.audioIsFloat = format == AV_SAMPLE_FMT_FLT || format == AV_SAMPLE_FMT_FLTP ||
                             format == AV_SAMPLE_FMT_DBL || format == AV_SAMPLE_FMT_DBLP;
        facts.audioBits = raw > 0 ? raw : format != AV_SAMPLE_FMT_NONE ? av_get_bytes_per_sample(format) * 8 : 0;
    }
    return facts;
}

}  // namespace kestrava::encoder
