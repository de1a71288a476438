#pragma once

#include <vector>

#include "cli/BatchFileSystem.h"
#include "cli/BatchRows.h"
#include "conversion/CommonLib.h"
#include "conversion/ConversionRow.h"
#include "conversion/RowOutput.h"
#include "conversion/RowResult.h"

// The rows of the batch command, for the scheduler (conversion/RowScheduler.h) that runs them
// here or on a cluster.

// The rows of `batch`'s sources, waiting, each with its source and its segment's length as its
// build will ask for it.
std::vector<TRowResult> ListedRows(const TBatchRows& batch);

// Builds the row (its Number-th source) with the window's builder, its output's name taken on
// the disk (OutputNames.h). Throws with the reason when the build fails.
TConversionRow BuildListedRow(TBatchRows& batch, const TRowResult& result);
