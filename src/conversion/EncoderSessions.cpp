#include "conversion/EncoderSessions.h"

#include <algorithm>

void TEncoderSessions::Started(std::uint32_t leader) {
    if (leader == 0) return;
    std::lock_guard lock(mutex_);
    sessions_.push_back(Session{leader, false});
}

void TEncoderSessions::Ended(std::uint32_t leader) {
    std::lock_guard lock(mutex_);
    for (Session& session : sessions_)
        if (session.Leader == leader) session.Ended = true;
}

bool TEncoderSessions::Contains(std::uint32_t session) const {
    if (session == 0) return false;
    std::lock_guard lock(mutex_);
    return std::any_of(sessions_.begin(), sessions_.end(),
                       [session](const Session& s) { return s.Leader == session; });
}

void TEncoderSessions::ForgetEnded(const std::vector<std::uint32_t>& live) {
    std::lock_guard lock(mutex_);
    sessions_.erase(std::remove_if(sessions_.begin(), sessions_.end(),
                                   [&live](const Session& s) {
                                       return s.Ended && std::find(live.begin(), live.end(),
                                                                   s.Leader) == live.end();
                                   }),
                    sessions_.end());
}
