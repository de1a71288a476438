/*
 * Turns the command-line options into an OutputPlan: the container, plus video and audio encoders
 * checked against what that container takes. When -target is given, MakeOutputPlan calls
 * ResolveTarget first, and the preset's codecs and format fill only what the options leave empty.
 * It then picks the muxer from -f or the extension, and then each stream's encoder. The other
 * functions letterbox a picture into a frame, pick an MPEG-4 Simple level and snap a sample rate
 * to an encoder's list.
 */
#include "encoder/OutputPlan.h"
#include "encoder/PlainText.h"
#include "text/FileExtension.h"

#include <cmath>
#include <cstdlib>
#include <numeric>

namespace kestrava::encoder {
namespace {

// Tries an encoder's name first, then a codec's name mapped to that codec's default encoder.
// Either must be of the asked media type, and nullptr comes back when neither fits or the codec
// has no encoder.
const AVCodec* FindEncoder(const std::string& name, AVMediaType type) {
    if (const AVCodec* c = avcodec_find_encoder_by_name(name.c_str()); c && c->type == type)
        return c;
    // A codec's name ("mp3") rather than an encoder's ("libmp3lame").
    if (const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(name.c_str()); d && d->type == type)
        return avcodec_find_encoder(d->id);
    return nullptr;
}

std::string CodecName(AVCodecID id) {
    const char* n = avcodec_get_name(id);
    return n ? n : "unknown";
}

void RequireContainerTakes(const AVOutputFormat* muxer, const AVCodec* encoder, const std::string& what) {
    // avformat_query_codec gives 1 when the container takes the codec, 0 when it does not, and a
    // negative value when it cannot tell; only 0 is refused.
    const int ok = avformat_query_codec(muxer, encoder->id, FF_COMPLIANCE_NORMAL);
    if (ok == 0)
        throw UsageError("the " + std::string(muxer->name) + " container cannot hold " + CodecName(encoder->id) +
                         " " + what);
}

Rational Reduce(int64_t num, int64_t den, int64_t max = 65535) {
    int n = 0, d = 1;
    // av_reduce approximates when needed so both terms stay within max; for example, 1920*1 by
    // 1080*1 gives 16/9.
    av_reduce(&n, &d, num, den, max);
    return {n, d};
}

}  // namespace

TargetPreset ResolveTarget(const std::string& raw, std::optional<Rational> sourceRate) {
    std::string target = Lower(raw);
    enum Norm { Pal, Ntsc, Film, Unknown } norm = Unknown;
    for (auto [prefix, n] : {std::pair{"pal-", Pal}, std::pair{"ntsc-", Ntsc}, std::pair{"film-", Film}}) {
        const std::string p = prefix;
        if (target.rfind(p, 0) == 0) {
            norm = n;
            target.erase(0, p.size());
        }
    }
    // Without a prefix, the norm follows the source's rate. 25 or 50 fps gives PAL, 24 or 23.976
    // gives film, and any other known rate gives NTSC, so 29.97 becomes 30000/1001. An unknown
    // rate falls back to PAL.
    if (norm == Unknown) {
        const double fps = sourceRate ? sourceRate->value() : 0.0;
        if (std::fabs(fps - 25) < 0.1 || std::fabs(fps - 50) < 0.1)
            norm = Pal;
        else if (std::fabs(fps - 24) < 0.1 || std::fabs(fps - 23.976) < 0.01)
            norm = Film;
        else if (fps > 0)
            norm = Ntsc;
        else
            norm = Pal;
    }
    const bool pal = norm == Pal;
    TargetPreset t;
    t.frameRate = pal ? Rational{25, 1} : norm == Film ? Rational{24000, 1001} : Rational{30000, 1001};
    // Film takes the GOP of 18 used for NTSC, but keeps its own rate of 24000/1001.
    t.gop = pal ? 15 : 18;
    if (target == "vcd") {
        t.format = "vcd";
        t.videoCodec = "mpeg1video";
        t.audioCodec = "mp2";
        t.size = {352, pal ? 288 : 240};
        // Constant rate: video, maximum and minimum are all 1150 kbps, and the buffer is 40 KiB
        // expressed in bits.
        t.videoKbps = t.maxKbps = t.minKbps = 1150;
        t.bufferBits = 40 * 1024 * 8;
        t.audioKbps = 224;
        t.sampleRate = 44100;
        t.packetSize = 2324;
        t.muxRate = 1411200;
    } else if (target == "svcd") {
        t.format = "svcd";
        t.videoCodec = "mpeg2video";
        t.audioCodec = "mp2";
        t.size = {480, pal ? 576 : 480};
        t.videoKbps = 2040;
        t.maxKbps = 2516;
        t.bufferBits = 224 * 1024 * 8;
        t.audioKbps = 224;
        t.sampleRate = 44100;
        t.packetSize = 2324;
    } else if (target == "dvd") {
        t.format = "dvd";
        t.videoCodec = "mpeg2video";
        t.audioCodec = "ac3";
        t.size = {720, pal ? 576 : 480};
        t.videoKbps = 6000;
        t.maxKbps = 9000;
        t.bufferBits = 224 * 1024 * 8;
        t.audioKbps = 448;
        t.sampleRate = 48000;
        t.packetSize = 2048;
        t.muxRate = 10080 * 1000;
    } else if (target == "dv" || target == "dv50") {
        t.format = "dv";
        t.videoCodec = "dvvideo";
        t.audioCodec = "pcm_s16le";
        t.size = {720, pal ? 576 : 480};
        // A film norm is written at 30000/1001 for DV.
        if (norm == Film)
            t.frameRate = {30000, 1001};
        // dv50 is 4:2:2 in either norm; plain DV is 4:2:0 for PAL and 4:1:1 for NTSC and film.
        t.pixelFormat = target == "dv50" ? AV_PIX_FMT_YUV422P : pal ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P;
        t.sampleRate = 48000;
        // A GOP of 1 makes every picture a key frame.
        t.gop = 1;
    } else {
        throw UsageError("unknown -target \"" + raw + "\" (vcd, svcd, dvd or dv, optionally with pal-, ntsc- or film-)");
    }
    return t;
}

OutputPlan MakeOutputPlan(const EncoderOptions& o, std::optional<Rational> sourceRate) {
    OutputPlan plan;
    // The window's rule (a name that is only an extension, ".mp4", has one), so that every output
    // name the window makes from an accepted source names its container.
    plan.extension = FileExtension(o.output);
    std::string videoName = o.videoCodec;
    std::string audioName = o.audioCodec;
    std::string formatName = o.format;
    if (!o.target.empty()) {
        plan.target = ResolveTarget(o.target, sourceRate);
        if (videoName.empty())
            videoName = plan.target->videoCodec;
        if (audioName.empty())
            audioName = plan.target->audioCodec;
        if (formatName.empty())
            formatName = plan.target->format;
    }
    // -f wins over the extension, and a target's format is used only when -f is absent.
    if (!formatName.empty()) {
        plan.muxer = av_guess_format(formatName.c_str(), nullptr, nullptr);
        if (!plan.muxer)
            throw UsageError("unknown container \"" + formatName + "\" after -f");
    } else {
        if (plan.extension.empty())
            throw UsageError("the output file \"" + o.output + "\" has no extension to choose its container from");
        // A dummy file name is built so av_guess_format matches the lowercased extension.
        plan.muxer = av_guess_format(nullptr, ("x" + Lower(plan.extension)).c_str(), nullptr);
        if (!plan.muxer)
            throw UsageError("no container is known for the extension " + plan.extension);
    }
    const AVOutputFormat* muxer = plan.muxer;

    // Video.
    // With -map, only what the maps name.
    const auto mapsAny = [&](std::initializer_list<char> types) {
        // With no maps, every type is allowed; a map of type 0 counts for both video and audio,
        // and 'V' counts for video only.
        if (o.maps.empty())
            return true;
        for (const StreamMap& m : o.maps)
            for (char t : types)
                if (m.type == t)
                    return true;
        return false;
    };
    plan.videoAllowed = !o.noVideo && muxer->video_codec != AV_CODEC_ID_NONE && mapsAny({'v', 'V', 0});
    // Naming a video codec, or having a target supply one, for a container without video is an
    // error. With no codec named, the video is simply left out.
    if (o.noVideo == false && !videoName.empty() && muxer->video_codec == AV_CODEC_ID_NONE)
        throw UsageError("the " + std::string(muxer->name) + " container holds no video; add -vn");
    if (plan.videoAllowed) {
        const std::string v = Lower(videoName);
        if (v == "xvid" || v == "divx") {
            // MPEG-4 Part 2 from FFmpeg's own encoder (its rate control), tagged XVID where the
            // container carries a tag of its own choosing (AVI).
            plan.videoEncoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
            if (std::string(muxer->name) == "avi")
                plan.videoTag = MKTAG('X', 'V', 'I', 'D');
        } else if (!v.empty()) {
            plan.videoEncoder = FindEncoder(v, AVMEDIA_TYPE_VIDEO);
            if (!plan.videoEncoder)
                throw UsageError("no video encoder \"" + videoName + "\" in this FFmpeg");
        } else {
            // With no codec named, MPEG-4 Part 2 is used wherever the container plainly takes it
            // (query result 1); otherwise the container's own default video codec is used.
            const bool mpeg4 = avformat_query_codec(muxer, AV_CODEC_ID_MPEG4, FF_COMPLIANCE_NORMAL) == 1;
            plan.videoEncoder = avcodec_find_encoder(mpeg4 ? AV_CODEC_ID_MPEG4 : muxer->video_codec);
            if (!plan.videoEncoder)
                throw UsageError("no encoder for the " + std::string(muxer->name) + " container's video (" +
                                 CodecName(muxer->video_codec) + ") in this FFmpeg");
        }
        RequireContainerTakes(muxer, plan.videoEncoder, "video");
    }

    // Audio.
    plan.audioAllowed = !o.noAudio && muxer->audio_codec != AV_CODEC_ID_NONE && mapsAny({'a', 0});
    // Audio passes only maps of type 'a' or 0. An audio codec named for a container without audio
    // is dropped rather than refused.
    if (plan.audioAllowed) {
        const std::string a = Lower(audioName);
        const std::string muxerName = muxer->name;
        if (muxerName == "amr") {
            // The AMR container holds AMR-NB only, whatever codec the line names.
            plan.audioEncoder = avcodec_find_encoder(AV_CODEC_ID_AMR_NB);
            if (!plan.audioEncoder)
                throw UsageError("an .amr file holds AMR-NB audio, and this FFmpeg has no AMR-NB encoder");
        } else if (!a.empty()) {
            // "mp3" tries libmp3lame by name first, then any encoder for the MP3 codec.
            plan.audioEncoder = FindEncoder(a == "mp3" ? "libmp3lame" : a, AVMEDIA_TYPE_AUDIO);
            if (!plan.audioEncoder && a == "mp3")
                plan.audioEncoder = avcodec_find_encoder(AV_CODEC_ID_MP3);
            if (!plan.audioEncoder)
                throw UsageError("no audio encoder \"" + audioName + "\" in this FFmpeg");
        } else {
            plan.audioEncoder = avcodec_find_encoder(muxer->audio_codec);
            if (!plan.audioEncoder)
                throw UsageError("no encoder for the " + muxerName + " container's audio (" +
                                 CodecName(muxer->audio_codec) + ") in this FFmpeg");
        }
        RequireContainerTakes(muxer, plan.audioEncoder, "audio");
    }
    if (!plan.videoAllowed && !plan.audioAllowed)
        throw UsageError("the command line leaves neither video nor audio to write");
    return plan;
}

Rational DisplayAspectOf(int width, int height, Rational sar) {
    // A missing or invalid SAR counts as square; for example, 720x576 at 16:15 gives 11520/8640,
    // which reduces to 4/3.
    if (sar.num <= 0 || sar.den <= 0)
        sar = {1, 1};
    return Reduce(int64_t(width) * sar.num, int64_t(height) * sar.den);
}

PictureBox FitPicture(int sourceWidth, int sourceHeight, Rational sourceSar, FrameSize frame, Rational aspect) {
    PictureBox box;
    const double sourceDar = DisplayAspectOf(sourceWidth, sourceHeight, sourceSar).value();
    // Without an aspect, the frame's own width-to-height ratio is taken as its shape.
    const double frameDar = aspect.value() > 0 ? aspect.value() : double(frame.width) / frame.height;
    double w = frame.width, h = frame.height;
    if (sourceDar > frameDar)
        h = frame.height * frameDar / sourceDar;  // wider picture: bars above and below
    else
        w = frame.width * sourceDar / frameDar;   // narrower picture: bars left and right
    // Rounds to an even size, fills the limit when within two pixels of it, and keeps the result
    // between 2 and the limit.
    const auto even = [](double v, int limit) {
        int n = static_cast<int>(std::lround(v / 2.0)) * 2;
        if (limit - n <= 2)  // within two pixels: fill (no one-pixel bars)
            n = limit;
        return n < 2 ? 2 : n > limit ? limit : n;
    };
    box.width = even(w, frame.width);
    box.height = even(h, frame.height);
    // The box is centred, with the offset rounded down to an even number.
    box.x = ((frame.width - box.width) / 2) & ~1;
    box.y = ((frame.height - box.height) / 2) & ~1;
    // This is the pixel shape that stretches the frame to the wanted aspect, or square when no
    // aspect is given.
    box.sar = aspect.num > 0 ? Reduce(int64_t(aspect.num) * frame.height, int64_t(aspect.den) * frame.width)
                             : Rational{1, 1};
    return box;
}

int Mpeg4SimpleLevel(FrameSize f, Rational rate, int kbps) {
    // Each dimension is rounded up to whole 16-pixel macroblocks; for example, 352x288 at 25 fps
    // gives 22 * 18 * 25 = 9900 per second.
    const double macroblocksPerSecond = ((f.width + 15) / 16) * ((f.height + 15) / 16) * rate.value();
    struct Level {
        int level;
        double mbps;   // macroblocks per second
        int kbps;
    };
    static const Level levels[] = {{1, 1485, 64}, {2, 5940, 128}, {3, 11880, 384},
                                   {4, 36000, 4000}, {5, 40500, 8000}, {6, 108000, 12000}};
    // Returns the first level whose macroblock rate and bitrate both fit: 9900 at 384 kbps fails
    // level 2 but passes level 3. Anything past the table gets 6.
    for (const Level& l : levels)
        if (macroblocksPerSecond <= l.mbps && kbps <= l.kbps)
            return l.level;
    return 6;
}

int NearestSampleRate(const AVCodec* encoder, int wanted) {
    const int* rates = compat::SupportedSampleRates(encoder);
    // When the encoder gives no list of rates, the wanted rate is kept.
    if (!rates)
        return wanted;
    int best = 0;
    // The list ends at 0, and on a tie the earlier rate stays. Wanting 44100 from {48000, 32000}
    // gives 48000, which is 3900 away against 12100.
    for (const int* r = rates; *r; ++r)
        if (!best || std::abs(*r - wanted) < std::abs(best - wanted))
            best = *r;
    return best ? best : wanted;
}

}  // namespace kestrava::encoder
