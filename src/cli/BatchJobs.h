#pragma once

// How many rows run at once when --jobs is not given.

// One row per processor this process may run on (its affinity mask), at least 1; one row at a
// time for the newer video types (H.264, HEVC, AV1, Matroska).
//
// A row's encoder keeps about one processor busy for the window's first five types: favc encodes
// with one thread of its own for every one of them but AAC (the MP3 encoder has one; the video
// encoder takes more only for pictures larger than the window's largest size), and its decoding
// and filtering mostly wait on the encoder. AAC is encoded on one instance per processor favc may
// use, yet rows side by side are still the better use of the processors: every instance beyond
// the first pays its chunks' lead-in, while rows side by side pay nothing, and a row's fixed waits
// (start, output check) overlap the others' encoding. Near the batch's end, when fewer rows than
// processors are left, the instances keep the processors busy.
//
// The newer video types' encoders (x264, x265, SVT-AV1) run on every processor they may use, and
// pictures at the source's size keep them busy: rows side by side would only share the processors
// and each row's memory would add up. Their sound alone (Opus, FLAC) keeps one thread busy.
//
// outputType: the window's list index (0 MP4 ... 4 MP3, 5 H.264 ... 10 FLAC).
int DefaultJobs(int outputType);
