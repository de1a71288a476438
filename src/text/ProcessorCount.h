#pragma once

// How many processors this process may run on: its CPU affinity, as taskset or a container's
// limit sets it (not the machine's count). Header only: the encoder programs and the batch
// command count with the same rule.

#include <sched.h>

#include <algorithm>
#include <memory>

// At least 1.
inline int ProcessorsAvailable() {
    // The set is sized for 4096 processors, beyond what cpu_set_t holds on some systems.
    constexpr int kMaxProcessors = 4096;
    const size_t size = CPU_ALLOC_SIZE(kMaxProcessors);
    std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> set(CPU_ALLOC(kMaxProcessors), [](cpu_set_t* s) { CPU_FREE(s); });
    if (!set)
        return 1;
    CPU_ZERO_S(size, set.get());
    if (::sched_getaffinity(0, size, set.get()) != 0)
        return 1;
    return std::max(1, CPU_COUNT_S(size, set.get()));
}
