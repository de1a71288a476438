#include "cli/BatchJobs.h"

#include <sched.h>

#include <algorithm>

int UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

int EncoderThreads(int outputType) {
    // Measured with favc on the presets' picture sizes: a video run keeps about one processor
    // busy (its encoder runs single-threaded at these sizes, the other stages wait on it), an
    // audio run less than one.
    (void)outputType;
    return 1;
}

int DefaultJobs(int outputType) { return std::max(1, UsableProcessors() / EncoderThreads(outputType)); }
