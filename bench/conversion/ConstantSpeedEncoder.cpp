// The time-left benchmark's encoder: takes the batch's command line, "converts" the length
// after -t at the speed written in speed.txt of its working folder (seconds of output per
// second, 4 when missing), printing a status text every 500 ms and a last one at its end as
// favc does, then writes a small output file at the last argument and exits 0.
// speed.txt may hold two more numbers, BOOST and SETTLE: the encoder then starts BOOST times
// as fast and settles to the steady speed, the extra speed falling off as exp(-t / SETTLE s),
// as a real encoder does while its caches and look-ahead fill.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

struct Speed {
    double steady = 4, boost = 1, settle = 1;
    // Seconds of output after `t` seconds of encoding.
    double Encoded(double t) const {
        return steady * (t + (boost - 1) * settle * (1 - std::exp(-t / settle)));
    }
};

}  // namespace

int main(int argc, char** argv) {
    double length = 0;
    Speed speed;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "-t") length = std::atof(argv[i + 1]);
    if (std::ifstream file("speed.txt"); file) {
        file >> speed.steady;
        if (!(file >> speed.boost >> speed.settle)) speed.boost = 1, speed.settle = 1;
    }
    if (argc < 2 || speed.steady <= 0 || speed.settle <= 0) return 2;
    std::printf("constant-speed encoder, for the time-left benchmark\n");
    std::fflush(stdout);
    // When the whole length is done.
    double lasts = 0;
    while (speed.Encoded(lasts) < length) lasts += 0.001;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(lasts);
    for (int frame = 1;; ++frame) {
        const auto next = start + std::chrono::milliseconds(500 * frame);
        std::this_thread::sleep_until(std::min<std::chrono::steady_clock::time_point>(
            std::chrono::time_point_cast<std::chrono::steady_clock::duration>(end), next));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double time = std::min(length, speed.Encoded(elapsed));
        std::printf("frame=%d q=2.0 size=%dkB time=%.2f bitrate=100.0kbits/s%s", frame, frame, time,
                    time >= length ? "\n" : "\r");
        std::fflush(stdout);
        if (time >= length) break;
    }
    std::ofstream(argv[argc - 1]) << "converted\n";
    return 0;
}
