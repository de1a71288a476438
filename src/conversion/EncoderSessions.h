#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// The sessions of the encoder runs this program started. Every encoder child leads a session
// of its own, and whatever it starts stays in that session unless it leaves it on purpose, so
// a process belongs to one of our runs exactly when its session is listed here.
//
// A session is listed from the start of its leader until the moment the runner has seen the
// leader end, and is dropped then, before the runner reaps it: while the leader is not reaped
// its id cannot be given to another process, nor become another session's id, so nothing a
// later process does (another program's favc, a terminal's shell given the same id) can pass
// for ours. The encoders start no processes of their own, so nothing of a run is left to
// wait for once its leader has ended.
//
// The runner's worker threads report starts and ends; the GUI thread asks.
class TEncoderSessions {
public:
    // The child `leader` has been started.
    void Started(std::uint32_t leader);
    // The child `leader` has ended; called before it is reaped.
    void Ended(std::uint32_t leader);
    bool Contains(std::uint32_t session) const;
    // Runs `act` while `session` is listed, with the list held, so that its leader cannot be
    // reaped (and its id given away) meanwhile; false without running it when it is not listed.
    bool WhileContains(std::uint32_t session, const std::function<bool()>& act) const;

private:
    bool Listed(std::uint32_t session) const;

    mutable std::mutex mutex_;
    std::vector<std::uint32_t> leaders_;
};
