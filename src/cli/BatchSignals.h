#pragma once

#include <csignal>
#include <functional>

// The signals of the batch command, from before its sources are probed until it returns: SIGINT
// and SIGTERM, and SIGHUP (the terminal or the ssh connection closed), are each counted as an
// interrupt, which stops the batch as the window's Stop does; SIGPIPE is ignored, so that a
// reader of the events that went away ("--json | head -1") ends the events, never the batch.
// A SIGINT or SIGHUP that was ignored when the command started (nohup) stays ignored.
// The previous actions come back when it goes.
class TBatchSignals {
public:
    TBatchSignals();
    ~TBatchSignals();
    TBatchSignals(const TBatchSignals&) = delete;
    TBatchSignals& operator=(const TBatchSignals&) = delete;

    // Interrupts received so far.
    int Count() const;
    // An interrupt came that was not served yet.
    bool Pending() const { return Count() > served_; }
    // Calls `interrupt` once for each interrupt not served yet.
    void Serve(const std::function<void()>& interrupt);

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
    struct sigaction oldHup_ {};
    struct sigaction oldPipe_ {};
    int served_ = 0;
};
