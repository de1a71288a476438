#pragma once

#include <cstddef>
#include <vector>

#include "conversion/CommonLib.h"
#include "conversion/RowBuild.h"
#include "profiles/ConversionSettings.h"

// What the batch command converts: one settings value, the sources in list order, and the job
// object every row is built with (the program folder, the file system, the log).
struct TBatchRows {
    TConversionSettings Settings;
    std::vector<TConversionSource> Sources;
    TCommonLib& Lib;

    // The row of source `index`, built (BuildRow, RowBuild.h).
    TConversionRow Build(std::size_t index) { return BuildRow(Settings, Sources.at(index), Lib); }
};
