/*
 * Keeps the list of live encoder session leaders under one mutex; worker threads add and remove
 * entries, and the GUI thread queries them.
 */
#include "conversion/EncoderSessions.h"

#include <algorithm>

void TEncoderSessions::Started(std::uint32_t leader) {
    // Zero is never added, just as Listed never matches it.
    if (leader == 0) return;
    std::lock_guard lock(mutex_);
    leaders_.push_back(leader);
}

void TEncoderSessions::Ended(std::uint32_t leader) {
    std::lock_guard lock(mutex_);
    leaders_.erase(std::remove(leaders_.begin(), leaders_.end(), leader), leaders_.end());
}

bool TEncoderSessions::Listed(std::uint32_t session) const {
    // Callers must already hold mutex_.
    return session != 0 && std::find(leaders_.begin(), leaders_.end(), session) != leaders_.end();
}

bool TEncoderSessions::Contains(std::uint32_t session) const {
    std::lock_guard lock(mutex_);
    return Listed(session);
}

bool TEncoderSessions::WhileContains(std::uint32_t session,
                                     const std::function<bool()>& act) const {
    std::lock_guard lock(mutex_);
    // act runs with the mutex held, so Ended blocks until act returns.
    return Listed(session) && act();
}
