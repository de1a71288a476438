#include "cli/BatchReport.h"

#include <cmath>
#include <fstream>

#include "cli/BatchDisplay.h"
#include "storage/Errors.h"

namespace {

double Rounded(double seconds) { return std::round(seconds * 1000) / 1000; }

}  // namespace

nlohmann::json RowJson(const TRowResult& r) {
    nlohmann::json row = {
        {"row", r.Number},
        {"source", r.Row.Source},
        {"output", r.Row.OutputFile},
        {"command", r.Row.CommandLine},
        {"result", StateName(r.State)},
        {"exit_code", r.ExitCode == IEncoderRun::kNoExitCode ? nlohmann::json(nullptr)
                                                             : nlohmann::json(r.ExitCode)},
        {"seconds", Rounded(r.Seconds)},
        {"check", r.Check},
        {"reason", r.Reason},
        {"note", r.Notes.Text()},
    };
    if (r.SlurmTask >= 0) {
        row["job"] = r.SlurmJob;
        row["task"] = r.SlurmTask;
        row["task_job"] = r.SlurmTaskJob;
        row["node"] = r.Node;
    }
    return row;
}

nlohmann::json RefusedJson(const TRefusedSource& refused) {
    return {{"source", refused.Path},  {"output", ""},      {"command", ""},
            {"result", "refused"},     {"exit_code", nullptr}, {"seconds", 0},
            {"check", "not checked"},  {"reason", refused.Reason}, {"note", ""}};
}

nlohmann::json TotalsJson(const IBatchRun* batch, const std::vector<TRefusedSource>& refused,
                          double seconds) {
    auto count = [batch](TRowState state) { return batch ? batch->Count(state) : 0; };
    return {{"rows", (batch ? batch->Rows().size() : 0) + refused.size()},
            {"converted", count(TRowState::Converted)},
            {"failed", count(TRowState::Failed)},
            {"refused", refused.size()},
            {"stopped", count(TRowState::Stopped)},
            {"skipped", count(TRowState::Skipped)},
            {"seconds", Rounded(seconds)}};
}

nlohmann::json ReportJson(const IBatchRun* batch, const std::vector<TRefusedSource>& refused,
                          double seconds, int exitCode) {
    nlohmann::json rows = nlohmann::json::array();
    if (batch)
        for (const TRowResult& r : batch->Rows()) rows.push_back(RowJson(r));
    for (const TRefusedSource& r : refused) rows.push_back(RefusedJson(r));
    return {{"rows", rows},
            {"totals", TotalsJson(batch, refused, seconds)},
            {"interrupted", batch != nullptr && batch->Interrupted()},
            {"jobs", batch ? batch->Jobs() : 0},
            {"exit_code", exitCode}};
}

void WriteReport(const std::string& path, const nlohmann::json& report) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw FileError("The report " + path + " cannot be written.");
    out << report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    out.close();
    if (!out) throw FileError("The report " + path + " cannot be written.");
}
