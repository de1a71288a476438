// The same 20 short clips (5 to 10 s, mixed MP4, AVI and MOV) converted to MP4 and to MP3 four
// ways in one run, wall times side by side:
//   - the window's batch with its real waits (2 s before and 3 s after each start), through the
//     tests' batch rig over the real runner;
//   - kestrava-batch --jobs 1, and kestrava-batch with its default jobs;
//   - the ffmpeg program, file after file, with the options the window's command line asks for.
// Run by hand:
//   batch_cli_bench [CLIPS]
// The clips are made once with the ffmpeg program and kept in build/bench/batch-cli-clips.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "conversion/BatchConversion.h"
#include "fakes/ConversionRig.h"
#include "media/TimeCode.h"
#include "platform/AvMediaProbe.h"
#include "platform/RealBatchRig.h"
#include "platform/RealTimeLoop.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Clip {
    std::string path;
    int seconds;
};

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Clip i: 5 to 10 s of a moving picture with sound, in MP4 (H.264 + AAC), AVI (MPEG-4 + MP3) or
// MOV (H.264 + AAC), at a phone's or camera's picture size.
std::vector<Clip> MakeClips(int count) {
    const fs::path folder = fs::path(KESTRAVA_BENCH_DIR) / "batch-cli-clips";
    fs::create_directories(folder);
    const char* sizes[] = {"640x360", "640x480", "480x270", "720x480"};
    std::vector<Clip> clips;
    for (int i = 0; i < count; ++i) {
        const int seconds = 5 + i % 6;
        const std::string ext = i % 3 == 0 ? ".mp4" : i % 3 == 1 ? ".avi" : ".mov";
        const std::string codecs = ext == ".avi" ? "-c:v mpeg4 -q:v 4 -c:a libmp3lame"
                                                 : "-c:v libx264 -preset veryfast -c:a aac";
        const fs::path path = folder / ("clip" + std::to_string(i) + ext);
        if (!fs::exists(path)) {
            const fs::path part = folder / ("part-" + std::to_string(::getpid()) + ext);
            const std::string make =
                "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + std::string(sizes[i % 4]) +
                ":rate=" + (i % 2 ? "30" : "25") + ":duration=" + std::to_string(seconds) +
                " -f lavfi -i sine=frequency=" + std::to_string(220 + 40 * i) +
                ":duration=" + std::to_string(seconds) + " -ac 2 " + codecs + " " + Quoted(part.string());
            if (std::system(make.c_str()) != 0) {
                std::fprintf(stderr, "the ffmpeg program could not make %s\n", path.c_str());
                std::exit(1);
            }
            fs::rename(part, path);
        }
        clips.push_back({path.string(), seconds});
    }
    return clips;
}

// The window's batch, real waits and all, over the real runner.
double WindowBatch(const fs::path& program, const std::vector<Clip>& clips, int type, const fs::path& out) {
    ConversionRig rig(program.string() + "/", NativeNaming(), DefaultFileSystem(), out.string());
    rig.sel.outputType.SetItemIndex(type);
    rig.proc.ApplyQualityProfile();
    AvMediaProbe probe;
    for (const Clip& clip : clips) {
        const std::string duration = SecondsToTimeCode(probe.GetMediaDuration(clip.path));
        rig.list.AddFile(clip.path, duration, "00:00:00", duration);
    }
    auto loop = std::make_shared<RealTimeLoop>();
    UnwatchedRealBatch unwatched(loop, program.string(), NativeNaming(), rig);
    TBatchConversion& batch = unwatched.wiring.batch;
    const auto start = Clock::now();
    batch.btnConvertClick();
    if (!loop->RunUntil([&] { return !batch.Running(); }, std::chrono::minutes(30))) std::exit(2);
    const double seconds = Since(start);
    if (!batch.FailedRows().empty()) std::fprintf(stderr, "window batch: %zu rows failed\n", batch.FailedRows().size());
    return seconds;
}

double BatchCommand(const fs::path& program, const fs::path& list, const char* type, int jobs, const fs::path& out) {
    std::string command = Quoted((program / "kestrava-batch").string()) + " --quiet --type " + type +
                          " --out " + Quoted(out.string()) + " --list " + Quoted(list.string());
    if (jobs > 0) command += " --jobs " + std::to_string(jobs);
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = Since(start);
    if (status != 0) std::fprintf(stderr, "kestrava-batch ended with %d\n", status);
    return seconds;
}

// The ffmpeg program with the options of the window's command line for the normal preset:
// MP4 "-vcodec mpeg4 -acodec aac -b 128 -s 320x240 -r 15 -aspect 4:3 -ab 128 -vol 200 -ac 2
// -ar 44100", MP3 "-acodec mp3 -vn -ab 128 -vol 200 -ac 2 -ar 44100", each for the clip's length.
double FfmpegFileAfterFile(const std::vector<Clip>& clips, int type, const fs::path& out) {
    const auto start = Clock::now();
    for (size_t i = 0; i < clips.size(); ++i) {
        const std::string options =
            type == 0 ? "-c:v mpeg4 -b:v 128k -s 320x240 -r 15 -aspect 4:3 -c:a aac -b:a 128k"
                      : "-vn -c:a libmp3lame -b:a 128k";
        const std::string target = (out / ("clip" + std::to_string(i) + (type == 0 ? ".mp4" : ".mp3"))).string();
        const std::string command = "ffmpeg -nostdin -v error -y -i " + Quoted(clips[i].path) + " " + options +
                                    " -af volume=2.0 -ac 2 -ar 44100 -ss 0 -t " +
                                    std::to_string(clips[i].seconds) + " " + Quoted(target);
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "ffmpeg failed on %s\n", clips[i].path.c_str());
    }
    return Since(start);
}

int OutputsIn(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.file_size() > 0) ++count;
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 20;
    const std::vector<Clip> clips = MakeClips(count);
    int media = 0;
    for (const Clip& clip : clips) media += clip.seconds;

    const fs::path root = fs::temp_directory_path() / ("kestrava-cli-bench-" + std::to_string(::getpid()));
    const fs::path program = root / "program";
    fs::create_directories(program / "Config");
    for (const char* file : {KESTRAVA_BATCH, KESTRAVA_FAVC, KESTRAVA_RAVC})
        fs::copy_file(file, program / fs::path(file).filename());
    const fs::path list = root / "list.txt";
    {
        std::ofstream out(list);
        for (const Clip& clip : clips) out << clip.path << "\n";
    }
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    std::printf("%d clips, %d s of media, %ld processors; load average at the start: ", count, media, processors);
    std::fflush(stdout);
    std::system("cut -d' ' -f1-3 /proc/loadavg");

    const struct {
        int type;
        const char* name;
    } types[] = {{0, "mp4"}, {4, "mp3"}};
    for (const auto& t : types) {
        const fs::path base = root / t.name;
        const fs::path outWindow = base / "window", outOne = base / "jobs1", outDefault = base / "default",
                       outFfmpeg = base / "ffmpeg";
        for (const fs::path& folder : {outWindow, outOne, outDefault, outFfmpeg}) fs::create_directories(folder);
        const double window = WindowBatch(program, clips, t.type, outWindow);
        const double one = BatchCommand(program, list, t.name, 1, outOne);
        const double byDefault = BatchCommand(program, list, t.name, 0, outDefault);
        const double ffmpeg = FfmpegFileAfterFile(clips, t.type, outFfmpeg);
        std::printf("\n%s (outputs written: window %d, jobs 1 %d, default %d, ffmpeg %d of %d)\n", t.name,
                    OutputsIn(outWindow), OutputsIn(outOne), OutputsIn(outDefault), OutputsIn(outFfmpeg), count);
        std::printf("  window batch, real waits      %7.1f s\n", window);
        std::printf("  kestrava-batch --jobs 1       %7.1f s\n", one);
        std::printf("  kestrava-batch, default jobs  %7.1f s\n", byDefault);
        std::printf("  ffmpeg, file after file       %7.1f s\n", ffmpeg);
        std::printf("  default / ffmpeg  %.2f   jobs 1 / ffmpeg  %.2f   default / window  %.2f\n",
                    byDefault / ffmpeg, one / ffmpeg, byDefault / window);
        std::fflush(stdout);
    }
    std::printf("\nload average at the end: ");
    std::fflush(stdout);
    std::system("cut -d' ' -f1-3 /proc/loadavg");
    fs::remove_all(root);
    return 0;
}
