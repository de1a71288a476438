// favc against the ffmpeg CLI on the same jobs, side by side in one run: a 60-second 640x480
// 30 fps clip to the MP4 "Normal Quality" line, to an M4A line of the same quality, and to the MP3
// "Normal Quality" line, and a 20 s 4096x4096 clip at 1 fps to the MP4 line at 15 fps (each
// picture repeated). For MP4 and M4A favc runs twice: on every processor it may use (one AAC
// encoder instance per processor), and limited to one (its CPU affinity, one instance), which
// shows what a second core gives. Each job runs as
// rounds that take the contestants in turn (the order rotates every round); the medians of the
// wall times and their ratios are printed. Run by hand, never by ctest:
//
//   build/bench/encoder_bench [rounds] [source: h264 | mpeg4] [reference favc]
//   build/bench/encoder_bench [rounds] hd [h264 | hevc | av1]
//
// The M4A and MP3 jobs (at a gain of 200 %) also run favc at 100 %, which runs no limiter: the
// difference of the processor times is what the gain costs, the limiter and the encoder's work on
// the louder sound together. The limiter alone is timed in this process too, on the same sound
// (the clip's, at 44.1 kHz and 200 %, made once by the ffmpeg CLI), and set against favc's
// processor time for the job, and again 12 dB louder, where it limits throughout.
//
// A reference favc (say, one built from an earlier commit in a scratch folder) joins every job
// on one processor, for the ratio of favc on one processor to it, and the MP4 and M4A jobs on
// every processor too, for the ratio of favc to it there.
//
// "hd" runs the newer output types instead: a 20-second 1080p 30 fps H.264 clip with motion and
// noise, converted at Normal quality to H.264, HEVC and AV1 by favc and by the ffmpeg program
// running favc's own line as it stands (the same encoders, the same settings), and to H.264 by
// HandBrakeCLI with the same x264 preset and RF. Beside the wall times: each output's size and its
// PSNR against the source (computed once, by the ffmpeg program), and each run's peak resident
// memory. A type named after "hd" runs that type's job alone.
//
// The clips are made once with the ffmpeg CLI into build/bench/encoder-data.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include "conversion/CommandLineQuoting.h"
#include "encoder/AudioFilter.h"
#include "encoder/TruePeakLimiter.h"
#include "profiles/ModernOutputTables.h"

extern char** environ;

namespace {

bool Exists(const std::string& path) {
    struct stat s {};
    return ::stat(path.c_str(), &s) == 0;
}

struct Timing {
    double wall = -1;  // seconds, -1: the run failed
    double cpu = 0;    // user + system seconds of the child
    double peakMb = 0; // the child's peak resident size, MiB
};

// The calling thread's processors for a while: the children it starts inherit them.
class OneProcessor {
public:
    explicit OneProcessor(bool limit) : limit_(limit) {
        CPU_ZERO(&saved_);
        if (!limit_ || ::sched_getaffinity(0, sizeof saved_, &saved_) != 0) {
            limit_ = false;
            return;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &one);
                break;
            }
        ::sched_setaffinity(0, sizeof one, &one);
    }
    ~OneProcessor() {
        if (limit_)
            ::sched_setaffinity(0, sizeof saved_, &saved_);
    }

private:
    bool limit_;
    cpu_set_t saved_;
};

// Runs argv with standard output and error thrown away and standard input a pipe that stays
// open (as Kestrava runs its encoders).
Timing Run(const std::vector<std::string>& args) {
    int in[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto begin = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    if (spawned != 0) {
        ::close(in[1]);
        return {};
    }
    int status = 0;
    rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    ::close(in[1]);
    Timing t;
    t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    t.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    t.peakMb = usage.ru_maxrss / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        t.wall = -1;
    return t;
}

// The processor seconds the limiter takes over interleaved stereo float at 44.1 kHz, fed in
// frames of 1024 samples as the audio filter feeds it; the least of three runs.
double LimiterSeconds(const std::vector<float>& stereo, AVCodecID codec) {
    using kestrava::encoder::TruePeakLimiter;
    constexpr int kRate = 44100, kFrame = 1024;
    const double ceiling = kestrava::encoder::LimiterCeiling(codec, 128, 2);
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = kRate;
    frame->nb_samples = kFrame;
    av_channel_layout_default(&frame->ch_layout, 2);
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        return -1;
    }
    double best = -1;
    for (int run = 0; run < 3; ++run) {
        TruePeakLimiter limiter(kRate, 2, ceiling);
        int64_t given = 0;
        const TruePeakLimiter::Sink sink = [&given](AVFrame* out) { given += out->nb_samples; };
        timespec begin{}, end{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &begin);
        const size_t samples = stereo.size() / 2;
        for (size_t at = 0; at + kFrame <= samples; at += kFrame) {
            auto* left = reinterpret_cast<float*>(frame->data[0]);
            auto* right = reinterpret_cast<float*>(frame->data[1]);
            for (int i = 0; i < kFrame; ++i) {
                left[i] = stereo[2 * (at + size_t(i))];
                right[i] = stereo[2 * (at + size_t(i)) + 1];
            }
            frame->pts = int64_t(at);
            limiter.Push(frame, sink);
        }
        limiter.Flush(sink);
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
        const double seconds = double(end.tv_sec - begin.tv_sec) + double(end.tv_nsec - begin.tv_nsec) / 1e9;
        if (given + kFrame < int64_t(samples)) {
            std::fprintf(stderr, "the limiter gave %lld samples of %zu\n", static_cast<long long>(given), samples);
            best = -1;
            break;
        }
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    av_frame_free(&frame);
    return best;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::vector<std::string> Split(const std::string& line) {
    return SplitCommandLine(line);
}

struct Contestant {
    std::string name;
    std::vector<std::string> args;
    bool oneProcessor = false;
};

struct Job {
    const char* name;
    std::vector<Contestant> contestants;
    // Ratios to print: contestant a's median wall time over contestant b's.
    std::vector<std::pair<size_t, size_t>> ratios;
};

// What the ffmpeg program prints for a command, standard error included.
std::string Says(const std::string& command) {
    std::string text;
    FILE* pipe = ::popen((command + " 2>&1 </dev/null").c_str(), "r");
    if (!pipe)
        return text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    ::pclose(pipe);
    return text;
}

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// The average PSNR of a video against the source (all planes), by the ffmpeg program.
double Psnr(const std::string& path, const std::string& source) {
    const std::string said = Says("ffmpeg -nostdin -hide_banner -i " + Quoted(path) + " -i " + Quoted(source) +
                                  " -lavfi '[0:v][1:v]psnr' -f null -");
    const size_t at = said.rfind("average:");
    return at == std::string::npos ? -1 : std::atof(said.c_str() + at + 8);
}

double SizeMb(const std::string& path) {
    struct stat s {};
    return ::stat(path.c_str(), &s) == 0 ? s.st_size / 1048576.0 : -1;
}

// The newer output types at 1080p (see the head of this file).
int RunHd(int rounds, const std::string& data, const std::string& only) {
    const std::string source = data + "/hd20.mp4";
    if (!Exists(source)) {
        std::printf("making the 20 s 1920x1080 30 fps clip %s ...\n", source.c_str());
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
            "\"testsrc2=size=1920x1080:rate=30:duration=20,noise=alls=6:allf=t\" -f lavfi -i "
            "\"sine=frequency=440:sample_rate=48000:duration=20\" -ac 2 -c:v libx264 -preset medium -crf 18 "
            "-pix_fmt yuv420p -c:a aac -b:a 192k -f mp4 '" + source + ".part'";
        // Made under another name and renamed: an interrupted run leaves no half clip to reuse.
        if (std::system(command.c_str()) != 0 || std::rename((source + ".part").c_str(), source.c_str()) != 0) {
            std::fprintf(stderr, "ffmpeg could not make the clip\n");
            return 1;
        }
    }
    const bool handbrake = std::system("command -v HandBrakeCLI >/dev/null 2>&1") == 0;
    if (!handbrake)
        std::printf("HandBrakeCLI is not installed (Debian: handbrake-cli): its column is left out\n");
    constexpr int kNormal = 2;
    struct HdJob {
        const char* name;
        int type;
        const char* extension;
    };
    const HdJob hdJobs[] = {{"h264", 0, ".mp4"}, {"hevc", 1, ".mp4"}, {"av1", 2, ".webm"}};
    double load[1] = {0};
    ::getloadavg(load, 1);
    std::printf("%d rounds per job, source %s, %ld cores, load average %.2f\n", rounds, source.c_str(),
                sysconf(_SC_NPROCESSORS_ONLN), load[0]);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each row as it is measured
    std::printf("%-6s %-10s %9s %9s %9s %9s %9s %9s\n", "type", "program", "wall s", "ratio", "cpu s", "size MiB",
                "PSNR dB", "peak MiB");
    for (const HdJob& job : hdJobs) {
        if (!only.empty() && only != job.name)
            continue;
        const std::string arguments = ModernEncoderArguments(job.type, kNormal, ModernPresetOptions(job.type, kNormal));
        const auto line = [&](const std::string& program, const std::string& out) {
            return Split(program + " -y -i " + QuoteArgument(source) + arguments + " " + QuoteArgument(out));
        };
        std::vector<Contestant> c;
        const std::string favcOut = data + "/hd-favc-" + job.name + job.extension;
        const std::string ffmpegOut = data + "/hd-ffmpeg-" + job.name + job.extension;
        c.push_back({"favc", line(KESTRAVA_FAVC, favcOut), false});
        std::vector<std::string> ffmpegArgs = line("ffmpeg", ffmpegOut);
        ffmpegArgs.insert(ffmpegArgs.begin() + 1, "-nostdin");
        c.push_back({"ffmpeg", ffmpegArgs, false});
        std::vector<std::string> outs = {favcOut, ffmpegOut};
        if (handbrake && job.type == 0) {
            const ModernQuality q = ModernQualityOf(job.type, kNormal);
            const std::string out = data + "/hd-handbrake-h264.mp4";
            c.push_back({"HandBrake",
                         {"HandBrakeCLI", "-i", source, "-o", out, "-f", "av_mp4", "-O", "-e", "x264",
                          "--encoder-preset", q.preset, "-q", q.crf, "--vfr", "--crop", "0:0:0:0", "-E", "av_aac",
                          "-B", q.audioKbps, "-R", "48", "--mixdown", "stereo"},
                         false});
            outs.push_back(out);
        }
        const size_t n = c.size();
        std::vector<std::vector<double>> wall(n), cpu(n), peak(n);
        for (int r = 0; r < rounds; ++r)
            for (size_t k = 0; k < n; ++k) {
                const size_t i = (k + size_t(r)) % n;  // the order alternates every round
                const Timing t = Run(c[i].args);
                if (t.wall < 0) {
                    std::fprintf(stderr, "%s: a run of %s failed\n", job.name, c[i].name.c_str());
                    return 1;
                }
                wall[i].push_back(t.wall);
                cpu[i].push_back(t.cpu);
                peak[i].push_back(t.peakMb);
            }
        for (size_t i = 0; i < n; ++i)
            std::printf("%-6s %-10s %9.2f %9.3f %9.2f %9.2f %9.2f %9.0f\n", job.name, c[i].name.c_str(),
                        Median(wall[i]), Median(wall[0]) / Median(wall[i]), Median(cpu[i]), SizeMb(outs[i]),
                        Psnr(outs[i], source), *std::max_element(peak[i].begin(), peak[i].end()));
    }
    std::printf("ratio: favc's median wall time over the program's; cpu: median processor time (user + "
                "system); size and PSNR of the last run's output\n");
    ::getloadavg(load, 1);
    std::printf("load average at the end %.2f\n", load[0]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string sourceKind = argc > 2 ? argv[2] : "h264";
    if (sourceKind == "hd") {
        const std::string data = std::string(KESTRAVA_BENCH_DIR) + "/encoder-data";
        ::mkdir(KESTRAVA_BENCH_DIR, 0755);
        ::mkdir(data.c_str(), 0755);
        const std::string only = argc > 3 ? argv[3] : "";
        if (!only.empty() && only != "h264" && only != "hevc" && only != "av1") {
            std::fprintf(stderr, "hd takes h264, hevc or av1 after it, not %s\n", only.c_str());
            return 2;
        }
        return RunHd(rounds, data, only);
    }
    const std::string reference = argc > 3 ? argv[3] : "";
    const std::string data = std::string(KESTRAVA_BENCH_DIR) + "/encoder-data";
    ::mkdir(KESTRAVA_BENCH_DIR, 0755);
    ::mkdir(data.c_str(), 0755);
    const std::string source = data + "/clip60-" + sourceKind + (sourceKind == "mpeg4" ? ".avi" : ".mp4");
    if (!Exists(source)) {
        std::printf("making the 60 s 640x480 30 fps clip %s ...\n", source.c_str());
        const std::string codecs = sourceKind == "mpeg4" ? "-c:v mpeg4 -q:v 3 -c:a libmp3lame -b:a 192k"
                                                         : "-c:v libx264 -preset medium -crf 21 -pix_fmt yuv420p "
                                                           "-c:a aac -b:a 160k";
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=640x480:rate=30:duration=60 "
            "-f lavfi -i \"sine=frequency=440:sample_rate=48000:duration=60\" -ac 2 " + codecs + " '" + source + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "ffmpeg could not make the clip\n");
            return 1;
        }
    }
    // A huge, slow picture: 4096x4096 at 1 fps for 20 s, converted at 15 fps, so that each
    // source picture gives fifteen output frames.
    const std::string still = data + "/still4096-1fps.mp4";
    if (!Exists(still)) {
        std::printf("making the 20 s 4096x4096 1 fps clip %s ...\n", still.c_str());
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=4096x4096:rate=1:duration=20 "
            "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + still + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "ffmpeg could not make the clip\n");
            return 1;
        }
    }
    const std::string favc = KESTRAVA_FAVC;
    const std::string src = " -y -i " + QuoteArgument(source);
    const std::string mp4Options =
        " -vcodec mpeg4 -acodec aac -b 128 -s 320x240 -r 15 -aspect 4:3 -ab 128 -vol 200 -ac 2 -ar 44100 ";
    const std::string m4aOptions = " -acodec aac -vn -ab 128 -vol 200 -ac 2 -ar 44100 ";
    const std::string mp3Options = " -acodec mp3 -vn -ab 128 -vol 200 -ac 2 -ar 44100 ";
    const auto favcJob = [&](const std::string& program, const std::string& options, const std::string& out) {
        return Split(program + (out.find("still") != std::string::npos ? " -y -i " + QuoteArgument(still) : src) +
                     options + QuoteArgument(data + "/" + out));
    };
    // favc on all processors, favc on one, the ffmpeg CLI, and the reference on one (and, where
    // favc runs on one too, the reference on all: what this favc gains on the same processors).
    const auto contestants = [&](const std::string& options, const std::string& ext,
                                 std::vector<std::string> ffmpegArgs, bool oneProcessorToo) {
        std::vector<Contestant> c;
        c.push_back({"favc", favcJob(favc, options, "out-favc" + ext), false});
        if (oneProcessorToo)
            c.push_back({"favc on 1 cpu", favcJob(favc, options, "out-favc1" + ext), true});
        c.push_back({"ffmpeg", std::move(ffmpegArgs), false});
        if (!reference.empty())
            c.push_back({"reference on 1 cpu", favcJob(reference, options, "out-ref" + ext), true});
        if (!reference.empty() && oneProcessorToo)
            c.push_back({"reference", favcJob(reference, options, "out-refall" + ext), false});
        return c;
    };
    const std::vector<std::string> ffmpegAac = {"-c:a", "aac", "-b:a", "128k", "-af", "volume=2", "-ac", "2",
                                                "-ar", "44100"};
    std::vector<std::string> ffmpegMp4 = {"ffmpeg", "-nostdin", "-y", "-i", source, "-c:v", "mpeg4", "-b:v", "128k",
                                          "-s", "320x240", "-r", "15", "-aspect", "4:3"};
    ffmpegMp4.insert(ffmpegMp4.end(), ffmpegAac.begin(), ffmpegAac.end());
    ffmpegMp4.push_back(data + "/out-ffmpeg.mp4");
    std::vector<std::string> ffmpegM4a = {"ffmpeg", "-nostdin", "-y", "-i", source, "-vn"};
    ffmpegM4a.insert(ffmpegM4a.end(), ffmpegAac.begin(), ffmpegAac.end());
    ffmpegM4a.push_back(data + "/out-ffmpeg.m4a");
    const std::vector<std::string> ffmpegMp3 = {"ffmpeg", "-nostdin", "-y", "-i", source, "-vn", "-c:a", "libmp3lame",
                                                "-b:a", "128k", "-af", "volume=2", "-ac", "2", "-ar", "44100",
                                                data + "/out-ffmpeg.mp3"};
    const std::vector<std::string> ffmpegStill = {"ffmpeg", "-nostdin", "-y", "-i", still, "-c:v", "mpeg4",
                                                  "-b:v", "128k", "-s", "320x240", "-r", "15", "-aspect", "4:3",
                                                  data + "/out-ffmpeg-still.mp4"};
    const size_t ref = reference.empty() ? 0 : 3;
    std::vector<Job> jobs = {
        {"MP4 Normal Quality", contestants(mp4Options, ".mp4", ffmpegMp4, true), {{0, 2}, {1, 2}}},
        {"M4A 128 kb/s", contestants(m4aOptions, ".m4a", ffmpegM4a, true), {{0, 2}, {1, 2}}},
        {"MP3 Normal Quality", contestants(mp3Options, ".mp3", ffmpegMp3, false), {{0, 1}}},
        {"4096x4096 1 fps", contestants(mp4Options, "-still.mp4", ffmpegStill, false), {{0, 1}}},
    };
    // The audio jobs' gain of 200 % runs the limiter; the same job at 100 % runs none: the
    // difference of their processor times is what the limiter (and the gain) cost.
    const auto atUnity = [](std::string options) {
        options.replace(options.find("-vol 200"), 8, "-vol 100");
        return options;
    };
    jobs[1].contestants.push_back({"favc at 100 %", favcJob(favc, atUnity(m4aOptions), "out-favc100.m4a"), false});
    jobs[2].contestants.push_back({"favc at 100 %", favcJob(favc, atUnity(mp3Options), "out-favc100.mp3"), false});
    if (ref) {
        jobs[0].ratios.push_back({1, 3});
        jobs[1].ratios.push_back({1, 3});
        jobs[0].ratios.push_back({0, 4});
        jobs[1].ratios.push_back({0, 4});
        jobs[2].ratios.push_back({0, 2});
        jobs[3].ratios.push_back({0, 2});
    }
    // The sound the audio jobs' limiter gets: the clip's at 44.1 kHz stereo and 200 %.
    const std::string loud = data + "/clip60-44k-200.f32";
    if (!Exists(loud)) {
        const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -i " + QuoteArgument(source) +
                                    " -vn -af volume=2 -ac 2 -ar 44100 -f f32le -c:a pcm_f32le " +
                                    QuoteArgument(loud + ".part") + " && mv " + QuoteArgument(loud + ".part") + " " +
                                    QuoteArgument(loud);
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "ffmpeg could not decode the clip's sound\n");
            return 1;
        }
    }
    std::vector<float> loudSound;
    {
        std::ifstream in(loud, std::ios::binary | std::ios::ate);
        loudSound.resize(size_t(in.tellg()) / sizeof(float));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(loudSound.data()), std::streamsize(loudSound.size() * sizeof(float)));
    }
    double load[1] = {0};
    ::getloadavg(load, 1);
    std::printf("%d rounds per job, source %s, %ld cores, load average %.2f\n", rounds, source.c_str(),
                sysconf(_SC_NPROCESSORS_ONLN), load[0]);
    for (const Job& job : jobs) {
        const size_t n = job.contestants.size();
        std::vector<std::vector<double>> wall(n), cpu(n);
        for (int r = 0; r < rounds; ++r)
            for (size_t k = 0; k < n; ++k) {
                const size_t i = (k + size_t(r)) % n;  // the order rotates every round
                const Contestant& c = job.contestants[i];
                Timing t;
                {
                    OneProcessor limit(c.oneProcessor);
                    t = Run(c.args);
                }
                if (t.wall < 0) {
                    std::fprintf(stderr, "%s: a run of %s failed\n", job.name, c.name.c_str());
                    return 1;
                }
                wall[i].push_back(t.wall);
                cpu[i].push_back(t.cpu);
            }
        std::printf("%s\n", job.name);
        for (size_t i = 0; i < n; ++i)
            std::printf("  %-20s %6.3f s (cpu %6.3f s)\n", job.contestants[i].name.c_str(), Median(wall[i]),
                        Median(cpu[i]));
        for (const auto& [a, b] : job.ratios)
            std::printf("  wall ratio %s / %s: %.3f\n", job.contestants[a].name.c_str(),
                        job.contestants[b].name.c_str(), Median(wall[a]) / Median(wall[b]));
        if (job.contestants.back().name == "favc at 100 %") {
            std::printf("  favc's cpu at 200 %% over 100 %% (the limiter, and the encoder's work on louder "
                        "sound): %+.1f %%\n",
                        100 * (Median(cpu[0]) - Median(cpu[n - 1])) / Median(cpu[0]));
            const bool mp3 = std::string(job.name).rfind("MP3", 0) == 0;
            const double limiter = LimiterSeconds(loudSound, mp3 ? AV_CODEC_ID_MP3 : AV_CODEC_ID_AAC);
            if (limiter < 0) {
                std::fprintf(stderr, "%s: the limiter could not be timed\n", job.name);
                return 1;
            }
            std::printf("  the limiter alone: %.4f s of cpu, %.2f %% of favc's\n", limiter,
                        100 * limiter / Median(cpu[0]));
            // The clip's tone stays under half the ceiling at 200 %, where the limiter only
            // measures; 12 dB louder it limits every block, its dearest case.
            std::vector<float> louder = loudSound;
            for (float& sample : louder)
                sample *= 4;
            const double limiting = LimiterSeconds(louder, mp3 ? AV_CODEC_ID_MP3 : AV_CODEC_ID_AAC);
            if (limiting < 0) {
                std::fprintf(stderr, "%s: the limiter could not be timed on the louder sound\n", job.name);
                return 1;
            }
            std::printf("  the limiter alone 12 dB louder (limiting throughout): %.4f s of cpu, %.2f %% of favc's\n",
                        limiting, 100 * limiting / Median(cpu[0]));
        }
    }
    ::getloadavg(load, 1);
    std::printf("load average at the end %.2f\n", load[0]);
    return 0;
}
