#pragma once

// How many processors this process may run on: its CPU affinity, as taskset or a container's
// limit sets it (not the machine's count).

namespace kestrava::encoder {

// At least 1.
int ProcessorsAvailable();

}  // namespace kestrava::encoder
