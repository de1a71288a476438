// The newer output types' tables and the encoder arguments they make: the lines the README shows,
// each option's fragment, and items that are no part of a list.

#include <gtest/gtest.h>

#include <stdexcept>

#include "profiles/ModernOutputTables.h"
#include "profiles/OptionTables.h"

namespace {

enum { H264, Hevc, Av1, Mkv, Opus, Flac };

// Each type is run at quality level 2 with its own preset options for that level, so every
// expected line is that type's preset as encoder arguments. No option is overridden here.
TEST(ModernOutputTables, NormalQualityLinesOfEachType) {
    const std::string h264 =
        " -vcodec libx264 -pix_fmt yuv420p -crf 22 -preset fast -fps_mode passthrough -acodec aac -b:a 160k"
        " -ar 48000 -map 0:V:0? -map 0:a:0? -map_chapters 0 -movflags +faststart";
    const std::string hevc =
        " -vcodec libx265 -tag:v hvc1 -crf 23 -preset fast -vf format=yuv420p|yuv420p10le -fps_mode passthrough"
        " -acodec aac -b:a 160k -ar 48000 -map 0:V:0? -map 0:a:0? -map_chapters 0 -movflags +faststart";
    const std::string av1 = " -vcodec libsvtav1 -crf 35 -preset 8 -vf format=yuv420p|yuv420p10le -fps_mode passthrough"
                            " -acodec libopus -b:a 128k -ar 48000 -map 0:V:0? -map 0:a:0? -map_chapters 0";
    // Unlike the H.264 line, MKV maps every audio stream and any subtitle streams, copies the
    // subtitles, and leaves out -movflags.
    const std::string mkv =
        " -vcodec libx264 -pix_fmt yuv420p -crf 22 -preset fast -fps_mode passthrough -acodec aac -b:a 160k"
        " -ar 48000 -map 0:V:0? -map 0:a? -map 0:s? -c:s copy -map_chapters 0";
    // The audio-only types drop video with -vn. FLAC gets neither a bitrate nor a sample rate.
    const std::string opus = " -acodec libopus -vn -b:a 128k -ar 48000 -map 0:a:0 -map_chapters 0";
    const std::string flac = " -acodec flac -vn -map 0:a:0 -map_chapters 0";
    const std::string want[] = {h264, hevc, av1, mkv, opus, flac};
    // want is indexed by type, so its order must match the enum order above. The type is streamed
    // so a failure shows which one broke.
    for (int type = 0; type < kModernOutputTypeCount; ++type)
        EXPECT_EQ(ModernEncoderArguments(type, 2, ModernPresetOptions(type, 2)), want[type]) << type;
}

TEST(ModernOutputTables, OptionsChangeTheirOwnFragments) {
    // Level 4 supplies -preset slow and -b:a 256k. Each option set below then replaces only its
    // own fragment. A bitrate of 2500 turns -crf into -b:v 2500k, "At most 720p" becomes a scale
    // bounded at 720 by 1280 either way round, and volume 150 becomes volume=1.5. Because the
    // sample rate is kSameAsSource, no -ar is written.
    ModernOptions o = ModernPresetOptions(H264, 4);
    o.videoSize = "At most 720p";
    o.frameRate = "29.97";
    o.videoBitrate = "2500";
    o.channels = "2 channels, Stereo";
    o.sampleRate = kSameAsSource;
    o.volume = "150";
    EXPECT_EQ(ModernEncoderArguments(H264, 4, o),
              " -vcodec libx264 -pix_fmt yuv420p -b:v 2500k -preset slow"
              " -vf scale=w='if(gt(ih,iw),min(iw,720),min(iw,1280))':h='if(gt(ih,iw),min(ih,1280),min(ih,720))'"
              ":force_original_aspect_ratio=decrease:force_divisible_by=2 -r 29.97 -acodec aac -b:a 256k"
              " -af volume=1.5 -ac 2 -map 0:V:0? -map 0:a:0? -map_chapters 0 -movflags +faststart");
    // HEVC and AV1 choose their pixel format after the size.
    EXPECT_EQ(ModernVideoFilter(Av1, "At most 480p"),
              "scale=w='if(gt(ih,iw),min(iw,480),min(iw,853))':h='if(gt(ih,iw),min(ih,853),min(ih,480))'"
              ":force_original_aspect_ratio=decrease:force_divisible_by=2,format=yuv420p|yuv420p10le");
    // At the source's size H.264 needs no filter, since it sets its pixel format with -pix_fmt
    // rather than -vf.
    EXPECT_EQ(ModernVideoFilter(H264, kSameAsSource), "");
}

TEST(ModernOutputTables, ListsTheirDefaultsAndRefuseForeignItems) {
    // The default index of each modern list points at its expected item.
    EXPECT_EQ(SelectorItems(cstModernVideoSizes())[SelectorDefault(cstModernVideoSizes())], kSameAsSource);
    EXPECT_EQ(SelectorItems(cstModernFrameRates())[SelectorDefault(cstModernFrameRates())], kSameAsSource);
    EXPECT_EQ(SelectorItems(cstModernVideoBitrates())[SelectorDefault(cstModernVideoBitrates())], kConstantQuality);
    EXPECT_EQ(SelectorItems(cstModernAudioChannels())[SelectorDefault(cstModernAudioChannels())], kSameAsSource);
    EXPECT_EQ(SelectorItems(cstModernSampleRates())[SelectorDefault(cstModernSampleRates())], kSameAsSource);
    EXPECT_EQ(SelectorItems(cstModernVolumeLevels())[SelectorDefault(cstModernVolumeLevels())], "100");
    EXPECT_EQ(cstModernOutputFileTypes().size(), size_t(kModernOutputTypeCount));
    // The five types' own video size, or an index past the list, is no item of these lists.
    ModernOptions o;
    // "320x240" belongs to the portable size list, so the modern tables refuse it instead of
    // skipping it.
    o.videoSize = "320x240";
    EXPECT_THROW(ModernEncoderArguments(H264, 2, o), std::invalid_argument);
    // Type 6 is one past FLAC, and quality 5 below is one past the five levels 0 to 4.
    EXPECT_THROW(ModernEncoderArguments(6, 2, ModernOptions{}), std::out_of_range);
    EXPECT_THROW(ModernQualityOf(Flac, 5), std::out_of_range);
}

}  // namespace
