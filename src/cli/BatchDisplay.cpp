/*
 * Shows how a batch advances, in one of three forms: a redrawn terminal block, plain lines, or
 * JSON events one per line. All three read row states, times and counts from a TRowScheduler.
 * TEventLines does the writing and falls silent once the reader of its pipe is gone.
 * TTerminalProgress keeps count of the lines it drew, so it can erase them with escape codes
 * before printing a row's end or a notice, and it redraws on Tick. TJsonEvents limits each row's
 * progress events to one per redraw interval.
 */
#include "cli/BatchDisplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "cli/BatchReport.h"
#include "media/TimeCode.h"

namespace {

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// For example, Fixed(12.345, 1) gives "12.3".
std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// E.g. "[3/10]" for row 3 of 10.
std::string Counter(const TRowResult& result, int rowCount) {
    return "[" + std::to_string(result.Number) + "/" + std::to_string(rowCount) + "]";
}

// Media seconds encoded per wall-clock second: 30 s encoded in 10 s gives 3.0x; no elapsed time
// gives 0.
double RowSpeed(const TRowScheduler& batch, const TRowResult& r) {
    const double wall = batch.RowElapsed(r);
    return wall > 0 ? r.Encoded / wall : 0;
}

// A row of unknown or zero length shows 0 %; the value is clamped so it never leaves 0 to 100.
double RowPercent(const TRowResult& r) {
    if (r.Row.LengthSeconds <= 0) return 0;
    return std::clamp(r.Encoded * 100 / r.Row.LengthSeconds, 0.0, 100.0);
}

void PrintJson(TEventLines& out, const nlohmann::json& event) {
    // Indent -1 keeps each event on one line; invalid UTF-8 in names is replaced instead of making
    // dump throw.
    out.Write(event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

}  // namespace

void TEventLines::Write(const std::string& text) {
    // Once the reader has gone, every later line is dropped quietly.
    if (closed_) return;
    // Cleared so that an EPIPE left over from an earlier call is not taken for this write's
    // failure. Only EPIPE closes the output; other failures let the next write try again.
    errno = 0;
    const bool written = std::fputs(text.c_str(), out_) >= 0 && std::fflush(out_) == 0;
    if (!written && errno == EPIPE) {
        closed_ = true;
        std::clearerr(out_);
    }
}

// 42.34 gives "42.3 s", 125 gives "2 min 05 s", and 3725 gives "1 h 02 min" (3725 / 3600 = 1, 125
// / 60 = 2).
std::string DurationText(double seconds) {
    if (seconds < 60) return Fixed(seconds, 1) + " s";
    const long whole = std::lround(seconds);
    char text[64];
    if (whole < 3600) {
        std::snprintf(text, sizeof text, "%ld min %02ld s", whole / 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld h %02ld min", whole / 3600, whole % 3600 / 60);
    }
    return text;
}

// Extrapolates the rate so far: 30 of 120 s done in 10 s leaves 90 × 10 / 30 = 30 s, rounded up to
// whole seconds.
std::string TimeLeftText(double elapsed, double done, double total) {
    if (done <= 0 || elapsed <= 0) return "--:--:--";
    const double left = (total - done) * elapsed / done;
    return SecondsToTimeCode(static_cast<std::int64_t>(std::ceil(std::max(0.0, left))));
}

std::string RowStartLine(const TRowResult& r, int rowCount) {
    return Counter(r, rowCount) + " start " + NameOf(r.Row.Source) + " -> " +
           NameOf(r.Row.OutputFile);
}

std::string RowEndLine(const TRowResult& r, int rowCount) {
    const std::string counter = Counter(r, rowCount);
    switch (r.State) {
        case TRowState::Converted: {
            const std::string note = r.Notes.Text();
            return counter + " done  " + NameOf(r.Row.OutputFile) + "  " + DurationText(r.Seconds) +
                   (note.empty() ? "" : "  (" + note + ")");
        }
        case TRowState::Stopped:
            return counter + " stopped  " + NameOf(r.Row.OutputFile) + "  " + DurationText(r.Seconds);
        // Every state other than Converted and Stopped is shown as FAILED with its reason.
        default:
            return counter + " FAILED " + NameOf(r.Row.Source) + ": " + r.Reason;
    }
}

void TTerminalProgress::Clear() {
    std::string up;
    // For each drawn line, the ANSI codes move the cursor up one line and erase it, so the whole
    // block is removed from the bottom up.
    for (int i = 0; i < drawnLines_; ++i) up += "\x1b[1A\x1b[2K";
    if (!up.empty()) out_.Write(up);
    drawnLines_ = 0;
}

void TTerminalProgress::Draw() {
    const int count = static_cast<int>(batch_.Rows().size());
    std::string text;
    char line[256];
    for (const TRowResult& r : batch_.Rows()) {
        if (r.State != TRowState::Running) continue;
        // One line per running row, with the name padded or cut to 40 characters.
        std::snprintf(line, sizeof line, "  %-40.40s %5.1f %%  %5.1fx\n", NameOf(r.Row.Source).c_str(),
                      RowPercent(r), RowSpeed(batch_, r));
        text += line;
        ++drawnLines_;
    }
    // Rows that are neither waiting nor running count as ended, whatever their outcome.
    const int ended = count - batch_.Count(TRowState::Waiting) - batch_.Count(TRowState::Running);
    const double elapsed = batch_.Elapsed();
    const double done = batch_.DoneSeconds();
    std::snprintf(line, sizeof line, "%d/%d rows done  %.1fx  time left %s%s\n", ended, count,
                  elapsed > 0 ? done / elapsed : 0.0,
                  TimeLeftText(elapsed, done, batch_.TotalSeconds()).c_str(),
                  batch_.Interrupted() ? "  (stopping)" : "");
    text += line;
    ++drawnLines_;
    out_.Write(text);
}

void TTerminalProgress::RowEnded(const TRowResult& result) {
    Clear();
    out_.Write(RowEndLine(result, static_cast<int>(batch_.Rows().size())) + "\n");
    // Marks the block for redrawing on the next Tick, below the line just printed.
    dirty_ = true;
}

void TTerminalProgress::Interject(const std::string& line) {
    Clear();
    out_.Write(line + "\n");
    dirty_ = true;
}

void TTerminalProgress::BatchEnded() {
    Clear();
    dirty_ = false;
}

void TTerminalProgress::Tick() {
    // Once the batch has finished, the block is not drawn again.
    if (batch_.Finished()) return;
    // The speeds and the time left move with the clock even between status texts.
    dirty_ = dirty_ || batch_.Count(TRowState::Running) > 0;
    if (!dirty_) return;
    Clear();
    Draw();
    dirty_ = false;
}

void TPlainProgress::RowStarted(const TRowResult& result) {
    // A row that does not start as running (one skipped, for instance) prints no start line.
    if (result.State != TRowState::Running) return;
    out_.Write(RowStartLine(result, static_cast<int>(batch_.Rows().size())) + "\n");
}

void TPlainProgress::RowEnded(const TRowResult& result) {
    out_.Write(RowEndLine(result, static_cast<int>(batch_.Rows().size())) + "\n");
}

void TJsonEvents::Refusals() {
    for (const TRefusedSource& refused : refused_) {
        nlohmann::json event = RefusedJson(refused);
        event["event"] = "refused";
        PrintJson(out_, event);
    }
}

void TJsonEvents::RowStarted(const TRowResult& r) {
    PrintJson(out_, {{"event", "row-started"},
                     {"row", r.Number},
                     {"rows", batch_.Rows().size()},
                     {"source", r.Row.Source},
                     {"output", r.Row.OutputFile},
                     {"command", r.Row.CommandLine}});
}

void TJsonEvents::RowProgress(const TRowResult& r) {
    const auto now = std::chrono::steady_clock::now();
    // The first progress event of a row is always sent; after that, at most one per
    // kRedrawMilliseconds.
    auto last = lastProgress_.find(r.Number);
    if (last != lastProgress_.end() &&
        now - last->second < std::chrono::milliseconds(TTerminalProgress::kRedrawMilliseconds))
        return;
    lastProgress_[r.Number] = now;
    PrintJson(out_, {{"event", "progress"},
                     {"row", r.Number},
                     {"seconds", std::round(r.Encoded * 100) / 100},
                     {"percent", std::round(RowPercent(r) * 10) / 10},
                     {"speed", std::round(RowSpeed(batch_, r) * 100) / 100}});
}

void TJsonEvents::RowEnded(const TRowResult& r) {
    nlohmann::json event = RowJson(r);
    event["event"] = "row-ended";
    PrintJson(out_, event);
}

void TJsonEvents::Notice(const std::string& text) {
    PrintJson(out_, {{"event", "notice"}, {"text", text}});
}

void TJsonEvents::BatchEnded() {
    PrintJson(out_, {{"event", "batch-ended"},
                     {"interrupted", batch_.Interrupted()},
                     {"totals", TotalsJson(&batch_, refused_, batch_.Elapsed())}});
}
