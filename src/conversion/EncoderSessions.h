#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

// The sessions of the encoder runs this program started. Every encoder child leads a session
// of its own, and whatever it starts stays in that session unless it leaves it on purpose, so
// a process belongs to one of our runs exactly when its session is listed here.
//
// The runner's worker threads report starts and ends; the GUI thread asks. A session is kept
// after its leader ended for as long as processes of it are left, and forgotten then, so that
// a later process given the same id is not taken for ours.
class TEncoderSessions {
public:
    // The child `leader` has been started.
    void Started(std::uint32_t leader);
    // The child `leader` has ended and has been reaped.
    void Ended(std::uint32_t leader);
    bool Contains(std::uint32_t session) const;
    // Forgets the sessions whose leader has ended and of which no process is in `live` (the
    // sessions of every process running now).
    void ForgetEnded(const std::vector<std::uint32_t>& live);

private:
    struct Session {
        std::uint32_t Leader = 0;
        bool Ended = false;
    };
    mutable std::mutex mutex_;
    std::vector<Session> sessions_;
};
