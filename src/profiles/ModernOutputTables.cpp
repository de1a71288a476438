/*
 * Builds the newer output types' selector tables and turns a type, a quality level and the
 * selectors' items into ffmpeg encoder arguments. A type is an index in the order of
 * cstModernTypeWords, which ModernType mirrors; kRows gives each type and level its CRF, speed
 * preset and audio bitrate. ModernQualityOf reads a row with range checks, and ModernPresetOptions
 * turns it into selector items. ModernEncoderArguments first reads the row, so a bad type or level
 * throws before any option is looked at. It then checks each option against its table with Checked
 * as it appends that option's piece, so an invalid item throws partway through building the line.
 */
#include "profiles/ModernOutputTables.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

enum ModernType { H264, Hevc, Av1, Mkv, Opus, Flac };

// Searches only the shown items, leaving out the trailing default index, so a default-index text
// such as "0" is never accepted as an item; throws std::invalid_argument naming the list.
const std::vector<std::string>& Checked(const std::vector<std::string>& items, const std::string& item,
                                        const char* what) {
    if (std::find(items.begin(), items.end() - 1, item) == items.end() - 1)
        throw std::invalid_argument(std::string("\"") + item + "\" is no " + what);
    return items;
}

// Per type and level: CRF, preset, audio kbit/s. The H.264 row follows the well-known public
// presets (RF 22 at "fast" for normal use); HEVC and AV1 were set to about the same picture
// (SSIM and PSNR against the source) at a smaller size, at speeds two processors manage at 1080p.
struct Row {
    // Empty for Opus and FLAC, which have no video encoder; the preset is a speed name for
    // x264/x265 but a number for SVT-AV1.
    const char* crf;
    const char* preset;
    // Empty for FLAC, which is lossless and so never gets -b:a.
    const char* audioKbps;
};
const Row kRows[kModernOutputTypeCount][5] = {
    /* h264 */ {{"28", "veryfast", "96"}, {"25", "faster", "128"}, {"22", "fast", "160"},
                {"20", "medium", "192"}, {"18", "slow", "256"}},
    /* hevc */ {{"29", "veryfast", "96"}, {"26", "faster", "128"}, {"23", "fast", "160"},
                {"21", "fast", "192"}, {"19", "medium", "256"}},
    /* av1  */ {{"42", "10", "64"}, {"38", "9", "96"}, {"35", "8", "128"}, {"31", "7", "160"}, {"28", "6", "192"}},
    /* mkv  */ {{"28", "veryfast", "96"}, {"25", "faster", "128"}, {"22", "fast", "160"},
                {"20", "medium", "192"}, {"18", "slow", "256"}},
    /* opus */ {{"", "", "64"}, {"", "", "96"}, {"", "", "128"}, {"", "", "160"}, {"", "", "192"}},
    /* flac */ {{"", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""}},
};

void CheckType(int type) {
    if (type < 0 || type >= kModernOutputTypeCount)
        throw std::out_of_range("no output type " + std::to_string(type));
}

// The box's short side for a size item; 0 for "Same as source".
int BoxHeight(const std::string& videoSize) {
    Checked(cstModernVideoSizes(), videoSize, "video size");
    if (videoSize == kSameAsSource)
        return 0;
    // Skips the "At most " prefix and lets std::stoi stop at the trailing "p": "At most 720p"
    // gives "720p", which gives 720.
    return std::stoi(videoSize.substr(std::string("At most ").size()));
}

}  // namespace

std::vector<std::string> cstModernOutputFileTypes() {
    return {"H.264 MP4 Video Files (*.mp4)", "HEVC MP4 Video Files (*.mp4)", "AV1 WebM Video Files (*.webm)",
            "Matroska Video Files (*.mkv)",  "Opus Audio Files (*.opus)",    "FLAC Audio Files (*.flac)"};
}

std::vector<std::string> cstModernTypeWords() {
    return {"h264", "hevc", "av1", "mkv", "opus", "flac"};
}

std::vector<std::string> cstModernOutputExtensions() {
    return {".mp4", ".mp4", ".webm", ".mkv", ".opus", ".flac"};
}

std::vector<std::string> cstModernVideoSizes() {
    // The last entry is the default index, here "Same as source"; every modern table keeps this
    // shape, so SelectorItems and SelectorDefault read them like the portable ones.
    return {kSameAsSource, "At most 2160p", "At most 1440p", "At most 1080p", "At most 720p", "At most 480p", "0"};
}

std::vector<std::string> cstModernFrameRates() {
    return {kSameAsSource, "14.985", "15", "23.967", "24", "25", "29.97", "30", "0"};
}

std::vector<std::string> cstModernVideoBitrates() {
    return {kConstantQuality, "1000", "2500", "5000", "8000", "16000", "0"};
}

std::vector<std::string> cstModernAudioBitrates() {
    return {"64", "96", "128", "160", "192", "224", "256", "320", "3"};
}

std::vector<std::string> cstModernAudioChannels() {
    return {kSameAsSource, "1 channel, Mono", "2 channels, Stereo", "0"};
}

std::vector<std::string> cstModernSampleRates() {
    return {kSameAsSource, "22050", "32000", "44100", "48000", "0"};
}

std::vector<std::string> cstModernVolumeLevels() {
    std::vector<std::string> levels;
    // Builds 21 levels, 0 to 500 in steps of 25; the appended "4" picks index 4, which is "100".
    for (int v = 0; v <= 500; v += 25)
        levels.push_back(std::to_string(v));
    levels.push_back("4");  // 100 %
    return levels;
}

std::vector<std::string> cstModernAspectRatios() { return {kSameAsSource, "0"}; }

ModernQuality ModernQualityOf(int modernType, int level) {
    CheckType(modernType);
    if (level < 0 || level >= 5)
        throw std::out_of_range("no quality level " + std::to_string(level));
    const Row& row = kRows[modernType][level];
    // Every type but FLAC asks for 48000 Hz; FLAC keeps the source's rate.
    return {row.crf, row.preset, row.audioKbps, modernType == Flac ? kSameAsSource : "48000"};
}

ModernOptions ModernPresetOptions(int modernType, int level) {
    const ModernQuality q = ModernQualityOf(modernType, level);
    ModernOptions o;
    // For FLAC the audio bitrate stays at the ModernOptions default "160", which the encoder
    // arguments ignore for that type.
    if (!q.audioKbps.empty())
        o.audioBitrate = q.audioKbps;
    o.sampleRate = q.sampleRate;
    return o;
}

std::string ModernVideoFilter(int modernType, const std::string& videoSize) {
    CheckType(modernType);
    const int h = BoxHeight(videoSize);
    std::string filters;
    if (h > 0) {
        // The long side of a 16:9 box, rounded down: 720 gives 1280, 480 gives 853.
        const int w = h * 16 / 9;
        const std::string W = std::to_string(w), H = std::to_string(h);
        // A landscape picture (ih not above iw) is capped at W by H, a portrait one at H by W;
        // with min against its own size it is never enlarged, decrease keeps the aspect inside the
        // box, and force_divisible_by=2 rounds the sides to even.
        filters = "scale=w='if(gt(ih,iw),min(iw," + H + "),min(iw," + W + "))':h='if(gt(ih,iw),min(ih," + W +
                  "),min(ih," + H + "))':force_original_aspect_ratio=decrease:force_divisible_by=2";
    }
    if (modernType == Hevc || modernType == Av1)
        filters += std::string(filters.empty() ? "" : ",") + "format=yuv420p|yuv420p10le";
    return filters;
}

std::string ModernEncoderArguments(int modernType, int level, const ModernOptions& o) {
    const ModernQuality q = ModernQualityOf(modernType, level);
    std::string line;
    const bool video = modernType == H264 || modernType == Hevc || modernType == Av1 || modernType == Mkv;
    if (video) {
        static const char* const encoders[] = {" -vcodec libx264 -pix_fmt yuv420p", " -vcodec libx265 -tag:v hvc1",
                                               " -vcodec libsvtav1", " -vcodec libx264 -pix_fmt yuv420p"};
        // Indexed by type, which only works because the four video types are enum values 0 to 3.
        line += encoders[modernType];
        Checked(cstModernVideoBitrates(), o.videoBitrate, "video bitrate");
        // Constant quality uses the level's CRF; a target rate such as "2500" gives " -b:v 2500k",
        // and the level's preset is still applied.
        line += o.videoBitrate == kConstantQuality ? " -crf " + q.crf : " -b:v " + o.videoBitrate + "k";
        line += " -preset " + q.preset;
        if (const std::string vf = ModernVideoFilter(modernType, o.videoSize); !vf.empty())
            line += " -vf " + vf;
        Checked(cstModernFrameRates(), o.frameRate, "frame rate");
        // Same as source keeps each frame's timing as it comes instead of forcing a constant rate.
        line += o.frameRate == kSameAsSource ? " -fps_mode passthrough" : " -r " + o.frameRate;
    }
    static const char* const audioEncoders[] = {" -acodec aac", " -acodec aac", " -acodec libopus",
                                                " -acodec aac", " -acodec libopus -vn", " -acodec flac -vn"};
    // Indexed by type for all six; the audio types add -vn so any video or cover stream is
    // dropped.
    line += audioEncoders[modernType];
    if (modernType != Flac) {
        Checked(cstModernAudioBitrates(), o.audioBitrate, "audio bitrate");
        line += " -b:a " + o.audioBitrate + "k";
    }
    Checked(cstModernVolumeLevels(), o.volume, "volume");
    if (o.volume != "100") {
        char factor[32];
        // The percent item as a factor: "150" gives 1.5, "25" gives 0.25; %g leaves no trailing
        // zeros.
        std::snprintf(factor, sizeof factor, "%g", std::stoi(o.volume) / 100.0);
        line += std::string(" -af volume=") + factor;
    }
    Checked(cstModernAudioChannels(), o.channels, "channel count");
    if (o.channels != kSameAsSource)
        line += " -ac " + o.channels.substr(0, 1);
    Checked(cstModernSampleRates(), o.sampleRate, "sample rate");
    if (o.sampleRate != kSameAsSource)
        line += " -ar " + o.sampleRate;
    if (modernType == Mkv)
        line += " -map 0:V:0? -map 0:a? -map 0:s? -c:s copy";
    else if (video)
        line += " -map 0:V:0? -map 0:a:0?";
    else
        line += " -map 0:a:0";
    line += " -map_chapters 0";
    if (modernType == H264 || modernType == Hevc)
        line += " -movflags +faststart";
    return line;
}
