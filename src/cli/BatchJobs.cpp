/*
 * One row at a time for the Modern output family except Opus and FLAC; otherwise as many rows as
 * processors available.
 */
#include "cli/BatchJobs.h"

#include <string>

#include "profiles/ConversionSettings.h"
#include "text/ProcessorCount.h"

int DefaultJobs(int outputType) {
    const std::string type = OutputTypeId(outputType);
    if (OutputFamily(type) == TOutputFamily::Modern && type != "opus" && type != "flac") return 1;
    return ::ProcessorsAvailable();
}
