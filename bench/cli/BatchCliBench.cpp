// The same 20 short clips (5 to 10 s, mixed MP4, AVI and MOV) converted to MP4 and to MP3 four
// ways in one run, wall times side by side:
//   - the window's batch with its real waits (2 s before and 3 s after each start), through the
//     tests' batch rig over the real runner;
//   - kestrava-batch --jobs 1, and kestrava-batch with its default jobs;
//   - the ffmpeg program, file after file, with the options the window's command line asks for.
// Run by hand:
//   batch_cli_bench [CLIPS]
// The clips are made once with the ffmpeg program and kept in build/bench/batch-cli-clips.
//
//   batch_cli_bench --names [DISTINCT] [SAME] [WHOLE]
// The cost of naming: the rows of a dry run of DISTINCT (100,000) sources of distinct names and
// of SAME (10,000) sources all named clip.mp4, built as kestrava-batch --dry-run builds and
// prints them (the rows from a settings value, each output's name taken, each command line
// resolved and shell-quoted), into an output folder that already holds 1,000 outputs; then the
// whole command's --dry-run over 4,000 distinct and 1,000 same-named real clips (hard links of
// one), whose time the probe of each source adds to (WHOLE 0 leaves that out).
//
//   batch_cli_bench --own-work [CLIPS] [REPEATS] [OTHER_PROGRAM_FOLDER]
// The command's own work per row against the encoding: CLIPS (12) of the short clips converted
// to MP4 and to MP3 by kestrava-batch with its default jobs and by the ffmpeg program file after
// file, REPEATS (5) times, the two taking turns; each pair's wall times, and the median of their
// ratios. With OTHER_PROGRAM_FOLDER (one holding another build's kestrava-batch, favc and ravc)
// that build takes its turn too, so that two builds are compared in one run.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>

#include "cli/BatchFileSystem.h"
#include "cli/BatchRows.h"
#include "text/ShellQuote.h"
#include "conversion/BatchConversion.h"
#include "platform/ProgramResolution.h"
#include "fakes/ConversionRig.h"
#include "media/TimeCode.h"
#include "platform/AvMediaExaminer.h"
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

// This process's processor time so far, in seconds.
double ProcessorSeconds() {
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

struct Cost {
    double wall = 0;
    double processor = 0;
};

// Builds and prints (to nothing) the dry run's rows of `sources` as the command does.
Cost DryRunRows(const fs::path& program, const std::vector<std::string>& sources, const fs::path& out) {
    TBatchFileSystem files(DefaultFileSystem(), true);
    const std::string appPath = program.string() + "/";
    TAppFunc appFunc(appPath, files);
    TCommonLib lib(appPath, NativeNaming(), files, appFunc);
    TBatchRows rows{{}, {}, lib};
    rows.Settings.OutputType = "mp4";
    rows.Settings.Quality = "normal";
    rows.Settings.Options = StartUpOptions("mp4");
    ApplyQualityPreset(rows.Settings);
    rows.Settings.OutputFolder = out.string();
    for (const std::string& source : sources)
        rows.Sources.push_back(TConversionSource{source, TSourceCells{"00:00:05", "00:00:00", "00:00:05"}});
    const EncoderPrograms programs{appPath, {NativeNaming().FavcName, NativeNaming().RavcName}};
    std::size_t printed = 0;
    const auto start = Clock::now();
    const double processorStart = ProcessorSeconds();
    lib.OutputNames().Open();
    for (std::size_t index = 0; index < rows.Sources.size(); ++index) {
        const TConversionRow built = rows.Build(index);
        printed += ShellCommand(ResolveEncoderArguments(built.CommandLine, programs)).size();
    }
    lib.OutputNames().Close();
    const Cost cost{Since(start), ProcessorSeconds() - processorStart};
    if (printed == 0) std::fprintf(stderr, "nothing was built\n");
    return cost;
}

// The command's own processor time and its wall time for `command`.
void TimeCommand(const std::string& command, double& wall, double& processor) {
    struct rusage before {}, after {};
    ::getrusage(RUSAGE_CHILDREN, &before);
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    wall = Since(start);
    ::getrusage(RUSAGE_CHILDREN, &after);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    processor = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
                seconds(before.ru_stime);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// A program folder for a run: the three programs copied from `from` (a file each, as the
// build's targets name them, or a folder holding them by those names).
fs::path ProgramFolderFrom(const fs::path& root, const std::string& name, const std::vector<fs::path>& programs) {
    const fs::path program = root / name;
    fs::create_directories(program / "Config");
    for (const fs::path& file : programs) fs::copy_file(file, program / file.filename());
    return program;
}

// What the command's check of each row costs in this process: the source examined (as the check
// reads it), the output examined (decoded where the check decodes), summed over the rows.
void CheckCost(const std::vector<Clip>& clips, const fs::path& outputs) {
    AvMediaExaminer examiner;
    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(outputs))
        if (entry.is_regular_file()) made.push_back(entry.path().string());
    double sources = 0, examined = 0;
    for (int pass = 0; pass < 2; ++pass) {  // the first pass warms the page cache
        sources = examined = 0;
        for (const Clip& clip : clips) {
            const auto start = Clock::now();
            examiner.ExamineSource(clip.path);
            sources += Since(start);
        }
        for (const std::string& output : made) {
            const auto start = Clock::now();
            const TMediaFacts facts = examiner.Examine(output);
            examined += Since(start);
            if (pass == 1 && !facts.Undecodable.empty()) std::fprintf(stderr, "%s: %s\n", output.c_str(), facts.Undecodable.c_str());
        }
    }
    std::printf("  the check in this process: a source examined %.1f ms, an output %.1f ms\n",
                sources * 1000 / clips.size(), examined * 1000 / std::max<std::size_t>(1, made.size()));
}

int OwnWork(int count, int repeats, const std::string& other) {
    const std::vector<Clip> clips = MakeClips(count);
    int media = 0;
    for (const Clip& clip : clips) media += clip.seconds;
    const fs::path root = fs::temp_directory_path() / ("kestrava-own-work-bench-" + std::to_string(::getpid()));
    std::vector<std::pair<std::string, fs::path>> builds;
    builds.emplace_back("this build", ProgramFolderFrom(root, "program", {KESTRAVA_BATCH, KESTRAVA_FAVC, KESTRAVA_RAVC}));
    if (!other.empty()) {
        const fs::path from = other;
        builds.emplace_back("other build", ProgramFolderFrom(root, "other",
                                                            {from / "kestrava-batch", from / "favc", from / "ravc"}));
    }
    const fs::path list = root / "list.txt";
    {
        std::ofstream out(list);
        for (const Clip& clip : clips) out << clip.path << "\n";
    }
    std::printf("%d clips, %d s of media, %ld processors, %d repetitions; load average at the start: %s\n", count,
                media, ::sysconf(_SC_NPROCESSORS_ONLN), repeats, LoadAverage().c_str());
    const struct {
        int type;
        const char* name;
    } types[] = {{0, "mp4"}, {4, "mp3"}};
    for (const auto& t : types) {
        std::vector<std::vector<double>> ratios(builds.size());
        std::printf("\n%s  (wall seconds: ffmpeg file after file", t.name);
        for (const auto& build : builds) std::printf(", kestrava-batch of %s", build.first.c_str());
        std::printf(")\n");
        for (int r = 0; r < repeats; ++r) {
            const fs::path base = root / (std::string(t.name) + "-" + std::to_string(r));
            const fs::path outFfmpeg = base / "ffmpeg";
            fs::create_directories(outFfmpeg);
            std::vector<double> batch(builds.size());
            // Turns alternate, so that a machine growing busier or quieter favours neither.
            const bool ffmpegFirst = r % 2 == 0;
            double ffmpeg = ffmpegFirst ? FfmpegFileAfterFile(clips, t.type, outFfmpeg) : 0;
            for (std::size_t b = 0; b < builds.size(); ++b) {
                const std::size_t which = r % 2 == 0 ? b : builds.size() - 1 - b;
                const fs::path out = base / ("batch" + std::to_string(which));
                fs::create_directories(out);
                batch[which] = BatchCommand(builds[which].second, list, t.name, 0, out);
                if (OutputsIn(out) != count) std::fprintf(stderr, "%s wrote %d of %d outputs\n",
                                                          builds[which].first.c_str(), OutputsIn(out), count);
            }
            if (!ffmpegFirst) ffmpeg = FfmpegFileAfterFile(clips, t.type, outFfmpeg);
            std::printf("  run %d: ffmpeg %6.2f", r + 1, ffmpeg);
            for (std::size_t b = 0; b < builds.size(); ++b) {
                ratios[b].push_back(batch[b] / ffmpeg);
                std::printf("   %s %6.2f (%.2f)", builds[b].first.c_str(), batch[b], batch[b] / ffmpeg);
            }
            std::printf("   load %s\n", LoadAverage().c_str());
            std::fflush(stdout);
            if (r + 1 == repeats) CheckCost(clips, base / "batch0");
            fs::remove_all(base);
        }
        for (std::size_t b = 0; b < builds.size(); ++b)
            std::printf("  median ratio kestrava-batch / ffmpeg, %s: %.3f\n", builds[b].first.c_str(),
                        Median(ratios[b]));
    }
    std::printf("\nload average at the end: %s\n", LoadAverage().c_str());
    fs::remove_all(root);
    return 0;
}

int Names(int distinct, int same, bool whole) {
    const fs::path root = fs::temp_directory_path() / ("kestrava-names-bench-" + std::to_string(::getpid()));
    const fs::path program = root / "program";
    fs::create_directories(program / "Config");
    for (const char* file : {KESTRAVA_BATCH, KESTRAVA_FAVC, KESTRAVA_RAVC})
        fs::copy_file(file, program / fs::path(file).filename());
    const fs::path out = root / "out";
    fs::create_directories(out);
    // Earlier outputs in the folder, among them clip.mp4 and its first numbers.
    for (int i = 0; i < 1000; ++i)
        std::ofstream(out / (i < 100 ? "clip_" + std::to_string(i) + ".mp4" : "earlier" + std::to_string(i) + ".mp4"));
    std::printf("naming: rows built as a dry run builds them, output folder holding 1,000 files\n");

    std::vector<std::string> names;
    for (int i = 0; i < distinct; ++i) names.push_back((root / "src" / ("video " + std::to_string(i) + ".avi")).string());
    const Cost distinctCost = DryRunRows(program, names, out);
    std::printf("  %7d distinct names     wall %6.2f s, processor %6.2f s  (%.1f us a row)\n", distinct,
                distinctCost.wall, distinctCost.processor, distinctCost.processor * 1e6 / distinct);
    names.clear();
    for (int i = 0; i < same; ++i) names.push_back((root / "src" / std::to_string(i) / "clip.mp4").string());
    const Cost sameCost = DryRunRows(program, names, out);
    std::printf("  %7d same-named sources wall %6.2f s, processor %6.2f s  (%.1f us a row)\n", same,
                sameCost.wall, sameCost.processor, sameCost.processor * 1e6 / same);
    std::fflush(stdout);

    // The whole command, probe of every source included, over hard links of one short clip.
    if (!whole) {
        fs::remove_all(root);
        return 0;
    }
    const fs::path clip = MakeClips(1)[0].path;
    std::printf("kestrava-batch --dry-run, whole (every source probed):\n");
    const struct {
        int count;
        bool sameNamed;
    } runs[] = {{1000, false}, {4000, false}, {250, true}, {1000, true}};
    for (const auto& r : runs) {
        const fs::path in = root / ("in-" + std::to_string(r.count) + (r.sameNamed ? "-same" : ""));
        for (int i = 0; i < r.count; ++i) {
            const fs::path link = r.sameNamed ? in / std::to_string(i) / "clip.mp4" : in / ("clip " + std::to_string(i) + ".mp4");
            fs::create_directories(link.parent_path());
            fs::create_hard_link(clip, link);
        }
        double wall = 0, processor = 0;
        TimeCommand(Quoted((program / "kestrava-batch").string()) + " --dry-run --recursive --out " +
                        Quoted(out.string()) + " " + Quoted(in.string()) + " >/dev/null",
                    wall, processor);
        std::printf("  %5d %s  wall %6.2f s, processor %6.2f s\n", r.count,
                    r.sameNamed ? "same-named" : "distinct  ", wall, processor);
        std::fflush(stdout);
    }
    fs::remove_all(root);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--names")
        return Names(argc > 2 ? std::atoi(argv[2]) : 100000, argc > 3 ? std::atoi(argv[3]) : 10000,
                     argc > 4 ? std::atoi(argv[4]) != 0 : true);
    if (argc > 1 && std::string(argv[1]) == "--own-work")
        return OwnWork(argc > 2 ? std::atoi(argv[2]) : 12, argc > 3 ? std::atoi(argv[3]) : 5, argc > 4 ? argv[4] : "");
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
