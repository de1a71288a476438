#include "platform/AvMediaProbe.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "platform/AvLocalInput.h"
#include "platform/AvMediaExaminer.h"

namespace {

using Clock = std::chrono::steady_clock;

// When the container's header already tells the duration, the stream search needs to look
// at little more than the first packets; these bounds keep it from reading seconds of data.
constexpr std::int64_t kProbeBytesWhenKnown = 32 * 1024;
constexpr std::int64_t kAnalyzeMicrosecondsWhenKnown = 100 * 1000;
// How much of a file's end is read to find where its streams really end.
constexpr double kTailSeconds = 3;

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The container as users call it: by the file's extension for the MPEG-4 family (one demuxer
// reads MP4, MOV, M4V and 3GP alike), else by the demuxer.
std::string ContainerName(const AVFormatContext& input, const std::string& path) {
    const std::string demuxer = input.iformat != nullptr ? input.iformat->name : "";
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    const std::string extension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? Upper(path.substr(dot + 1)) : "";
    if (demuxer.rfind("mov,", 0) == 0) return extension.empty() ? "MP4" : extension;
    static const std::pair<const char*, const char*> kNames[] = {
        {"avi", "AVI"},        {"asf", "ASF"},     {"flv", "FLV"},       {"mpeg", "MPEG-PS"},
        {"mpegts", "MPEG-TS"}, {"rm", "RealMedia"}, {"swf", "SWF"},       {"matroska,webm", "Matroska"},
        {"mp3", "MP3"},        {"wav", "WAV"},     {"ogg", "Ogg"},
    };
    for (const auto& [name, shown] : kNames) {
        if (demuxer == name) return extension == "WMV" && demuxer == "asf" ? "WMV" : shown;
    }
    return Upper(demuxer.substr(0, demuxer.find(',')));
}

std::string CodecName(AVCodecID id) {
    switch (id) {
        case AV_CODEC_ID_H264: return "H.264";
        case AV_CODEC_ID_HEVC: return "HEVC";
        case AV_CODEC_ID_MPEG4: return "MPEG-4";
        case AV_CODEC_ID_MPEG2VIDEO: return "MPEG-2";
        case AV_CODEC_ID_MPEG1VIDEO: return "MPEG-1";
        case AV_CODEC_ID_AC3: return "AC-3";
        case AV_CODEC_ID_EAC3: return "E-AC-3";
        case AV_CODEC_ID_OPUS: return "Opus";
        case AV_CODEC_ID_VORBIS: return "Vorbis";
        default: break;
    }
    const std::string name = avcodec_get_name(id);
    if (name.rfind("pcm_", 0) == 0) return "PCM";
    return Upper(name);
}

std::string ChannelsText(int channels) {
    switch (channels) {
        case 1: return "1.0";
        case 2: return "2.0";
        case 6: return "5.1";
        case 8: return "7.1";
        default: return channels > 0 ? std::to_string(channels) + " ch" : "";
    }
}

// "MP4 · 1920x1080 H.264 · AAC 2.0", and " · 2 audio tracks" when there are more than one.
std::string Summary(const AVFormatContext& input, const std::string& path) {
    std::string text = ContainerName(input, path);
    const AVStream* video = nullptr;
    const AVStream* audio = nullptr;
    int audioTracks = 0;
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVStream* stream = input.streams[i];
        const AVCodecParameters* codec = stream->codecpar;
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            if (video == nullptr) video = stream;
        } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++audioTracks;
            if (audio == nullptr) audio = stream;
        }
    }
    const std::string dot = " \u00b7 ";
    if (video != nullptr) {
        text += dot;
        if (video->codecpar->width > 0 && video->codecpar->height > 0)
            text += std::to_string(video->codecpar->width) + "x" + std::to_string(video->codecpar->height) + " ";
        text += CodecName(video->codecpar->codec_id);
    }
    if (audio != nullptr) {
        text += dot + CodecName(audio->codecpar->codec_id);
        const std::string channels = ChannelsText(audio->codecpar->ch_layout.nb_channels);
        if (!channels.empty()) text += " " + channels;
    }
    if (audioTracks > 1) text += dot + std::to_string(audioTracks) + " audio tracks";
    return text;
}

}  // namespace

AvMediaProbe::AvMediaProbe(AvProbeLimits limits) : limits_(limits) {
    av_log_set_level(AV_LOG_QUIET);
}

std::int64_t AvMediaProbe::GetMediaMilliseconds(const std::string& name) {
    std::string summary;
    return ReadMedia(name, summary);
}

std::int64_t AvMediaProbe::ReadMedia(const std::string& name, std::string& summary) {
    summary.clear();
    AvDeadline deadline{Clock::now() + limits_.open};
    const AvInput input = OpenLocalInput(name, &deadline);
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
    summary = Summary(*input, name);
    const bool guessed = input->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    if (guessed) {
        // A length guessed from the bit rate says little; the stream is read to measure it
        // (within the bound AvRawReadBound sets). When the deadline passes first, the length of
        // the part read is scaled up by the file's size.
        deadline.at = Clock::now() + limits_.measure;
        const AvStreamEnds ends = MeasureStreamEnds(*input, 0, kTailSeconds);
        // Without a single packet time the guess is all there is.
        if (ends.any > 0) return static_cast<std::int64_t>(ends.any / ends.readShare * 1000);
    }
    if (input->duration == AV_NOPTS_VALUE || input->duration <= 0) {
        return 0;
    }
    if (guessed) return input->duration / (AV_TIME_BASE / 1000);
    // The streams may run on past what the header tells (the encoder converts them to their own
    // end): the larger of the two, as the output check reads it.
    const TMediaFacts facts = ReadStreamFacts(*input);
    double end = facts.EndSeconds;
    if (!facts.Opened) {
        const double told = static_cast<double>(input->duration) / AV_TIME_BASE;
        end = MeasureStreamEnds(*input, told, kTailSeconds).any;
    } else if (keeper_ && Clock::now() < deadline.at) {
        keeper_(name, facts);
    }
    const auto measured = static_cast<std::int64_t>(end * 1000);
    return std::max(input->duration / (AV_TIME_BASE / 1000), measured);
}
