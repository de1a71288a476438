#include "cli/BatchJobs.h"

#include <algorithm>

#include "profiles/ConversionSettings.h"
#include "text/ProcessorCount.h"

int UsableProcessors() { return ::ProcessorsAvailable(); }

int EncoderThreads(int outputType) {
    // The newer video types' encoders (x264, x265, SVT-AV1) run on every processor they may
    // use, and pictures at the source's size keep them busy: a row at a time gives each row
    // the whole machine. Their sound alone (Opus, FLAC) keeps one thread busy, as below.
    const std::string type = OutputTypeId(outputType);
    if (OutputFamily(type) == TOutputFamily::Modern && type != "opus" && type != "flac")
        return UsableProcessors();
    // favc encodes with one thread of its own for every output type of the window but AAC: the
    // MP3 encoder has one, and the video encoder takes more only for pictures larger than
    // 352x288, while the window's video size is 320x240 (cstVideoSizes). Its decoding and
    // filtering stages run beside the encoder but mostly wait on it. AAC is encoded on one
    // instance per processor favc may use (one fewer beside a picture), yet a row per processor
    // stays the better default: a batch keeps every processor busy with rows, and an instance
    // beyond the first costs its chunks' lead-in (about 5 %), while running rows side by side
    // costs nothing.
    return 1;
}

int DefaultJobs(int outputType) { return std::max(1, UsableProcessors() / EncoderThreads(outputType)); }
