/*
 * Builds the batch's JSON report and writes it whole. ReportJson joins ContextJson, a RowJson per
 * scheduler row, RefusedJson and NotProbedJson rows, and TotalsJson; AddExactBytes gives each
 * non-UTF-8 source, output or command a base64 twin. WriteReport writes a temporary file beside
 * the target, syncs it and renames it over the target, while ReportWritable probes that folder
 * with a file it removes again.
 */
#include "cli/BatchReport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/BatchArguments.h"
#include "storage/Errors.h"
#include "text/ExactBytes.h"

#ifndef KESTRAVA_FILE_VERSION
// The version in the context block when the build does not define KESTRAVA_FILE_VERSION.
#define KESTRAVA_FILE_VERSION "0"
#endif

namespace {

// Whole milliseconds: 12.34567 becomes round(12345.67) / 1000 = 12.346.
double Rounded(double seconds) { return std::round(seconds * 1000) / 1000; }

std::string HostName() {
    char name[256] = {};
    // Offering one byte less keeps the zeroed last byte as the end of a name that gethostname
    // truncates; on failure the host is an empty string.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

// The new file beside `path` that becomes the report.
std::string TemporaryBeside(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // In process 1234, "clips/report.json" gives "clips/.report.json.1234.tmp"; without a slash
    // the file lands in the current folder. The process id keeps two processes' files apart.
    return folder + "." + name + "." + std::to_string(::getpid()) + ".tmp";
}

bool WriteAll(int descriptor, const std::string& text) {
    std::size_t done = 0;
    // write may take only part of the text, so the loop goes on after what it took; EINTR is
    // retried, while any other error or a zero-byte write gives false.
    while (done < text.size()) {
        const ssize_t wrote = ::write(descriptor, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string LocalTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    // A failed strftime leaves the text empty, and the size check below then inserts nothing.
    std::string stamp = text;
    // "+0200" as ISO 8601 writes it: "+02:00".
    if (stamp.size() >= 5) stamp.insert(stamp.size() - 2, ":");
    return stamp;
}

nlohmann::json ContextJson(const TReportContext& context) {
    nlohmann::json json = {{"schema", kReportSchema},
                           {"program", kBatchProgramName},
                           {"version", KESTRAVA_FILE_VERSION},
                           {"host", HostName()},
                           {"started", context.Started},
                           {"ended", LocalTimeText()},
                           {"arguments", context.Arguments},
                           {"settings", context.Settings}};
    // An argument that is not UTF-8 (a name with other bytes) shows U+FFFD in "arguments"; then
    // every argument goes beside them in base64, in the same order, so the command can be rebuilt.
    if (!std::all_of(context.Arguments.begin(), context.Arguments.end(), IsUtf8)) {
        nlohmann::json exact = nlohmann::json::array();
        for (const std::string& argument : context.Arguments) exact.push_back(Base64(argument));
        json["arguments_base64"] = exact;
    }
    // The output folder among the settings, as the rows' names are.
    nlohmann::json& settings = json["settings"];
    // Only a string "out" failing IsUtf8 gains "out_base64"; settings without one stay as given.
    if (const auto out = settings.find("out"); settings.is_object() && out != settings.end() && out->is_string()) {
        const std::string& folder = out->get_ref<const std::string&>();
        if (!IsUtf8(folder)) settings["out_base64"] = Base64(folder);
    }
    return json;
}

// Each of "source", "output" and "command" that is a string but not UTF-8 gains a sibling such as
// "source_base64"; the field itself stays, its bad bytes later dumped as U+FFFD.
void AddExactBytes(nlohmann::json& object) {
    for (const char* field : {"source", "output", "command"}) {
        const auto value = object.find(field);
        if (value == object.end() || !value->is_string()) continue;
        const std::string& text = value->get_ref<const std::string&>();
        if (!IsUtf8(text)) object[std::string(field) + "_base64"] = Base64(text);
    }
}

nlohmann::json RowJson(const TRowResult& r) {
    nlohmann::json row = {
        {"row", r.Number},
        {"source", r.Row.Source},
        {"output", r.Row.OutputFile},
        {"command", r.Row.CommandLine},
        {"result", RowStateName(r.State)},
        {"exit_code", r.ExitCode == IEncoderRun::kNoExitCode ? nlohmann::json(nullptr)
                                                             : nlohmann::json(r.ExitCode)},
        {"seconds", Rounded(r.Seconds)},
        {"check", r.Check},
        {"reason", r.Reason},
        {"note", r.Notes.Text()},
    };
    // Only rows with a placement get job, task, task_job and node; the others lack those keys.
    if (r.Placement) {
        row["job"] = r.Placement->Job;
        row["task"] = r.Placement->Task;
        row["task_job"] = r.Placement->TaskJob;
        row["node"] = r.Placement->Node;
    }
    AddExactBytes(row);
    return row;
}

// RowJson's keys except "row": empty output and command, result "refused", a null exit code and
// zero seconds.
nlohmann::json RefusedJson(const TRefusedSource& refused) {
    nlohmann::json row = {{"source", refused.Path},  {"output", ""},      {"command", ""},
                          {"result", "refused"},     {"exit_code", nullptr}, {"seconds", 0},
                          {"check", "not checked"},  {"reason", refused.Reason}, {"note", ""}};
    AddExactBytes(row);
    return row;
}

nlohmann::json NotProbedJson(const std::string& source) {
    nlohmann::json row = {{"source", source},        {"output", ""},      {"command", ""},
                          {"result", "skipped"},     {"exit_code", nullptr}, {"seconds", 0},
                          {"check", "not checked"},  {"reason", "not probed: the batch was interrupted first"},
                          {"note", ""}};
    AddExactBytes(row);
    return row;
}

nlohmann::json TotalsJson(const TRowScheduler* batch, const std::vector<TRefusedSource>& refused,
                          double seconds, std::size_t notProbed) {
    // A null batch counts 0 for every state, so the totals rest on refused and unprobed sources
    // alone.
    auto count = [batch](TRowState state) { return batch ? batch->Count(state) : 0; };
    // rows adds scheduled, refused and unprobed sources: 20, 2 and 3 give 25; skipped adds
    // Skipped, SkippedExists and unprobed, so 1, 1 and 3 give 5.
    return {{"rows", (batch ? batch->Rows().size() : 0) + refused.size() + notProbed},
            {"converted", count(TRowState::Converted)},
            {"failed", count(TRowState::Failed)},
            {"refused", refused.size()},
            {"stopped", count(TRowState::Stopped)},
            {"skipped", static_cast<std::size_t>(count(TRowState::Skipped) + count(TRowState::SkippedExists)) +
                            notProbed},
            {"not_submitted", count(TRowState::NotSubmitted)},
            {"seconds", Rounded(seconds)}};
}

nlohmann::json ReportJson(const TReportContext& context, const TRowScheduler* batch,
                          const std::vector<TRefusedSource>& refused,
                          const std::vector<std::string>& notProbed, double seconds, int exitCode) {
    nlohmann::json rows = nlohmann::json::array();
    if (batch)
        for (const TRowResult& r : batch->Rows()) rows.push_back(RowJson(r));
    for (const TRefusedSource& r : refused) rows.push_back(RefusedJson(r));
    for (const std::string& source : notProbed) rows.push_back(NotProbedJson(source));
    // The keys come in name order: "context" first.
    return {{"context", ContextJson(context)},
            {"rows", rows},
            {"totals", TotalsJson(batch, refused, seconds, notProbed.size())},
            {"interrupted", batch != nullptr && batch->Interrupted()},
            {"jobs", batch ? batch->Jobs() : 0},
            {"exit_code", exitCode}};
}

bool ReportWritable(const std::string& path) {
    if (path.empty() || IsFolder(path)) return false;
    const std::string probe = TemporaryBeside(path);
    // O_EXCL fails rather than take over a file already at the probe's name, so the unlink below
    // removes only what this call made.
    const int descriptor = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0) return false;
    ::close(descriptor);
    ::unlink(probe.c_str());
    return true;
}

void WriteReport(const std::string& path, const nlohmann::json& report) {
    const FileError failed("The report " + path + " cannot be written.");
    if (IsFolder(path)) throw failed;
    const std::string temporary = TemporaryBeside(path);
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) throw failed;
    const std::string text =
        report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // fsync first, so the text is on disk before the rename points the name at it.
    const bool written = WriteAll(descriptor, text) && ::fsync(descriptor) == 0;
    // close runs first and always; the rename is tried only after a good close, write and sync. On
    // any failure the temporary file is removed and the old report stays.
    if (::close(descriptor) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw failed;
    }
}
