#pragma once

#include <string>
#include <vector>

// The output types added after the five portable-player types: H.264, HEVC and AV1 video at the
// source's size, Matroska with every track, Opus and FLAC. Their tables stand beside the five
// types' (OptionTables.h), which they leave as they are: a new type is numbered from 0 here and
// follows the five in the output-type list.
//
// Their command lines use the encoders' options in the ffmpeg program's own spelling, so that
// any line can be run through the ffmpeg program as it stands. The quality levels are constant
// quality (a CRF and a speed preset per encoder), not bitrates; the table below is the one the
// README shows.
//
// Selector tables have the shape of the five types' (the shown items, then the default index).

std::vector<std::string> cstModernOutputFileTypes();  // the six captions
std::vector<std::string> cstModernTypeWords();        // "h264" "hevc" "av1" "mkv" "opus" "flac"
std::vector<std::string> cstModernOutputExtensions(); // ".mp4" ".mp4" ".webm" ".mkv" ".opus" ".flac"

std::vector<std::string> cstModernVideoSizes();     // "Same as source", "At most 2160p" ... "At most 480p"
std::vector<std::string> cstModernFrameRates();     // "Same as source", then the five types' rates
std::vector<std::string> cstModernVideoBitrates();  // "Constant quality", then target rates in kbit/s
std::vector<std::string> cstModernAudioBitrates();  // kbit/s
std::vector<std::string> cstModernAudioChannels();  // "Same as source", mono, stereo
std::vector<std::string> cstModernSampleRates();    // "Same as source", then the five types' rates
std::vector<std::string> cstModernVolumeLevels();   // the five types' levels, 100 % by default
// The picture keeps its display aspect: the aspect list offers that alone.
std::vector<std::string> cstModernAspectRatios();   // "Same as source"

inline constexpr int kModernOutputTypeCount = 6;
inline constexpr const char* kSameAsSource = "Same as source";
inline constexpr const char* kConstantQuality = "Constant quality";

// What a quality level means for one type: the video encoder's CRF and speed preset, the audio
// bitrate and sample rate it selects.
struct ModernQuality {
    std::string crf;          // empty for the audio types
    std::string preset;       // empty for the audio types
    std::string audioKbps;    // an item of cstModernAudioBitrates, empty for FLAC
    std::string sampleRate;   // an item of cstModernSampleRates
};
// Level 0 (Low) to 4 (Superb); throws std::out_of_range outside the tables.
ModernQuality ModernQualityOf(int modernType, int level);

// The options a line is built from: the items shown by the selectors.
struct ModernOptions {
    std::string videoSize = kSameAsSource;
    std::string frameRate = kSameAsSource;
    std::string videoBitrate = kConstantQuality;
    std::string audioBitrate = "160";
    std::string channels = kSameAsSource;
    std::string sampleRate = kSameAsSource;
    std::string volume = "100";
};

// The options a quality level selects for a type (the rest at their defaults).
ModernOptions ModernPresetOptions(int modernType, int level);

// The encoder arguments between the input and the segment of a line: the encoders, their quality
// (CRF, or a target rate), speed, pixel format, picture size and rate, the sound's bitrate,
// volume, channels and rate, and the streams, subtitles and chapters kept. Every piece begins
// with a space. Throws std::out_of_range for a type or level outside the tables and
// std::invalid_argument for an option that is no item of its list.
std::string ModernEncoderArguments(int modernType, int level, const ModernOptions& options);

// The -vf text of a picture size item for a type ("" for "Same as source" on H.264): a scale
// that fits the picture inside the box of that height, turned to the picture's own orientation
// (a portrait picture fits inside 1080x1920 for "At most 1080p"), never larger than it is and in
// even sides; and for HEVC and AV1 the pixel formats to choose from (10-bit stays 10-bit).
std::string ModernVideoFilter(int modernType, const std::string& videoSize);
