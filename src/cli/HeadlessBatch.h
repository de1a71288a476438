#pragma once

#include <vector>

#include "cli/BatchFileSystem.h"
#include "conversion/ConversionRow.h"
#include "conversion/CustomProc.h"
#include "conversion/RowResult.h"

// The rows of the batch command, for the scheduler (conversion/RowScheduler.h) that runs them
// here or on a cluster.

// The checked rows of `proc`'s list, waiting, each with its source and its segment's length as
// the row asks for it (the build tells it exactly).
std::vector<TRowResult> ListedRows(TCustomProc& proc);

// Builds the row with the window's builder and lists its output name as taken, so that rows
// built later get names of their own. Throws with the reason when the build fails.
TConversionRow BuildListedRow(TCustomProc& proc, TBatchFileSystem& names, const TRowResult& result);
