// The time-left benchmark's encoder: takes the batch's command line, "converts" the length
// after -t at the speed written in speed.txt of its working folder (seconds of output per
// second, 4 when missing), printing a status text every 500 ms and a last one at its end as
// favc does, then writes a small output file at the last argument and exits 0.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    double length = 0, speed = 4;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "-t") length = std::atof(argv[i + 1]);
    if (std::ifstream file("speed.txt"); file) file >> speed;
    if (argc < 2 || speed <= 0) return 2;
    std::printf("constant-speed encoder, for the time-left benchmark\n");
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(length / speed);
    for (int frame = 1;; ++frame) {
        const auto next = start + std::chrono::milliseconds(500 * frame);
        std::this_thread::sleep_until(std::min<std::chrono::steady_clock::time_point>(
            std::chrono::time_point_cast<std::chrono::steady_clock::duration>(end), next));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double time = std::min(length, elapsed * speed);
        std::printf("frame=%d q=2.0 size=%dkB time=%.2f bitrate=100.0kbits/s%s", frame, frame, time,
                    time >= length ? "\n" : "\r");
        std::fflush(stdout);
        if (time >= length) break;
    }
    std::ofstream(argv[argc - 1]) << "converted\n";
    return 0;
}
