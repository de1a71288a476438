#include "cli/BatchJobs.h"

#include "text/ProcessorCount.h"

int DefaultJobs() { return ::ProcessorsAvailable(); }
