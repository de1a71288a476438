// Long PCM sources resampled keep their length: an hour of 8 kHz PCM to M4A at 44.1 kHz and an
// hour of 32 kHz PCM to MP3 at 22.05 kHz, by favc and by the ffmpeg program, each output's
// length as ffprobe reads it against the source's. Run by hand, never by ctest:
//
//   build/bench/pcm_length_bench [minutes]
//
// The silent WAV sources are made once with the ffmpeg CLI into build/bench/pcm-data.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

namespace {

bool Exists(const std::string& path) {
    struct stat s {};
    return ::stat(path.c_str(), &s) == 0;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Runs a shell command and gives its standard output.
std::string Says(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

double Seconds(const std::string& path) {
    return std::atof(Says("ffprobe -v error -show_entries format=duration -of csv=p=0 " + Quoted(path)).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const std::string data = std::string(KESTRAVA_BENCH_DIR) + "/pcm-data";
    ::mkdir(KESTRAVA_BENCH_DIR, 0755);
    ::mkdir(data.c_str(), 0755);
    struct Case {
        int sourceRate;
        const char* favcOptions;
        const char* ffmpegOptions;
        const char* ext;
    };
    const Case cases[] = {
        {8000, " -acodec aac -vn -ab 128 -vol 100 -ac 2 -ar 44100 ", "-c:a aac -b:a 128k -ac 2 -ar 44100", ".m4a"},
        {32000, " -acodec mp3 -vn -ab 64 -vol 100 -ac 1 -ar 22050 ", "-c:a libmp3lame -b:a 64k -ac 1 -ar 22050",
         ".mp3"},
    };
    std::printf("%d min of silent mono PCM, resampled\n", minutes);
    for (const Case& c : cases) {
        const std::string source =
            data + "/silence-" + std::to_string(c.sourceRate) + "-" + std::to_string(minutes) + "min.wav";
        if (!Exists(source) &&
            std::system(("ffmpeg -nostdin -v error -y -f lavfi -i anullsrc=r=" + std::to_string(c.sourceRate) +
                         ":cl=mono -t " + std::to_string(minutes * 60) + " -c:a pcm_s16le " + Quoted(source))
                            .c_str()) != 0) {
            std::fprintf(stderr, "ffmpeg could not make %s\n", source.c_str());
            return 1;
        }
        const double expected = Seconds(source);
        for (const bool ours : {true, false}) {
            const std::string out = data + "/out-" + (ours ? "favc" : "ffmpeg") + c.ext;
            const std::string command =
                ours ? std::string(KESTRAVA_FAVC) + " -y -i " + Quoted(source) + c.favcOptions + Quoted(out)
                     : "ffmpeg -nostdin -v error -y -i " + Quoted(source) + " " + c.ffmpegOptions + " " + Quoted(out);
            const auto begin = std::chrono::steady_clock::now();
            if (std::system((command + " >/dev/null 2>&1 </dev/null").c_str()) != 0) {
                std::fprintf(stderr, "failed: %s\n", command.c_str());
                return 1;
            }
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            const double lasts = Seconds(out);
            std::printf("  %5d Hz to %-4s %-6s lasts %10.3f s for %10.3f s (%+.3f s), %.1f s wall\n", c.sourceRate,
                        c.ext + 1, ours ? "favc" : "ffmpeg", lasts, expected, lasts - expected, wall);
        }
    }
    return 0;
}
