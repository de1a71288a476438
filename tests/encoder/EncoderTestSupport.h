#pragma once

// Shared pieces of the encoder tests: fixtures made with the ffmpeg CLI, command lines in the
// builder's shapes split by the project's SplitCommandLine, runs of the real favc and
// ravc with standard output and standard error in one pipe and a standard input that never
// closes, and checks of the outputs with libavformat.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace encoder_test {

// ---- Fixtures: made once per build folder with the ffmpeg CLI (written to a temporary name and
// renamed, so parallel test processes can share them). Returns the fixture's path.
std::string Fixture(const std::string& name);
// The names Fixture knows:
//   clip.avi     640x480 30 fps mpeg4 + stereo 48 kHz mp3, 5 s, sine at -12 dBFS
//   clip16x9.mp4 640x360 25 fps h264 + stereo aac, 4 s
//   clip.mov clip.flv clip.wmv clip.3gp        4 s each, with audio
//   clip.rm      rv10 + ra_144 mono 8 kHz, 4 s;   clip.rmvb rv20 + ac3 stereo, 4 s
//   audio.wav    stereo 44.1 kHz sine at -12 dBFS, 4 s;  mono.wav 1 channel;  surround.wav 5.1
//   loudmusic.wav  stereo tones and noise peaking at 0 dBFS, 3 s;  loudsurround.wav  surround.wav's
//                tone at -1 dBFS in its five full channels
//   twotone.wav  stereo, two tones (997 and 3000 Hz) whose sum peaks near 0 dBFS, 3 s
//   loud.wav     stereo sine at -1 dBFS, 3 s;  video.avi  video only, 4 s
//   minute.avi   320x240 30 fps busy picture, no sound, 60 s (for the bitrate check)
//   long.avi     640x480 30 fps, 30 s (for stopping mid-run);  long.mp3  stereo, 300 s
//   quadrants.mp4  320x180 15 fps, 1 s, grey quadrants 40 100 / 160 220 (top-left first);
//   rotate90.mp4 rotate180.mp4 rotate270.mp4  the same with the stream rotated ("rotate" tag);
//   hflip.mp4 vflip.mp4 rotate90hflip.mp4     the same in H.264 with display orientation messages
//   interlaced.mpg  MPEG-2, 320x240 25 fps interlaced (top field first) of a moving picture, 2 s;
//   interlaced.mkv  the same as interlaced H.264;  fieldorder.mkv  progressive H.264 of the
//   same fields, only the container says "top field first";  stripes.mp4  one-line stripes, 1 s
//   offset.mpg   MPEG-1 25 fps + MP2 in a program stream, lasts 2.194 s, video a little late
//   still.mpg    MPEG-2 25 fps still picture in a program stream, 3 s; its estimated duration 2.6 s
//   bframes.avi  MPEG-4 with B-frames, 444 frames at 25 fps, + MP3;  bframes.3gp  the same kind, 4 s
//                at 15 fps, + AAC;  cinepak.avi  Cinepak, 3 s at 15 fps;  halfbase.avi  H.264 with
//                B-frames copied from MPEG-TS into AVI (a time base of half a frame), 4 s at 25 fps;  raw.m1v rawb.m1v raw.m2v  raw MPEG-1 (rawb: with B-frames) and
//                MPEG-2 video streams, 3 s at 25 fps;  vp9.avi  VP9 in AVI, 3 s at 25 fps
//   tagged.mp4   clip16x9.mp4 with title, artist, creation_time, album, album_artist, date, genre,
//                track and comment
//   tagged.ogg   Vorbis, 2 s, the same tags (but creation_time) as comments of its stream only
//   tagged.mkv   160x120 + AAC, 2 s: the file's title "File Title"; on the audio stream the title
//                "Stream Title" and ARTIST "Stream Artist"
//   marked.asf   160x120 WMV2 + WMA 44.1 kHz, 6 s, a tone silent from 3.5 to 4 s;  gap.asf  the same
//                without its audio packets from 2 to 3 s;  gaps.mkv  MPEG-4 + AAC 48 kHz of the same
//                sound, every ninth audio packet dropped;  marked.ogg  Vorbis of the same sound
//   hd.mp4       1920x1080 25 fps H.264 + mono AAC 48 kHz, 0.4 s
//   phone.mp4    320x176 H.264 turned a quarter (shown 176x320), 45 pictures 30 and 45 ms apart in
//                turn (variable rate, 90 kHz clock), + stereo AAC 48 kHz, 1.68 s; phonevfr.mp4 unturned
//   hlg.mp4      320x180 25 fps 10-bit HEVC tagged BT.2020 / HLG, + stereo AAC 48 kHz, 1 s
//   film.mkv     160x120 25 fps H.264, AAC mono 48 kHz "eng", Vorbis stereo 44.1 kHz "fra" titled
//                "Commentaire", SubRip "deu" (cues at 0.2-0.9 and 1.0-1.8 s), the title "Film Title"
//                and the chapters "One" (0-1 s) and "Two" (1-2 s), 2 s
//   surround71.wav  7.1 at 48 kHz, 1 s;  subtitles.srt chapters.txt  film.mkv's pieces
//   noise.bin    random bytes;  empty.avi  zero bytes
//   damage.aac damage.ts damage.mp3 damage.avi damage.rm   4 s each, for the damage tests: ADTS
//                at 24 kbps, H.264 + AAC, MP3, MPEG-4 + AC-3, AC-3 alone in RealMedia
// Streams whose audio changes on the way (pieces joined byte for byte), a 440 Hz tone throughout:
//   rate.mp3     mono MP3 at 44100, 11025, 44100 Hz: 2 + 1.5 + 2 s
//   rate.aac     stereo ADTS AAC at 44100, 22050, 44100 Hz: 1.5 s each
//   layout.aac   ADTS AAC at 44100 Hz, mono, stereo, mono: 1.5 s each
//   change.ts    MPEG-TS, 160x120 video and MP2 audio, mono 48 kHz, stereo 32 kHz, mono 48 kHz,
//                1.5 s each on one running clock

// A fresh folder for one test's outputs, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string ProgramPath(const std::string& program);  // favc or ravc in the program folder

// ---- Command lines, made by the program's own builder (TCustomProc::BuildConvertParameter) with
// its selectors offering these fragments; the output type is the one whose codec and format
// fragments these are. Throws std::invalid_argument for a line the builder cannot make.
struct Fragments {
    std::string codec = " -vcodec mpeg4 -acodec aac";  // CodecParam
    std::string videoBitrate = " -b 128";
    std::string videoSize = " -s 320x240";
    std::string frameRate = " -r 15";
    std::string aspect = " -aspect 4:3";
    std::string audioBitrate = " -ab 128";
    std::string volume = " -vol 100";
    std::string channels = " -ac 2";
    std::string sampleRate = " -ar 44100";
    std::string format;   // " -f mov" for MOV
    std::string segment;  // " -ss 00:00:01 -t 2"
};
// The fragments of output type 0..4 (MP4, MOV, AAC, M4A, MP3) with the worked example's options.
Fragments FragmentsForType(int outputType);
// The builder's line for `input` with `exePath` as the program and `output` as the output.
std::string BuildCommandLine(const std::string& exePath, const std::string& input, const Fragments& f,
                             const std::string& output);

// ---- Running an encoder.
struct RunResult {
    int exitCode = -1;       // the exit status, or 128 + signal
    std::string output;      // standard output and standard error, as one pipe delivered them
};
// Splits the command line with SplitCommandLine and runs it (argv[0] replaced by the real
// path). watch, if given, sees the child's pid and the text so far, after each read and at
// least every 100 ms.
RunResult RunCommandLine(const std::string& commandLine,
                         const std::function<void(pid_t, const std::string&)>& watch = {},
                         int timeoutSeconds = 120);
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::function<void(pid_t, const std::string&)>& watch = {},
                     int timeoutSeconds = 120);

// The pieces of output text: split at "\r" and "\n", empty pieces dropped.
std::vector<std::string> OutputPieces(const std::string& output);

// ---- Reading outputs with libavformat.
struct StreamFacts {
    bool present = false;
    std::string codec;
    unsigned tag = 0;
    int width = 0, height = 0;
    int sarNum = 0, sarDen = 1;     // from the container if it says, else the stream
    int codecSarNum = 0, codecSarDen = 1;  // from the bitstream
    int rateNum = 0, rateDen = 1;   // avg_frame_rate
    int channels = 0, sampleRate = 0;
    int64_t packets = 0, bytes = 0;
    double duration = 0;            // from the packets: last end minus first start, in seconds
    double streamDuration = 0;      // the container's stream duration (edit lists applied), seconds
    std::string profile;
    std::optional<double> rotation;  // the stream's display matrix: av_display_rotation_get's angle
};
struct MediaFacts {
    bool readable = false;
    std::string format;             // the demuxer's name
    std::string brand;              // ISO files: the major brand ("isom", "qt  ", "M4A ", "3gp5")
    double duration = 0;            // the container's, seconds
    std::map<std::string, std::string> tags;  // the container's global tags
    StreamFacts video, audio;
    double displayAspect() const;   // of the video, from width, height and the container's SAR
};
MediaFacts Probe(const std::string& path);

struct AudioLevel {
    double rms = 0;        // over all channels
    double peak = 0;
    double crossingsPerSecond = 0;  // sign changes of channel 0 per second
    double seconds = 0;
};
// Decodes the audio of a file (skipping the first and last 0.1 s) and measures it.
AudioLevel MeasureAudio(const std::string& path);
// Seconds of audio the decoder gives for the whole file (each frame at its own rate).
double DecodedAudioSeconds(const std::string& path);
// Of the periods of a tone in channel 0 (a rise to the next, hysteresis against codec noise),
// the share that last 1/hz within 2%: 1 for a clean tone of that pitch throughout.
double ShareOfTonePeriods(const std::string& path, double hz);

// The luma planes of every video frame of a file scaled to width x height, with times in
// seconds; maxFrames limits how many are decoded.
struct LumaFrame {
    double time = 0;
    std::vector<uint8_t> luma;
};
std::vector<LumaFrame> DecodeLuma(const std::string& path, int width, int height, int maxFrames = 100000);
double MeanAbsDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// libavfilter's idet over every frame of a file (run by the ffmpeg program): how many frames
// look woven from two fields, and in which order.
struct FieldCounts {
    int tff = 0, bff = 0, progressive = 0, undetermined = 0;
};
FieldCounts DetectInterlacing(const std::string& path);

// Runs the ffmpeg program over one file, "ffmpeg -nostdin -hide_banner -i PATH ARGUMENTS", and
// gives what it printed (standard error and output together). `arguments` are shell words.
std::string FfmpegSays(const std::string& path, const std::string& arguments);

// Music from a Debian package (a tracker module of a game's, installed by scripts/install-deps.sh),
// rendered by the ffmpeg program once per build (fakes/MediaCache.h): instruments, drums and a mix
// no formula gives. `length` samples per channel at `rate`, interleaved, 16 bits.
std::vector<int16_t> PackagedMusicSamples(int rate, int channels, size_t length);

bool FileExists(const std::string& path);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

}  // namespace encoder_test
