// How true the progress dialog's time left comes. Run by hand:
//   time_left_bench
// Mixed batches run through the real batch, runner, process table and timers with an encoder
// that converts at a constant speed (or, in one, starts 30 % faster and settles); every 250 ms the shown "Time left" is compared with the
// time the batch really still took. Printed per batch: its length, and from the moment 10 % of
// it was done the largest error relative to the real remaining time (over all samples, and over
// those with at least 10 s still to go), the median error, the largest error in seconds, and
// how many samples were off by more than both 15 % and 3 s.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "conversion/BatchConversion.h"
#include "conversion/BatchTimeLeft.h"
#include "fakes/ConversionRig.h"
#include "fakes/MemoryProgressBar.h"
#include "media/TimeCode.h"
#include "platform/RealTimeLoop.h"
#include "platform/RealBatchRig.h"

namespace fs = std::filesystem;

namespace {

struct Batch {
    const char* name;
    double speed;
    std::vector<int> segments;
    double boost = 1;   // the encoder starts this many times as fast as `speed`
    double settle = 1;  // and its extra speed falls off as exp(-t / settle s)
};

struct Sample {
    double at;    // seconds since Convert
    double left;  // shown, in seconds; negative: nothing shown
};

// "Time left: hh:mm:ss" in seconds; -1 for nothing.
double ShownSeconds(const std::string& text) {
    const std::string prefix = "Time left: ";
    std::int64_t seconds = 0;
    if (text.rfind(prefix, 0) != 0 || !ReadTimeCode(text.substr(prefix.size()), seconds)) return -1;
    return static_cast<double>(seconds);
}

std::vector<Sample> RunBatch(const fs::path& root, const Batch& plan, double& total) {
    const fs::path program = root / plan.name;
    fs::create_directories(program / "Config");
    TPathNaming naming = NativeNaming();
    naming.FavcName = "favc-timeleft-" + std::to_string(::getpid());
    fs::copy_file(KESTRAVA_BENCH_ENCODER, program / naming.FavcName);
    std::ofstream(program / "speed.txt") << plan.speed << " " << plan.boost << " " << plan.settle << "\n";

    ConversionRig rig(program.string() + "/", naming, DefaultFileSystem(), (program / "out").string());
    int n = 0;
    for (int seconds : plan.segments) {
        const std::string end = SecondsToTimeCode(seconds);
        rig.list.Add({kChecked, (root / ("clip" + std::to_string(++n) + ".avi")).string(), "1 MB", end,
                      "00:00:00", end, end});
    }
    MemoryTextBox speed, left;
    auto loop = std::make_shared<RealTimeLoop>();
    UnwatchedRealBatch unwatched(loop, program.string(), naming, rig);
    TBatchConversion& batch = unwatched.wiring.batch;
    TConvertingProgress& progress = unwatched.progress;
    SystemSteadyClock clock;
    TBatchTimeLeft timeLeft(rig.proc, progress, clock, TTimeLeftView{speed, left}, TBatchTimings{});
    batch.AddObserver(timeLeft);

    std::vector<Sample> samples;
    const auto start = std::chrono::steady_clock::now();
    auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    std::function<void()> sample = [&] {
        if (!batch.Running()) return;
        timeLeft.Show();  // the dialog's spinner tick
        samples.push_back({since(), ShownSeconds(left.Value)});
        loop->After(250, sample);
    };
    batch.btnConvertClick();
    loop->After(0, sample);
    if (!loop->RunUntil([&] { return !batch.Running(); }, std::chrono::minutes(30))) total = -1;
    else total = since();
    if (!unwatched.boxes.Shown.empty()) std::printf("  warning shown: %s\n", unwatched.boxes.Shown[0].text.c_str());
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    // "-v": every sample of every batch as well.
    const bool verbose = argc > 1 && std::string(argv[1]) == "-v";
    const fs::path root = fs::temp_directory_path() / ("kestrava-time-left-bench-" + std::to_string(::getpid()));
    const std::vector<Batch> batches = {
        {"short-and-long-at-4x", 4, {20, 6, 60, 12, 40}},
        {"slow-at-1.5x", 1.5, {10, 30, 5, 20}},
        {"fast-at-10x", 10, {30, 120, 15, 60, 8, 90}},
        {"one-long-row-last-at-3x", 3, {4, 4, 4, 90}},
        // Starts about 30 % above its steady 11x and settles within seconds, as favc does.
        {"fast-start-settling-at-11x", 11, {40, 60, 30, 50}, 1.3, 2},
    };
    double worstLate = 0;
    const std::string only = argc > 2 ? argv[2] : "";
    for (const Batch& plan : batches) {
        if (!only.empty() && only != plan.name) continue;
        double total = 0;
        const std::vector<Sample> samples = RunBatch(root, plan, total);
        if (total < 0) {
            std::printf("%s: did not finish\n", plan.name);
            return 1;
        }
        if (verbose)
            for (const Sample& s : samples)
                std::printf("  %6.2f s: shown %6.0f, real %6.1f\n", s.at, s.left, total - s.at);
        std::vector<double> errors;
        double worst = 0, worstAway = 0, worstSeconds = 0;
        int blank = 0, outside = 0;
        for (const Sample& s : samples) {
            const double real = total - s.at;
            if (s.at < 0.1 * total || real <= 0) continue;
            if (s.left < 0) {
                ++blank;
                continue;
            }
            const double error = std::fabs(s.left - real) / real;
            errors.push_back(error);
            worst = std::max(worst, error);
            if (real >= 10) worstAway = std::max(worstAway, error);
            worstSeconds = std::max(worstSeconds, std::fabs(s.left - real));
            if (std::fabs(s.left - real) > std::max(0.15 * real, 3.0)) ++outside;
        }
        std::sort(errors.begin(), errors.end());
        const double median = errors.empty() ? 0 : errors[errors.size() / 2];
        std::printf("%-26s %6.1f s, %3zu samples from 10 %%: largest error %5.1f %% (%5.1f %% with >= 10 s to go), "
                    "median %4.1f %%, largest %4.1f s, blank %d, off by more than 15 %% and 3 s %d\n",
                    plan.name, total, errors.size() + blank, worst * 100, worstAway * 100, median * 100,
                    worstSeconds, blank, outside);
        worstLate = std::max(worstLate, worstAway);
    }
    std::printf("largest error with >= 10 s to go, all batches: %.1f %%\n", worstLate * 100);
    fs::remove_all(root);
    return 0;
}
