// What a batch pays for going through Slurm: the same rows converted by kestrava-batch on this
// machine and as a job array on a private one-node Slurm (started and stopped here), side by
// side, with the same number of rows at once. The difference, per row, is the time from
// submission to the last output checked that is not the encoders' own work: sbatch, the
// controller's scheduling, the task's start on the node and the polls that see its end.
//
//   slurm_overhead_bench [ROWS] [PAIRS]     (20 rows of 2-5 s clips, 1 pair of runs)
#include "cli/slurm/PrivateSlurm.h"
#include "platform/CapturedRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

double Run(const std::vector<std::string>& arguments) {
    const auto start = std::chrono::steady_clock::now();
    const CapturedRun run = RunCaptured(arguments);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run.Status != 0) {
        std::fprintf(stderr, "exit %d: %s\n", run.Status, run.Errors.c_str());
        std::exit(1);
    }
    return seconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 20;
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 1;
    char pattern[] = "/tmp/slurm-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    const fs::path root = pattern;
    const fs::path programs = root / "program folder";
    fs::create_directories(programs / "Config");
    for (const char* name : {"kestrava-batch", "favc", "ravc"})
        fs::copy_file(fs::path(KESTRAVA_PROGRAM_DIR) / name, programs / name);

    std::vector<std::string> sources;
    for (int i = 0; i < rows; ++i) {
        const fs::path clip = root / "in" / ("clip " + std::to_string(i) + ".mp4");
        fs::create_directories(clip.parent_path());
        const int seconds = 2 + i % 4;
        const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=s=320x240:r=25 -f lavfi -i "
                                 "sine=f=440 -t " + std::to_string(seconds) +
                                 " -c:v mpeg4 -c:a aac -shortest '" + clip.string() + "'";
        if (std::system(make.c_str()) != 0) return 1;
        sources.push_back(clip.string());
    }

    PrivateSlurm slurm;
    slurm.Start();
    std::vector<double> local, cluster;
    for (int pair = 0; pair < pairs; ++pair) {
        for (bool onSlurm : {false, true}) {
            const fs::path out = root / ("out-" + std::to_string(pair) + (onSlurm ? "-slurm" : "-local"));
            std::vector<std::string> arguments = {(programs / "kestrava-batch").string(), "--quiet",
                                                  "--jobs", "2", "--out", out.string()};
            if (onSlurm) arguments.push_back("--slurm");
            arguments.insert(arguments.end(), sources.begin(), sources.end());
            (onSlurm ? cluster : local).push_back(Run(arguments));
        }
    }
    slurm.Stop();
    fs::remove_all(root);

    const double l = Median(local), c = Median(cluster);
    std::printf("%d rows, 2 at once, median of %d\n", rows, pairs);
    std::printf("  on this machine   %7.2f s\n", l);
    std::printf("  through Slurm     %7.2f s   (ratio %.2f)\n", c, c / l);
    std::printf("  overhead per row  %7.3f s\n", (c - l) / rows);
    return 0;
}
