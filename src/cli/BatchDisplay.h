#pragma once

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli/BatchSources.h"
#include "conversion/RowScheduler.h"

// Writes the displays' and the events' lines. A reader that went away (a closed pipe: "--json |
// head -1") ends the lines to that stream, never the batch.
class TEventLines {
public:
    explicit TEventLines(std::FILE* out) : out_(out) {}
    // The text as it is, flushed; nothing once a write has failed for a closed pipe.
    void Write(const std::string& text);
    bool Closed() const { return closed_; }

private:
    std::FILE* out_;
    bool closed_ = false;
};

// The text of a row's end as the plain display prints it: "[3/20] done  clip.mp4  12.4 s",
// "[4/20] FAILED clip2.avi: <reason>".
std::string RowEndLine(const TRowResult& result, int rowCount);
// "[3/20] start clip.avi -> clip.mp4".
std::string RowStartLine(const TRowResult& result, int rowCount);
// Seconds as "12.4 s", "3 min 05 s", "1 h 02 min".
std::string DurationText(double seconds);
// The batch's time left as hh:mm:ss from the segments' seconds done and to do; "--:--:--"
// before anything is done.
std::string TimeLeftText(double elapsed, double done, double total);

// Progress on a terminal: one line per running row (name, percent, speed) and a total line
// (rows done, speed, time left), drawn again by Tick at most four times a second; each row's
// end stays as a line above them.
class TTerminalProgress : public IBatchEvents {
public:
    static constexpr int kRedrawMilliseconds = 250;

    TTerminalProgress(const TRowScheduler& batch, std::FILE* out) : batch_(batch), out_(out) {}

    void RowStarted(const TRowResult&) override { dirty_ = true; }
    void RowProgress(const TRowResult&) override { dirty_ = true; }
    void RowEnded(const TRowResult& result) override;
    void BatchEnded() override;
    // Redraws when anything changed.
    void Tick();
    // A line of its own above the running rows (a word from the backend, such as a controller
    // that cannot be reached).
    void Interject(const std::string& line);

private:
    void Clear();
    void Draw();

    const TRowScheduler& batch_;
    TEventLines out_;
    int drawnLines_ = 0;
    bool dirty_ = true;
};

// Progress where standard error is no terminal: one line when a row starts and one when it
// ends.
class TPlainProgress : public IBatchEvents {
public:
    TPlainProgress(const TRowScheduler& batch, std::FILE* out) : batch_(batch), out_(out) {}
    void RowStarted(const TRowResult& result) override;
    void RowEnded(const TRowResult& result) override;

private:
    const TRowScheduler& batch_;
    TEventLines out_;
};

// One JSON object per line on `out` for every event: "row-started", "progress" (at most four
// times a second for a row), "row-ended", "batch-ended" (and "refused" for a source refused
// before the start).
class TJsonEvents : public IBatchEvents {
public:
    TJsonEvents(const TRowScheduler& batch, std::FILE* out,
                const std::vector<TRefusedSource>& refused)
        : batch_(batch), out_(out), refused_(refused) {}
    // A "refused" event for each refused source.
    void Refusals();
    void RowStarted(const TRowResult& result) override;
    void RowProgress(const TRowResult& result) override;
    void RowEnded(const TRowResult& result) override;
    void BatchEnded() override;
    // A "notice" event: a word from the backend the user should read.
    void Notice(const std::string& text);

private:
    const TRowScheduler& batch_;
    TEventLines out_;
    const std::vector<TRefusedSource>& refused_;
    std::map<int, std::chrono::steady_clock::time_point> lastProgress_;
};

// Tells each of its listeners in turn.
class TBatchEventsFan : public IBatchEvents {
public:
    void Add(IBatchEvents& events) { all_.push_back(&events); }
    void RowStarted(const TRowResult& r) override { for (auto* e : all_) e->RowStarted(r); }
    void RowProgress(const TRowResult& r) override { for (auto* e : all_) e->RowProgress(r); }
    void RowEnded(const TRowResult& r) override { for (auto* e : all_) e->RowEnded(r); }
    void BatchEnded() override { for (auto* e : all_) e->BatchEnded(); }

private:
    std::vector<IBatchEvents*> all_;
};

