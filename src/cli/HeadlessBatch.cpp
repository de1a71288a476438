/*
 * Turns the batch's sources into waiting rows numbered from 1 in source order. BuildListedRow
 * later maps a row's Number back to its source index.
 */
#include "cli/HeadlessBatch.h"

#include "conversion/RowOutput.h"
#include "conversion/RowVerdict.h"
#include "storage/Errors.h"

std::vector<TRowResult> ListedRows(const TBatchRows& batch) {
    std::vector<TRowResult> rows;
    for (const TConversionSource& source : batch.Sources) {
        TRowResult result;
        result.Number = static_cast<int>(rows.size()) + 1;
        result.Row.Source = source.Path;
        try {
            result.Row.LengthSeconds = RowLength(batch.Settings, source);
        } catch (const ConvertError&) {
            // A segment that is no time code: the row's build fails with the reason.
        }
        rows.push_back(std::move(result));
    }
    return rows;
}

TConversionRow BuildListedRow(TBatchRows& batch, const TRowResult& result) {
    // Number 3 builds source index 2, so `result` must come from ListedRows of this same batch.
    return batch.Build(static_cast<std::size_t>(result.Number - 1));
}
