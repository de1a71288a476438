#include "cli/HeadlessBatch.h"

#include <algorithm>
#include <cstdint>

#include "media/TimeCode.h"
#include "storage/Errors.h"

std::vector<TRowResult> ListedRows(TCustomProc& proc) {
    std::vector<TRowResult> rows;
    ISourceList& list = proc.SourceList();
    for (int row = 0; row < list.RowCount(); ++row) {
        if (list.Cell(row, colCheckStatus) != kChecked) continue;
        TRowResult result;
        result.Number = static_cast<int>(rows.size()) + 1;
        result.Row.Source = list.Cell(row, colFileName);
        // The segment as the row asks for it, until the build tells it exactly.
        std::int64_t start = 0, end = 0;
        try {
            if (ReadTimeCode(list.Cell(row, colStartTime), start) &&
                ReadTimeCode(list.Cell(row, colEndTime), end))
                result.Row.LengthSeconds = static_cast<double>(std::max<std::int64_t>(0, end - start));
        } catch (const ConvertError&) {
        }
        rows.push_back(std::move(result));
    }
    return rows;
}

TConversionRow BuildListedRow(TCustomProc& proc, TBatchFileSystem& names, const TRowResult& result) {
    TConversionRow row = proc.BuildRow(result.Row.Source);
    if (!row.OutputFile.empty()) names.Reserve(row.OutputFile);
    return row;
}
