// Presses Stop at random moments of a conversion, through the program's own stop path (builder,
// runner, stopper, process table with its SIGKILL after the grace period), and counts the outputs
// that play. Run by hand:
//   encoder_stop_bench [STOPS] [SECONDS] [TYPES] [BUSY]
// STOPS stops (100 unless told) of a SECONDS-long 640x480 H.264 + AAC clip (60), converted to the
// output types in TYPES, taken in turn (digits 0..4: MP4, MOV, AAC, M4A, MP3; "0" unless told),
// each at a moment drawn evenly from the whole run's length. BUSY threads spin beside it to load
// the machine (0). Every output is decoded by the ffprobe program.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/EncoderStopHarness.h"
#include "platform/ProcProcessTable.h"

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

struct Tally {
    int counts[4] = {0, 0, 0, 0};
    std::vector<long long> endTimes;  // of the stops favc ended by itself
};

void PrintSummary(const Tally& t, int stops, long long grace) {
    using Kind = StopOutcome::Kind;
    std::printf("\n%d stops: %d playable, %d finished before the stop, %d stopped before anything was written "
                "(no file), %d broken\n",
                stops, t.counts[int(Kind::Playable)], t.counts[int(Kind::Finished)], t.counts[int(Kind::NoOutput)],
                t.counts[int(Kind::Broken)]);
    std::vector<long long> ends = t.endTimes;
    if (ends.empty()) return;
    std::sort(ends.begin(), ends.end());
    std::printf("favc ended after the stop: median %lld ms, 90th percentile %lld ms, longest %lld ms "
                "(the grace period before SIGKILL: %lld ms)\n",
                ends[ends.size() / 2], ends[ends.size() * 9 / 10], ends.back(), grace);
}

}  // namespace

int main(int argc, char** argv) {
    const int stops = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int seconds = argc > 2 ? std::max(2, std::atoi(argv[2])) : 60;
    const std::string types = argc > 3 ? argv[3] : "0";
    const int busy = argc > 4 ? std::max(0, std::atoi(argv[4])) : 0;
    for (char c : types)
        if (c < '0' || c > '4') {
            std::fprintf(stderr, "TYPES are digits 0 to 4\n");
            return 1;
        }

    const fs::path root = fs::temp_directory_path() / ("kestrava-stop-bench-" + std::to_string(::getpid()));
    fs::create_directories(root);
    const std::string clip = (root / "clip.mp4").string();
    if (!MakeClip(clip, seconds, "640x480", "-c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac")) {
        std::fprintf(stderr, "the ffmpeg program could not make the clip\n");
        return 1;
    }

    std::atomic<bool> spinning{true};
    std::vector<std::thread> spinners;
    for (int i = 0; i < busy; ++i)
        spinners.emplace_back([&] {
            volatile unsigned long n = 0;
            while (spinning.load(std::memory_order_relaxed)) n = n + 1;
        });

    Tally tally;
    {
        EncoderStopHarness harness(root, KESTRAVA_FAVC);
        std::vector<milliseconds> wholeRun;
        for (char c : types) {
            wholeRun.push_back(harness.TimeWholeRun(clip, c - '0'));
            std::printf("type %c: the whole run takes %lld ms\n", c, static_cast<long long>(wholeRun.back().count()));
            if (wholeRun.back().count() == 0) {
                std::fprintf(stderr, "favc could not convert the clip to type %c\n", c);
                return 1;
            }
        }
        const unsigned seed = std::random_device()();
        std::mt19937 random(seed);
        std::printf("seed %u, %d busy threads, %ld cores\n", seed, busy, ::sysconf(_SC_NPROCESSORS_ONLN));
        for (int i = 0; i < stops; ++i) {
            const size_t which = static_cast<size_t>(i) % types.size();
            std::uniform_int_distribution<long long> moment(0, wholeRun[which].count());
            const StopOutcome o = harness.Stop(clip, types[which] - '0', milliseconds(moment(random)));
            ++tally.counts[int(o.kind)];
            if (o.kind != StopOutcome::Kind::Finished && o.exitCode != -1) tally.endTimes.push_back(o.endedAfter.count());
            std::printf("%3d type %c  stop at %6lld ms  ended %5lld ms later  exit %4d  %s%s%s\n", i + 1, types[which],
                        static_cast<long long>(o.stopAt.count()), static_cast<long long>(o.endedAfter.count()),
                        o.exitCode, KindName(o.kind), o.why.empty() ? "" : ": ", o.why.c_str());
            std::fflush(stdout);
        }
    }
    spinning = false;
    for (auto& t : spinners) t.join();

    PrintSummary(tally, stops, ProcProcessTable::kDefaultKillDelay.count());
    if (tally.counts[int(StopOutcome::Kind::Broken)] > 0) {
        std::printf("the broken outputs are kept in %s\n", root.c_str());
        return 2;
    }
    fs::remove_all(root);
    return 0;
}
