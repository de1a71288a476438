// ravc's script reader on long one-line scripts: the time to read (or refuse) a line of
// N bytes, for N doubling up to the largest script ravc reads (64 KiB). A reader whose time
// grows in proportion to N shows a steady time per byte; one that grows with N squared shows a
// time per byte that doubles with every row. Run by hand, never by ctest:
//
//   build/bench/script_reader_bench [repeats]

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "encoder/AvsScript.h"

using kestrava::encoder::ParseDirectShowScript;
using kestrava::encoder::UsageError;

namespace {

// The line of the given shape, filled with `unit` to about `bytes` bytes.
std::string Line(const std::string& unit, const std::string& tail, std::size_t bytes) {
    std::string line = "DirectShowSource(\"";
    while (line.size() + unit.size() + tail.size() <= bytes) line += unit;
    return line + tail;
}

// The least processor time of `repeats` reads of one line, in microseconds (processor time,
// so that other work on a shared machine does not count).
double Fastest(const std::string& line, int repeats) {
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const std::clock_t start = std::clock();
        try {
            ParseDirectShowScript(line);
        } catch (const UsageError&) {
        }
        const double took = 1e6 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        best = std::min(best, took);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    struct Shape {
        const char* name;
        std::string unit, tail;
    } shapes[] = {
        {"quotes and commas, refused", "\",", ")\r\n"},
        {"quotes and commas, read", "\",", "\", fps=29.9700898503294, convertfps=true)\r\n"},
        {"quote, comma, blank, name", "\", x=", "\", fps=29.9700898503294, convertfps=true)\r\n"},
        {"plain path", "a", "\", fps=29.9700898503294, convertfps=true)\r\n"},
    };
    std::printf("%-28s %8s %12s %14s\n", "line", "bytes", "cpu us", "ns per byte");
    for (const Shape& shape : shapes) {
        for (std::size_t bytes = 4096; bytes <= 64 * 1024; bytes *= 2) {
            const std::string line = Line(shape.unit, shape.tail, bytes);
            const double us = Fastest(line, repeats);
            std::printf("%-28s %8zu %12.1f %14.2f\n", shape.name, line.size(), us,
                        us * 1000 / static_cast<double>(line.size()));
        }
    }
    return 0;
}
