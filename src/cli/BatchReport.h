#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/BatchSources.h"
#include "cli/HeadlessBatch.h"

// The JSON of one row as the report and the "row-ended" event give it.
nlohmann::json RowJson(const TRowResult& result);
// The JSON of a refused source.
nlohmann::json RefusedJson(const TRefusedSource& refused);

// The batch's totals: rows, converted, failed, refused, stopped, skipped, seconds.
nlohmann::json TotalsJson(const IBatchRun* batch, const std::vector<TRefusedSource>& refused,
                          double seconds);

// The whole report: every row (the refused sources too, each with its reason), the totals,
// whether it was interrupted, and the exit code.
nlohmann::json ReportJson(const IBatchRun* batch, const std::vector<TRefusedSource>& refused,
                          double seconds, int exitCode);

// Writes the report; throws FileError when it cannot be written.
void WriteReport(const std::string& path, const nlohmann::json& report);
