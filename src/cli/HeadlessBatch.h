#pragma once

#include <vector>

#include "cli/BatchFileSystem.h"
#include "cli/BatchRows.h"
#include "conversion/ConversionRow.h"
#include "conversion/RowResult.h"

// The rows of the batch command, for the scheduler (conversion/RowScheduler.h) that runs them
// here or on a cluster.

// The rows of `batch`'s sources, waiting, each with its source and its segment's length as its
// build will ask for it.
std::vector<TRowResult> ListedRows(const TBatchRows& batch);

// Builds the row (its Number-th source) with the window's builder and lists its output name as
// taken, so that rows built later get names of their own. Throws with the reason when the build
// fails.
TConversionRow BuildListedRow(TBatchRows& batch, TBatchFileSystem& names, const TRowResult& result);
