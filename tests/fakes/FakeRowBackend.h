#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "conversion/RowBackend.h"

// A backend whose rows run only in the test's mind: it records what it is handed and what it is
// asked, and tells the scheduler at its next poll what the test says happened (ninja's fake
// command runner, for rows).
class FakeRowBackend : public IRowBackend {
public:
    explicit FakeRowBackend(bool takesAllRows = false) : takesAll_(takesAllRows) {}

    // Every Start call, its indices in order.
    std::vector<std::vector<std::size_t>> starts;
    // The rows handed over and not ended.
    std::set<std::size_t> running;
    int stops = 0;
    int kills = 0;
    int polls = 0;
    // Start throws RowBackendError with this text when it is not empty.
    std::string refuseStart;
    // Rows refused as they are built: Source -> reason.
    std::map<std::string, std::string> refusals;
    // Whether a row handed over is reported running at once (this machine) or waits for the test
    // (a queue).
    bool runsAtOnce = true;

    // Told at the next poll.
    void Run(std::size_t row) { toRun_.push_back(row); }
    void Output(std::size_t row, const std::string& text) { outputs_.emplace_back(row, text); }
    void End(std::size_t row, TRowEnding ending = {}) { toEnd_.emplace_back(row, ending); }
    void EndWith(std::size_t row, int exitCode) {
        TRowEnding ending;
        ending.ExitCode = exitCode;
        End(row, ending);
    }
    std::size_t Started() const {
        std::size_t count = 0;
        for (const auto& start : starts) count += start.size();
        return count;
    }

    int PollMilliseconds() const override { return 100; }
    bool TakesAllRows() const override { return takesAll_; }
    std::string Refusal(const TConversionRow& row) const override {
        const auto it = refusals.find(row.Source);
        return it == refusals.end() ? std::string() : it->second;
    }
    void Start(const std::vector<std::size_t>& indices, const std::vector<TRowResult>&,
               IRowReports& reports) override {
        if (!refuseStart.empty()) throw RowBackendError(refuseStart);
        starts.push_back(indices);
        for (std::size_t index : indices) {
            running.insert(index);
            if (runsAtOnce) reports.RowRunning(index);
        }
    }
    void Poll(IRowReports& reports) override {
        ++polls;
        for (std::size_t row : toRun_) reports.RowRunning(row);
        for (const auto& [row, text] : outputs_) reports.RowOutput(row, text);
        const auto ended = toEnd_;
        toRun_.clear();
        outputs_.clear();
        toEnd_.clear();
        for (const auto& [row, ending] : ended) {
            running.erase(row);
            reports.RowEnded(row, ending);
        }
    }
    void Stop() override { ++stops; }
    void Kill() override { ++kills; }

private:
    bool takesAll_;
    std::vector<std::size_t> toRun_;
    std::vector<std::pair<std::size_t, std::string>> outputs_;
    std::vector<std::pair<std::size_t, TRowEnding>> toEnd_;
};
