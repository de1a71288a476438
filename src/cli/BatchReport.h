#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/BatchSources.h"
#include "conversion/RowScheduler.h"

// The version of the report's layout, raised when a field changes its meaning or goes.
inline constexpr int kReportSchema = 1;

// What made a report: the command as it was typed and the settings its rows were built with.
struct TReportContext {
    std::vector<std::string> Arguments;  // the command line, the program's name first
    nlohmann::json Settings = nlohmann::json::object();
    std::string Started;                 // LocalTimeText() when the command started
};

// Now as ISO 8601 local time with its offset: "2024-05-01T14:03:22+02:00".
std::string LocalTimeText();

// The report's context block: the schema, the program and its version, the host, the start and
// end time, the arguments and the settings.
nlohmann::json ContextJson(const TReportContext& context);

// The JSON of one row as the report and the "row-ended" event give it.
nlohmann::json RowJson(const TRowResult& result);
// The JSON of a refused source.
nlohmann::json RefusedJson(const TRefusedSource& refused);
// The JSON of a source the batch did not come to probe: it was interrupted first.
nlohmann::json NotProbedJson(const std::string& source);

// The batch's totals: rows, converted, failed, refused, stopped, skipped, not_submitted,
// seconds. Sources not probed count as rows skipped.
nlohmann::json TotalsJson(const TRowScheduler* batch, const std::vector<TRefusedSource>& refused,
                          double seconds, std::size_t notProbed = 0);

// The whole report: its context first, every row (the refused sources too, each with its
// reason, and those not probed), the totals, whether it was interrupted, and the exit code.
nlohmann::json ReportJson(const TReportContext& context, const TRowScheduler* batch,
                          const std::vector<TRefusedSource>& refused,
                          const std::vector<std::string>& notProbed, double seconds, int exitCode);

// True when a report can be written to `path`: its folder takes a new file, and it is no folder
// itself. Leaves nothing behind.
bool ReportWritable(const std::string& path);
// Writes the report into a new file beside `path` and renames it over `path`, so that a reader
// finds the old report or the whole new one, never a part. Throws FileError when it cannot be
// written.
void WriteReport(const std::string& path, const nlohmann::json& report);
