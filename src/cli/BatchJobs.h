#pragma once

// How many rows run at once when --jobs is not given.

// One row per processor this process may run on (its affinity mask), at least 1.
//
// A row's encoder keeps about one processor busy: favc encodes with one thread of its own for
// every output type but AAC (the MP3 encoder has one; the video encoder takes more only for
// pictures larger than the window's largest size), and its decoding and filtering mostly wait on
// the encoder. AAC is encoded on one instance per processor favc may use, yet rows side by side
// are still the better use of the processors: every instance beyond the first pays its chunks'
// lead-in, while rows side by side pay nothing, and a row's fixed waits (start, output check)
// overlap the others' encoding. Near the batch's end, when fewer rows than processors are left,
// the instances keep the processors busy.
int DefaultJobs();
