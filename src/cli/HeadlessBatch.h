#pragma once

#include <vector>

#include "cli/BatchFileSystem.h"
#include "cli/BatchRows.h"
#include "conversion/CommonLib.h"
#include "conversion/ConversionRow.h"
#include "conversion/RowResult.h"

// The rows of the batch command, for the scheduler (conversion/RowScheduler.h) that runs them
// here or on a cluster.

// The rows of `batch`'s sources, waiting, each with its source and its segment's length as its
// build will ask for it.
std::vector<TRowResult> ListedRows(const TBatchRows& batch);

// Builds the row (its Number-th source) with the window's builder, its output's name taken on
// the disk (OutputNames.h). Throws with the reason when the build fails.
TConversionRow BuildListedRow(TBatchRows& batch, const TRowResult& result);

// Puts the output of a row that has ended where its state says (SettleRowOutput, RowOutput.h):
// a replacement renamed into place for a converted row (the row fails, logged, when it cannot
// be), a stopped row's output kept under its partial name, an empty file its build made removed
// for a row that failed or never ran. The row's OutputFile is then where its output is (empty:
// none).
void SettleRow(TRowResult& result, TCommonLib& lib);
