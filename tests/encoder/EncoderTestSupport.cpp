#include "EncoderTestSupport.h"

#include "conversion/CommandLineQuoting.h"
#include "fakes/ConversionRig.h"
#include "fakes/MakingLock.h"
#include "fakes/MediaCache.h"
#include "fakes/MemoryFileSystem.h"
#include "media/TimeCode.h"
#include "profiles/OptionTables.h"
#include "av/FfmpegCompat.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#ifndef KESTRAVA_PROGRAM_DIR
#error "KESTRAVA_PROGRAM_DIR must name the program folder"
#endif
#ifndef KESTRAVA_ENCODER_FIXTURES
#error "KESTRAVA_ENCODER_FIXTURES must name the fixture folder"
#endif

namespace encoder_test {
namespace {

// libav's own notes ("estimating duration from bitrate") would only clutter the test output.
const bool kQuietLibav = [] {
    av_log_set_level(AV_LOG_ERROR);
    return true;
}();

std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// The ffmpeg CLI arguments (after -y and before the output) of each fixture.
const std::map<std::string, std::string>& FixtureRecipes() {
    static const std::string tone = "0.25*sin(2*PI*440*t)";
    // A louder tone, silent from 3.5 to 4 s: an aevalsrc source in double quotes (for its commas).
    static const auto marked = [](int rate) {
        const std::string wave = "if(between(t,3.5,4),0,0.5*sin(2*PI*440*t))";
        return "-f lavfi -i \"aevalsrc='" + wave + "|" + wave + "':s=" + std::to_string(rate) + ":d=6\"";
    };
    static const std::string quadrants = "if(lt(X,W/2),if(lt(Y,H/2),40,160),if(lt(Y,H/2),100,220))";
    // Diagonal waves drifting 6 pixels a frame: the same picture on every run (the gradients
    // source draws other colours and paths each time, even with a seed), and enough motion
    // between two fields for woven frames to comb.
    static const std::string waves =
        "\"nullsrc=size=320x240:rate=50:duration=2,geq=lum='128+90*sin(2*PI*(X+Y/2+6*N)/48)'"
        ":cb=128:cr=128,format=yuv420p\"";
    static const std::string orientation =
        "-c:v libx264 -preset ultrafast -bsf:v h264_metadata=display_orientation=insert:";
    static const std::map<std::string, std::string> recipes = {
        {"clip.avi",
         "-f lavfi -i testsrc=size=640x480:rate=30:duration=5 -f lavfi -i aevalsrc='" + tone + "|" + tone +
             ":s=48000:d=5' -c:v mpeg4 -q:v 2 -c:a libmp3lame -b:a 192k"},
        {"clip16x9.mp4",
         "-f lavfi -i testsrc=size=640x360:rate=25:duration=4 -f lavfi -i aevalsrc='" + tone + "|" + tone +
             ":s=44100:d=4' -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 128k"},
        {"clip.mov",
         "-f lavfi -i testsrc2=size=320x240:rate=25:duration=4 -f lavfi -i aevalsrc='" + tone + "|" + tone +
             ":s=44100:d=4' -c:v mpeg4 -q:v 3 -c:a aac -b:a 128k"},
        {"clip.flv",
         "-f lavfi -i testsrc=size=320x240:rate=25:duration=4 -f lavfi -i aevalsrc='" + tone + "|" + tone +
             ":s=44100:d=4' -c:v flv1 -q:v 3 -c:a libmp3lame -b:a 128k"},
        {"clip.wmv",
         "-f lavfi -i testsrc=size=320x240:rate=25:duration=4 -f lavfi -i aevalsrc='" + tone + "|" + tone +
             ":s=44100:d=4' -c:v wmv2 -q:v 3 -c:a wmav2 -b:a 128k"},
        {"clip.3gp",
         "-f lavfi -i testsrc=size=176x144:rate=15:duration=4 -f lavfi -i aevalsrc='" + tone +
             ":s=8000:d=4' -c:v h263 -q:v 4 -c:a aac -b:a 16k"},
        {"clip.rm",
         "-f lavfi -i testsrc=size=320x240:rate=15:duration=4 -f lavfi -i aevalsrc='" + tone +
             ":s=8000:d=4' -c:v rv10 -q:v 4 -c:a real_144"},
        {"clip.rmvb",
         "-f lavfi -i testsrc=size=320x240:rate=25:duration=4 -f lavfi -i aevalsrc='" + tone + "|" + tone +
             ":s=44100:d=4' -c:v rv20 -q:v 4 -c:a ac3 -b:a 128k"},
        {"audio.wav", "-f lavfi -i aevalsrc='" + tone + "|" + tone + ":s=44100:d=4' -c:a pcm_s16le"},
        {"mono.wav", "-f lavfi -i aevalsrc='" + tone + ":s=44100:d=4' -c:a pcm_s16le"},
        {"surround.wav",
         "-f lavfi -i aevalsrc='" + tone + "|" + tone + "|" + tone + "|0|" + tone + "|" + tone +
             ":s=48000:d=3:c=5.1' -c:a pcm_s16le"},
        {"loud.wav",
         "-f lavfi -i aevalsrc='0.89*sin(2*PI*440*t)|0.89*sin(2*PI*440*t):s=44100:d=3' -c:a pcm_s16le"},
        // Music-like sound at full scale: a bass tone, a high tone and noise, its peaks at 0 dBFS.
        {"loudmusic.wav", "-f lavfi -i aevalsrc='0.5*sin(2*PI*110*t)+0.3*sin(2*PI*3000*t)+0.2*(random(0)*2-1)|"
                          "0.5*sin(2*PI*110*t+1)+0.3*sin(2*PI*3000*t+2)+0.2*(random(1)*2-1):s=44100:d=3' "
                          "-c:a pcm_s16le"},
        // Two loud tones whose sum peaks near full scale.
        {"twotone.wav", "-f lavfi -i aevalsrc='0.45*sin(2*PI*997*t)+0.45*sin(2*PI*3000*t)|"
                        "0.45*sin(2*PI*997*t+1)+0.45*sin(2*PI*3000*t+2):s=44100:d=3' -c:a pcm_s16le"},
        {"loudsurround.wav",
         "-f lavfi -i aevalsrc='0.89*sin(2*PI*440*t)|0.89*sin(2*PI*440*t)|0.89*sin(2*PI*440*t)|0|"
         "0.89*sin(2*PI*440*t)|0.89*sin(2*PI*440*t):s=48000:d=3:c=5.1' -c:a pcm_s16le"},
        // The same tone from the sine source, which makes five minutes in half the time.
        {"long.mp3", "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=300 "
                     "-af 'volume=2,pan=stereo|c0=c0|c1=c0' -c:a libmp3lame -b:a 128k"},
        {"video.avi", "-f lavfi -i testsrc=size=320x240:rate=25:duration=4 -c:v mpeg4 -q:v 3"},
        // No sound: the bitrate check reads the picture's bytes only, and a minute of AAC would
        // cost each of its three runs a second of processor time.
        {"minute.avi", "-f lavfi -i testsrc=size=320x240:rate=30:duration=60 -c:v mpeg4 -q:v 2"},
        // Four grey quadrants (40 100 / 160 220, top-left first) in a 16:9 picture, to see where
        // each corner lands; then the same stored picture with a display matrix: a stream's
        // rotation from the "rotate" tag, a frame's from H.264 display orientation messages.
        {"quadrants.mp4", "-f lavfi -i \"nullsrc=size=320x180:rate=15:duration=1,format=gray,geq=lum='" +
                              quadrants + "',format=yuv420p\" -c:v mpeg4 -q:v 2"},
        {"rotate90.mp4", "-i {quadrants.mp4} -c copy -metadata:s:v rotate=90"},
        {"rotate180.mp4", "-i {quadrants.mp4} -c copy -metadata:s:v rotate=180"},
        {"rotate270.mp4", "-i {quadrants.mp4} -c copy -metadata:s:v rotate=270"},
        {"hflip.mp4", "-i {quadrants.mp4} " + orientation + "flip=horizontal"},
        {"vflip.mp4", "-i {quadrants.mp4} " + orientation + "flip=vertical"},
        {"rotate90hflip.mp4", "-i {quadrants.mp4} " + orientation + "rotate=90:flip=horizontal"},
        // A smooth moving picture woven into fields (top first): MPEG-2 coded as interlaced, H.264
        // coded as interlaced, and H.264 coded as progressive with only the container's field
        // order to say so; and a progressive still of one-line stripes.
        {"interlaced.mpg", "-f lavfi -i " + waves + " -vf interlace=scan=tff -c:v mpeg2video -flags +ilme+ildct "
                           "-top 1 -q:v 2"},
        {"interlaced.mkv", "-f lavfi -i " + waves + " -vf interlace=scan=tff -c:v libx264 -preset ultrafast "
                           "-x264-params interlaced=1:tff=1 -flags +ildct+ilme -field_order tt"},
        {"fieldorder.mkv", "-f lavfi -i " + waves + " -vf interlace=scan=tff -c:v libx264 -preset ultrafast "
                           "-field_order tt"},
        {"stripes.mp4", "-f lavfi -i \"nullsrc=size=320x240:rate=25:duration=1,format=gray,"
                        "geq=lum='if(mod(Y,2),40,200)',format=yuv420p\" -c:v mpeg4 -q:v 1"},
        // MPEG-1 in a program stream whose video starts a little after its audio: the video's
        // last frame reaches past the end the container states.
        {"offset.mpg", "-f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine=r=44100 -t 2.2 -c:v mpeg1video "
                       "-q:v 3 -c:a mp2"},
        // A still picture in an MPEG-2 program stream: its tiny frames share packets, and the
        // duration libavformat estimates from the last packet times falls 0.4 s short of 3 s.
        {"still.mpg", "-f lavfi -i color=c=blue:size=320x240:rate=25:duration=3 -c:v mpeg2video -g 250 -bf 2 "
                      "-q:v 10"},
        // Shapes whose whole-file video came out a frame long: MPEG-4 with B-frames in AVI, 444
        // frames at 25 fps with MP3 a little longer; raw MPEG-1 (with and without B-frames) and
        // MPEG-2 video streams, 3 s at 25 fps; MPEG-4 with B-frames and AAC in 3GP, 4 s at 15
        // fps; VP9 in AVI, 3 s at 25 fps.
        {"bframes.avi", "-f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i aevalsrc='" + tone +
                            ":s=44100' -frames:v 444 -t 17.79 -c:v mpeg4 -bf 2 -q:v 4 -c:a libmp3lame -b:a 64k"},
        {"raw.m1v", "-f lavfi -i testsrc=size=160x120:rate=25:duration=3 -c:v mpeg1video -q:v 4"},
        {"rawb.m1v", "-f lavfi -i testsrc=size=160x120:rate=25:duration=3 -c:v mpeg1video -bf 2 -q:v 4"},
        {"raw.m2v", "-f lavfi -i testsrc=size=160x120:rate=25:duration=3 -c:v mpeg2video -q:v 4"},
        {"bframes.3gp", "-f lavfi -i testsrc=size=176x144:rate=15:duration=4 -f lavfi -i aevalsrc='" + tone +
                            ":s=8000:d=4' -c:v mpeg4 -bf 2 -q:v 4 -c:a aac -b:a 16k"},
        {"cinepak.avi", "-f lavfi -i testsrc=size=160x120:rate=15:duration=3 -c:v cinepak"},
        // H.264 with B-frames from MPEG-TS copied into AVI: a time base of half a frame, and the
        // B-frames' packets without times.
        {"halfbase.ts", "-f lavfi -i testsrc=size=160x120:rate=25:duration=4 -c:v libx264 -preset ultrafast "
                        "-bf 2 -pix_fmt yuv420p"},
        {"halfbase.avi", "-i {halfbase.ts} -c copy"},
        {"vp9.avi", "-f lavfi -i testsrc=size=160x120:rate=25:duration=3 -c:v libvpx-vp9 -deadline realtime "
                    "-cpu-used 8 -b:v 200k"},
        // A music video's tags (and an encoder's).
        {"tagged.mp4", "-i {clip16x9.mp4} -c copy -metadata 'title=Über Title' -metadata 'artist=The Artist' "
                       "-metadata creation_time=2021-03-04T05:06:07Z -metadata 'album=An Album' "
                       "-metadata 'album_artist=Various' -metadata date=2021 -metadata genre=Rock "
                       "-metadata track=3/9 -metadata 'comment=Filmed live'"},
        // Ogg Vorbis keeps its comments on the stream, the file has none; a Matroska file with a
        // title of its own and, on its audio stream, another title and an artist in capitals.
        {"tagged.ogg", "-f lavfi -i sine=frequency=440:duration=2 -c:a libvorbis -metadata 'title=Über Title' "
                       "-metadata 'artist=The Artist' -metadata 'album=An Album' -metadata ALBUMARTIST=Various "
                       "-metadata date=2021 -metadata genre=Rock -metadata TRACKNUMBER=3/9 "
                       "-metadata 'DESCRIPTION=Filmed live'"},
        {"tagged.mkv", "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -f lavfi -i sine=duration=2 "
                       "-c:v mpeg4 -c:a aac -metadata 'title=File Title' -metadata:s:a:0 'title=Stream Title' "
                       "-metadata:s:a:0 'ARTIST=Stream Artist'"},
        // Sources the damage tests spoil at fixed places: ADTS at a low bitrate (small frames),
        // H.264 + AAC in MPEG-TS, MP3, MPEG-4 + AC-3 in AVI, and AC-3 alone in RealMedia (the codec
        // of RealAudio 3.0), 4 s each.
        {"damage.aac", "-f lavfi -i aevalsrc='" + tone + "|" + tone + ":s=44100:d=4' -c:a aac -b:a 24k"},
        {"damage.ts",
         "-f lavfi -i testsrc=size=320x240:rate=25:duration=4 -f lavfi -i aevalsrc='" + tone + "|" + tone +
             ":s=48000:d=4' -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 128k"},
        {"damage.mp3", "-f lavfi -i aevalsrc='" + tone + "|" + tone + ":s=44100:d=4' -c:a libmp3lame -b:a 128k"},
        {"damage.avi",
         "-f lavfi -i testsrc=size=320x240:rate=25:duration=4 -f lavfi -i aevalsrc='" + tone + "|" + tone +
             ":s=48000:d=4' -c:v mpeg4 -q:v 3 -c:a ac3 -b:a 192k"},
        {"damage.rm", "-f lavfi -i aevalsrc='" + tone + "|" + tone + ":s=44100:d=4' -c:a ac3 -b:a 128k"},
        // Sources that lost sound on the way: a tone silent from 3.5 to 4 s, so that where the
        // silence ends shows where the sound after a loss was placed. ASF whose audio packets
        // from 2 to 3 s were dropped in a remux; Matroska missing every ninth AAC packet; Ogg
        // Vorbis for the tests to spoil a page of.
        {"marked.asf", "-f lavfi -i testsrc=size=160x120:rate=25:duration=6 " + marked(44100) +
                           " -c:v wmv2 -q:v 8 -c:a wmav2 -b:a 64k"},
        {"gap.asf", "-i {marked.asf} -c copy -bsf:a \"noise=drop='between(pts*tb,2,3)'\""},
        {"gaps.mkv", "-f lavfi -i testsrc=size=160x120:rate=25:duration=6 " + marked(48000) +
                         " -c:v mpeg4 -q:v 8 -c:a aac -b:a 64k -bsf:a \"noise=drop='not(mod(n,9))'\""},
        {"marked.ogg", marked(44100) + " -c:a libvorbis -q:a 6"},
        // The newer output types' sources: a short 1080p clip; a phone-like clip, stored 320x176
        // and turned a quarter, its pictures 30 and 45 ms apart in turn; a 10-bit HLG clip; a film
        // with two audio tracks in two languages, a text subtitle and two chapters; 7.1 sound.
        {"hd.mp4", "-f lavfi -i testsrc2=size=1920x1080:rate=25:duration=0.4 -f lavfi -i aevalsrc='" + tone +
                       ":s=48000:d=0.4' -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 96k"},
        {"phone.mp4", "-i {phonevfr.mp4} -c copy -metadata:s:v rotate=90"},
        {"phonevfr.mp4", "-f lavfi -i testsrc2=size=320x176:rate=30:duration=1.5 -f lavfi -i aevalsrc='" + tone +
                          "|" + tone + ":s=48000:d=1.5' -vf \"setpts=(floor(N/2)*75+mod(N\\,2)*30)/1000/TB\" "
                          "-fps_mode passthrough -video_track_timescale 90000 -c:v libx264 -preset ultrafast "
                          "-pix_fmt yuv420p -c:a aac -b:a 96k"},
        {"hlg.mp4", "-f lavfi -i testsrc2=size=320x180:rate=25:duration=1 -f lavfi -i aevalsrc='" + tone +
                        "|" + tone + ":s=48000:d=1' -pix_fmt yuv420p10le -c:v libx265 -preset ultrafast "
                        "-x265-params log-level=error -color_primaries bt2020 -color_trc arib-std-b67 "
                        "-colorspace bt2020nc -tag:v hvc1 -c:a aac -b:a 96k"},
        {"film.mkv", "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -f lavfi -i aevalsrc='" + tone +
                         ":s=48000:d=2' -f lavfi -i aevalsrc='0.25*sin(2*PI*660*t)|0.25*sin(2*PI*660*t):s=44100:d=2' "
                         "-i {subtitles.srt} -i {chapters.txt} -map 0 -map 1 -map 2 -map 3 -map_metadata 4 "
                         "-map_chapters 4 -c:v libx264 -preset ultrafast -c:a:0 aac -c:a:1 libvorbis -c:s srt "
                         "-metadata:s:a:0 language=eng -metadata:s:a:1 language=fra "
                         "-metadata:s:a:1 title=Commentaire -metadata:s:s:0 language=deu"},
        {"surround71.wav",
         "-f lavfi -i aevalsrc='" + tone + "|" + tone + "|" + tone + "|0|" + tone + "|" + tone + "|" + tone + "|" +
             tone + ":s=48000:d=1:c=7.1' -c:a pcm_s16le"},
        {"long.avi",
         "-f lavfi -i testsrc=size=640x480:rate=30:duration=30 -f lavfi -i aevalsrc='" + tone + "|" + tone +
             ":s=44100:d=30' -c:v mpeg4 -q:v 4 -c:a libmp3lame -b:a 128k"},
        // The same picture whose sound ends after 2 s.
        {"shortsound.avi",
         "-f lavfi -i testsrc=size=640x480:rate=30:duration=30 -f lavfi -i aevalsrc='" + tone + "|" + tone +
             ":s=44100:d=2' -c:v mpeg4 -q:v 4 -c:a libmp3lame -b:a 128k"},
        // Two minutes of the same, looped by packet copy (instant to make): long enough that a
        // stop at favc's first status line, however fast the machine, comes well before the end.
        {"long120.avi", "-stream_loop 3 -i {long.avi} -c copy"},
        {"shortsound120.avi", "-stream_loop 3 -i {long.avi} -i {shortsound.avi} -map 0:v -map 1:a -c copy"},
    };
    return recipes;
}

// Fixtures made of pieces that are joined byte for byte, as a stream whose audio changes on the
// way: each piece's ffmpeg CLI arguments, output format included.
const std::map<std::string, std::vector<std::string>>& PieceRecipes() {
    static const auto tone = [](int rate, int channels, const std::string& seconds) {
        return "-f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(rate) + ":duration=" + seconds +
               " -ac " + std::to_string(channels);
    };
    static const std::string mp3 = " -c:a libmp3lame -b:a 64k -write_xing 0 -id3v2_version 0 -f mp3";
    static const std::string adts = " -c:a aac -b:a 64k -f adts";
    static const auto tsPiece = [](int rate, int channels, const char* offset) {
        return "-f lavfi -i testsrc=size=160x120:rate=25:duration=1.5 -f lavfi -i sine=frequency=440:sample_rate=" +
               std::to_string(rate) + ":duration=1.5 -ac " + std::to_string(channels) +
               " -c:v mpeg2video -q:v 5 -c:a mp2 -b:a 128k -output_ts_offset " + offset + " -f mpegts";
    };
    static const std::map<std::string, std::vector<std::string>> recipes = {
        {"rate.mp3", {tone(44100, 1, "2") + mp3, tone(11025, 1, "1.5") + mp3, tone(44100, 1, "2") + mp3}},
        {"rate.aac", {tone(44100, 2, "1.5") + adts, tone(22050, 2, "1.5") + adts, tone(44100, 2, "1.5") + adts}},
        {"layout.aac", {tone(44100, 1, "1.5") + adts, tone(44100, 2, "1.5") + adts, tone(44100, 1, "1.5") + adts}},
        {"change.ts", {tsPiece(48000, 1, "0"), tsPiece(32000, 2, "1.5"), tsPiece(48000, 1, "3")}},
    };
    return recipes;
}

void MakeDirs(const std::string& path) {
    std::string partial;
    std::stringstream in(path);
    std::string piece;
    while (std::getline(in, piece, '/')) {
        partial += piece + "/";
        ::mkdir(partial.c_str(), 0755);
    }
}

}  // namespace

std::string FfmpegSays(const std::string& path, const std::string& arguments) {
    const std::string command =
        "ffmpeg -nostdin -hide_banner -i " + ShellQuote(path) + " " + arguments + " 2>&1 </dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    ::pclose(pipe);
    return text;
}

FieldCounts DetectInterlacing(const std::string& path) {
    const std::string text = FfmpegSays(path, "-vf idet -f null -");
    const auto at = text.find("Multi frame detection:");
    FieldCounts counts;
    if (at == std::string::npos ||
        std::sscanf(text.c_str() + at, "Multi frame detection: TFF: %d BFF: %d Progressive: %d Undetermined: %d",
                    &counts.tff, &counts.bff, &counts.progressive, &counts.undetermined) != 4)
        throw std::runtime_error("no field detection from idet on " + path + ":\n" + text);
    return counts;
}

bool FileExists(const std::string& path) {
    struct stat s {};
    return ::stat(path.c_str(), &s) == 0;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<int16_t> PackagedMusicSamples(int rate, int channels, size_t length) {
    const std::string module = "/usr/share/games/frozen-bubble/snd/frozen-mainzik-2p.xm";
    if (!FileExists(module))
        throw std::runtime_error(module + " is missing: scripts/install-deps.sh installs it");
    // Rendered as far as it is needed.
    const std::string raw = media_cache::Ffmpeg("-i " + module + " -ac " + std::to_string(channels) + " -ar " +
                                                    std::to_string(rate) + " -t " +
                                                    std::to_string(double(length) / rate + 0.1) +
                                                    " -f s16le -c:a pcm_s16le",
                                                ".raw")
                                .string();
    const std::string data = ReadFile(raw);
    const size_t count = length * size_t(channels);
    if (data.size() < count * 2)
        throw std::runtime_error("the ffmpeg program gave " + std::to_string(data.size() / 2 / size_t(channels)) +
                                 " samples of the packaged music");
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = int16_t(uint16_t(uint8_t(data[2 * i])) | uint16_t(uint8_t(data[2 * i + 1])) << 8);
    return samples;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string Fixture(const std::string& name) {
    const std::string folder = KESTRAVA_ENCODER_FIXTURES;
    MakeDirs(folder);
    const std::string path = folder + "/" + name;
    if (FileExists(path))
        return path;
    // One test process makes it; the others wait and find it made.
    const MakingLock lock(folder + "/.lock-" + name);
    if (FileExists(path))
        return path;
    const std::string temp = folder + "/.making-" + std::to_string(::getpid()) + "-" + name;
    if (name == "noise.bin") {
        std::mt19937 random(7);
        std::string bytes(65536, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        WriteFile(temp, bytes);
    } else if (name == "empty.avi") {
        WriteFile(temp, "");
    } else if (name == "subtitles.srt") {
        WriteFile(temp, "1\n00:00:00,200 --> 00:00:00,900\nHello\n\n2\n00:00:01,000 --> 00:00:01,800\nWorld\n");
    } else if (name == "chapters.txt") {
        WriteFile(temp, ";FFMETADATA1\ntitle=Film Title\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=One\n"
                        "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Two\n");
    } else if (const auto pieces = PieceRecipes().find(name); pieces != PieceRecipes().end()) {
        std::string joined;
        for (const std::string& piece : pieces->second) {
            const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + piece + " " +
                                        ShellQuote(temp) + " </dev/null";
            if (std::system(command.c_str()) != 0)
                throw std::runtime_error("ffmpeg could not make a piece of the fixture " + name + ": " + command);
            joined += ReadFile(temp);
        }
        WriteFile(temp, joined);
    } else {
        const auto recipe = FixtureRecipes().find(name);
        if (recipe == FixtureRecipes().end())
            throw std::runtime_error("no recipe for fixture " + name);
        // The muxer from the name's extension, unless the recipe names one.
        static const std::map<std::string, std::string> muxers = {
            {"avi", "avi"}, {"mp4", "mp4"}, {"mov", "mov"}, {"flv", "flv"}, {"wmv", "asf"}, {"asf", "asf"},
            {"3gp", "3gp"}, {"rm", "rm"},   {"rmvb", "rm"}, {"wav", "wav"}, {"mp3", "mp3"},
            {"mpg", "mpeg"}, {"mkv", "matroska"}, {"ogg", "ogg"}, {"aac", "adts"}, {"ts", "mpegts"},
            {"m1v", "mpeg1video"}, {"m2v", "mpeg2video"}};
        const std::string ext = name.substr(name.rfind('.') + 1);
        // "{other.ext}" in a recipe: another fixture this one is made from.
        std::string arguments = recipe->second;
        for (size_t open = arguments.find('{'); open != std::string::npos; open = arguments.find('{', open)) {
            const size_t close = arguments.find('}', open);
            const std::string base = ShellQuote(Fixture(arguments.substr(open + 1, close - open - 1)));
            arguments.replace(open, close - open + 1, base);
            open += base.size();
        }
        const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " -f " +
                                    muxers.at(ext) + " " + ShellQuote(temp) + " </dev/null";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("ffmpeg could not make the fixture " + name + ": " + command);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot place the fixture " + name);
    return path;
}

TempDir::TempDir() {
    char pattern[] = "/tmp/kestrava-encoder-XXXXXX";
    if (!::mkdtemp(pattern))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::system(("rm -rf " + ShellQuote(path_)).c_str());
}

std::string ProgramPath(const std::string& program) {
    return std::string(KESTRAVA_PROGRAM_DIR) + "/" + program;
}

Fragments FragmentsForType(int type) {
    Fragments f;
    switch (type) {
    case 0:
        break;
    case 1:
        f.format = " -f mov";
        break;
    case 2:
    case 3:
        f.codec = " -acodec aac -vn";
        break;
    case 4:
        f.codec = " -acodec mp3 -vn";
        break;
    default:
        throw std::invalid_argument("output type");
    }
    return f;
}

namespace {

// The selector item that makes the builder give `fragment` (" -b 128" gives "128"; a blank
// fragment, the builder's own for no volume, gives an empty item).
std::string ItemFor(const std::string& fragment, const std::string& option) {
    if (fragment.find_first_not_of(' ') == std::string::npos)
        return "";
    if (fragment.rfind(option, 0) != 0)
        throw std::invalid_argument("the builder cannot make " + fragment);
    return fragment.substr(option.size());
}

void Offer(ISelector& selector, const std::string& item) {
    selector.SetItems({item});
    selector.SetItemIndex(0);
}

// The portable output type whose codec and format fragments are these; -1 (no type picked) for
// the builder's own choice for an unknown type. The list's entries after the portable five are the
// newer types, whose lines the builder makes from their own tables.
int OutputTypeFor(const TCommonLib& lib, const Fragments& f) {
    for (int type = 0; type < kOutputTypeCount; ++type)
        if (lib.GetCodecParam(type) == f.codec && lib.GetFormatParam(type) == f.format)
            return type;
    if (lib.GetCodecParam(-1) == f.codec && lib.GetFormatParam(-1) == f.format)
        return -1;
    throw std::invalid_argument("no output type gives" + f.codec + f.format);
}

// The source row's start and end cells for " -ss HH:MM:SS -t N" (no segment: no start).
void AddSourceRow(MemorySourceList& list, const std::string& input, const std::string& segment) {
    if (segment.empty()) {
        list.AddFile(input, "00:01:40", "", "00:01:40");
        return;
    }
    std::istringstream words(segment);
    std::string ss, start, t;
    std::int64_t length = 0;
    std::int64_t from = 0;
    if (!(words >> ss >> start >> t >> length) || ss != "-ss" || t != "-t" || !ReadTimeCode(start, from))
        throw std::invalid_argument("the builder cannot make" + segment);
    list.AddFile(input, "00:01:40", start, SecondsToTimeCode(from + length));
}

}  // namespace

std::string BuildCommandLine(const std::string& exePath, const std::string& input, const Fragments& f,
                             const std::string& output) {
    const auto slash = exePath.rfind('/');
    const std::string programFolder = exePath.substr(0, slash + 1);
    TPathNaming naming = NativeNaming();
    naming.FavcName = naming.RavcName = exePath.substr(slash + 1);
    const std::string ext = input.substr(std::min(input.size(), input.rfind('.')));
    if (ext == ".rm" || ext == ".rmvb")
        throw std::invalid_argument("the builder gives RealMedia sources its own script");

    MemoryFileSystem fs;
    fs.AddFolder(programFolder);
    ConversionRig rig(programFolder, naming, fs, "/out");
    rig.sel.outputType.SetItemIndex(OutputTypeFor(rig.lib, f));
    Offer(rig.sel.videoBitrate, ItemFor(f.videoBitrate, " -b "));
    Offer(rig.sel.videoSize, ItemFor(f.videoSize, " -s "));
    Offer(rig.sel.frameRate, ItemFor(f.frameRate, " -r "));
    Offer(rig.sel.aspect, ItemFor(f.aspect, " -aspect "));
    Offer(rig.sel.audioBitrate, ItemFor(f.audioBitrate, " -ab "));
    Offer(rig.sel.volume, ItemFor(f.volume, " -vol "));
    Offer(rig.sel.channels, ItemFor(f.channels, " -ac "));
    Offer(rig.sel.sampleRate, ItemFor(f.sampleRate, " -ar "));
    AddSourceRow(rig.list, input, f.segment);

    // The builder names the output after the source in its folder; the tests name their own.
    const TConversionRow row = rig.proc.BuildRow(input);
    const std::string& line = row.CommandLine;
    const std::string tail = " " + QuoteArgument(row.OutputFile);
    if (line.size() < tail.size() || line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
        throw std::logic_error("the builder's line does not end with its output: " + line);
    return line.substr(0, line.size() - tail.size()) + " " + QuoteArgument(output);
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::function<void(pid_t, const std::string&)>& watch, int timeoutSeconds) {
    int out[2], in[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<std::string> all;
    all.push_back(program);
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(in[1]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
    }
    RunResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    char buffer[4096];
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready > 0) {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            result.output.append(buffer, static_cast<size_t>(n));
        }
        if (watch)
            watch(pid, result.output);
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            result.output += "\n[test: timed out]\n";
            break;
        }
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(in[1]);  // the encoder's standard input stayed open for the whole run
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

RunResult RunCommandLine(const std::string& commandLine, const std::function<void(pid_t, const std::string&)>& watch,
                         int timeoutSeconds) {
    std::vector<std::string> args = SplitCommandLine(commandLine);
    if (args.empty())
        throw std::invalid_argument("empty command line");
    const std::string program = args.front();
    args.erase(args.begin());
    return RunProgram(program, args, watch, timeoutSeconds);
}

std::vector<std::string> OutputPieces(const std::string& output) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : output) {
        if (c == '\r' || c == '\n') {
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}

double MediaFacts::displayAspect() const {
    if (!video.present || video.height == 0)
        return 0;
    const double sar = video.sarNum > 0 && video.sarDen > 0 ? double(video.sarNum) / video.sarDen : 1.0;
    return video.width * sar / video.height;
}

namespace {

struct Input {
    AVFormatContext* context = nullptr;
    ~Input() { avformat_close_input(&context); }
};

int BestStream(AVFormatContext* ic, AVMediaType type) {
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        AVStream* st = ic->streams[i];
        if (st->codecpar->codec_type == type && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

MediaFacts Probe(const std::string& path) {
    MediaFacts facts;
    Input in;
    if (avformat_open_input(&in.context, path.c_str(), nullptr, nullptr) < 0)
        return facts;
    if (avformat_find_stream_info(in.context, nullptr) < 0)
        return facts;
    AVFormatContext* ic = in.context;
    facts.readable = true;
    facts.format = ic->iformat->name;
    facts.duration = ic->duration != AV_NOPTS_VALUE ? ic->duration / 1e6 : 0;
    if (const AVDictionaryEntry* brand = av_dict_get(ic->metadata, "major_brand", nullptr, 0))
        facts.brand = brand->value;
    for (const AVDictionaryEntry* tag = nullptr; (tag = av_dict_get(ic->metadata, "", tag, AV_DICT_IGNORE_SUFFIX));)
        facts.tags[tag->key] = tag->value;
    const int vi = BestStream(ic, AVMEDIA_TYPE_VIDEO);
    const int ai = BestStream(ic, AVMEDIA_TYPE_AUDIO);
    const auto fill = [&](int index, StreamFacts& s) {
        if (index < 0)
            return;
        AVStream* st = ic->streams[index];
        s.present = true;
        s.codec = avcodec_get_name(st->codecpar->codec_id);
        s.tag = st->codecpar->codec_tag;
        s.width = st->codecpar->width;
        s.height = st->codecpar->height;
        s.codecSarNum = st->codecpar->sample_aspect_ratio.num;
        s.codecSarDen = st->codecpar->sample_aspect_ratio.den;
        const AVRational sar = st->sample_aspect_ratio.num > 0 ? st->sample_aspect_ratio : st->codecpar->sample_aspect_ratio;
        s.sarNum = sar.num;
        s.sarDen = sar.den;
        s.rateNum = st->avg_frame_rate.num;
        s.rateDen = st->avg_frame_rate.den;
        s.channels = st->codecpar->ch_layout.nb_channels;
        s.sampleRate = st->codecpar->sample_rate;
        s.streamDuration = st->duration != AV_NOPTS_VALUE ? st->duration * av_q2d(st->time_base) : 0;
        if (const int32_t* matrix = kestrava::compat::StreamDisplayMatrix(st))
            s.rotation = av_display_rotation_get(matrix);
        const char* profile = avcodec_profile_name(st->codecpar->codec_id, st->codecpar->profile);
        s.profile = profile ? profile : "";
    };
    fill(vi, facts.video);
    fill(ai, facts.audio);
    AVPacket* packet = av_packet_alloc();
    std::map<int, std::pair<double, double>> spans;
    while (av_read_frame(ic, packet) >= 0) {
        StreamFacts* s = packet->stream_index == vi ? &facts.video : packet->stream_index == ai ? &facts.audio : nullptr;
        if (s) {
            ++s->packets;
            s->bytes += packet->size;
            const AVRational tb = ic->streams[packet->stream_index]->time_base;
            const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (ts != AV_NOPTS_VALUE) {
                const double begin = ts * av_q2d(tb);
                const double end = (ts + packet->duration) * av_q2d(tb);
                auto [it, fresh] = spans.try_emplace(packet->stream_index, begin, end);
                if (!fresh) {
                    it->second.first = std::min(it->second.first, begin);
                    it->second.second = std::max(it->second.second, end);
                }
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (vi >= 0 && spans.count(vi))
        facts.video.duration = spans[vi].second - spans[vi].first;
    if (ai >= 0 && spans.count(ai))
        facts.audio.duration = spans[ai].second - spans[ai].first;
    return facts;
}

namespace {

// Decodes one stream of a file, calling take for every frame.
void DecodeStream(const std::string& path, AVMediaType type, const std::function<bool(AVFrame*, AVStream*)>& take) {
    Input in;
    if (avformat_open_input(&in.context, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(in.context, nullptr) < 0)
        throw std::runtime_error("cannot open " + path);
    const int index = BestStream(in.context, type);
    if (index < 0)
        throw std::runtime_error("no such stream in " + path);
    AVStream* st = in.context->streams[index];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, st->codecpar);
    dec->pkt_timebase = st->time_base;
    if (avcodec_open2(dec, codec, nullptr) < 0) {
        avcodec_free_context(&dec);
        throw std::runtime_error("cannot decode " + path);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool more = true;
    const auto drain = [&] {
        while (more && avcodec_receive_frame(dec, frame) >= 0) {
            more = take(frame, st);
            av_frame_unref(frame);
        }
    };
    while (more && av_read_frame(in.context, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(dec, packet) >= 0)
            drain();
        av_packet_unref(packet);
    }
    avcodec_send_packet(dec, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&dec);
}

}  // namespace

AudioLevel MeasureAudio(const std::string& path) {
    std::vector<std::vector<float>> channels;
    int rate = 0;
    SwrContext* swr = nullptr;
    DecodeStream(path, AVMEDIA_TYPE_AUDIO, [&](AVFrame* f, AVStream*) {
        if (!swr) {
            rate = f->sample_rate;
            swr_alloc_set_opts2(&swr, &f->ch_layout, AV_SAMPLE_FMT_FLTP, f->sample_rate, &f->ch_layout,
                                static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
            swr_init(swr);
            channels.resize(f->ch_layout.nb_channels);
        }
        std::vector<std::vector<float>> planes(channels.size(), std::vector<float>(f->nb_samples + 64));
        std::vector<uint8_t*> pointers;
        for (auto& p : planes)
            pointers.push_back(reinterpret_cast<uint8_t*>(p.data()));
        const int n = swr_convert(swr, pointers.data(), f->nb_samples + 64, const_cast<const uint8_t**>(f->extended_data),
                                  f->nb_samples);
        for (size_t c = 0; c < channels.size(); ++c)
            channels[c].insert(channels[c].end(), planes[c].begin(), planes[c].begin() + std::max(n, 0));
        return true;
    });
    swr_free(&swr);
    AudioLevel level;
    if (channels.empty() || rate == 0)
        return level;
    const size_t skip = static_cast<size_t>(rate / 10);
    const size_t total = channels[0].size();
    if (total <= 2 * skip)
        return level;
    double sum = 0;
    size_t count = 0, crossings = 0;
    for (size_t c = 0; c < channels.size(); ++c)
        for (size_t i = skip; i < total - skip; ++i) {
            const double v = channels[c][i];
            sum += v * v;
            ++count;
            level.peak = std::max(level.peak, std::fabs(v));
            if (c == 0 && i > skip && ((channels[0][i - 1] < 0) != (v < 0)))
                ++crossings;
        }
    level.rms = std::sqrt(sum / count);
    level.seconds = double(total - 2 * skip) / rate;
    level.crossingsPerSecond = crossings / level.seconds;
    return level;
}

double DecodedAudioSeconds(const std::string& path) {
    double seconds = 0;
    DecodeStream(path, AVMEDIA_TYPE_AUDIO, [&](AVFrame* f, AVStream*) {
        if (f->sample_rate > 0)
            seconds += double(f->nb_samples) / f->sample_rate;  // each frame at its own rate
        return true;
    });
    return seconds;
}

double ShareOfTonePeriods(const std::string& path, double hz) {
    // Rising passes through +threshold after the signal was below -threshold: the noise of a
    // codec around silence makes none.
    const double threshold = 0.03;
    std::vector<double> rises;  // seconds
    double clock = 0;
    bool low = false;
    SwrContext* swr = nullptr;
    int swrRate = 0;
    DecodeStream(path, AVMEDIA_TYPE_AUDIO, [&](AVFrame* f, AVStream*) {
        if (f->sample_rate != swrRate) {  // channel 0 as float, at the frame's own rate
            swr_free(&swr);
            AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
            swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, f->sample_rate, &f->ch_layout,
                                static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
            av_opt_set_double(swr, "rematrix_maxval", 1.0, 0);
            swr_init(swr);
            swrRate = f->sample_rate;
        }
        std::vector<float> samples(f->nb_samples + 64);
        uint8_t* out = reinterpret_cast<uint8_t*>(samples.data());
        const int n = swr_convert(swr, &out, f->nb_samples + 64, const_cast<const uint8_t**>(f->extended_data),
                                  f->nb_samples);
        for (int i = 0; i < n; ++i, clock += 1.0 / f->sample_rate) {
            if (samples[i] < -threshold)
                low = true;
            else if (low && samples[i] > threshold) {
                rises.push_back(clock);
                low = false;
            }
        }
        return true;
    });
    swr_free(&swr);
    if (rises.size() < 2)
        return 0;
    size_t right = 0;
    for (size_t i = 1; i < rises.size(); ++i)
        if (std::fabs((rises[i] - rises[i - 1]) * hz - 1.0) <= 0.02)
            ++right;
    return double(right) / double(rises.size() - 1);
}

std::vector<LumaFrame> DecodeLuma(const std::string& path, int width, int height, int maxFrames) {
    std::vector<LumaFrame> frames;
    SwsContext* sws = nullptr;
    DecodeStream(path, AVMEDIA_TYPE_VIDEO, [&](AVFrame* f, AVStream* st) {
        sws = sws_getCachedContext(sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), width, height,
                                   AV_PIX_FMT_GRAY8, SWS_BICUBIC, nullptr, nullptr, nullptr);
        LumaFrame out;
        const int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : 0;
        out.time = ts * av_q2d(st->time_base);
        out.luma.resize(size_t(width) * height);
        uint8_t* dst[4] = {out.luma.data(), nullptr, nullptr, nullptr};
        int stride[4] = {width, 0, 0, 0};
        sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
        frames.push_back(std::move(out));
        return static_cast<int>(frames.size()) < maxFrames;
    });
    sws_freeContext(sws);
    return frames;
}

double MeanAbsDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty())
        return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    return sum / a.size();
}

}  // namespace encoder_test
