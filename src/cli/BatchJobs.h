#pragma once

// How many rows run at once when --jobs is not given.

// The processors this process may run on (its affinity mask), at least 1.
int UsableProcessors();
// The processors one encoder run keeps busy for an output type (0 MP4 ... 4 MP3, 5 H.264 ...
// 10 FLAC: the window's list).
int EncoderThreads(int outputType);
// UsableProcessors() / EncoderThreads(outputType), at least 1.
int DefaultJobs(int outputType);
