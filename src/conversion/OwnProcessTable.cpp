#include "conversion/OwnProcessTable.h"

TOwnProcessTable::TOwnProcessTable(IProcessTable& all,
                                   std::shared_ptr<TEncoderSessions> sessions)
    : all_(all), sessions_(std::move(sessions)) {}

std::vector<IProcessTable::Entry> TOwnProcessTable::Snapshot() const {
    std::vector<Entry> own;
    for (Entry& entry : all_.Snapshot())
        if (sessions_->Contains(entry.Session)) own.push_back(std::move(entry));
    return own;
}

bool TOwnProcessTable::Terminate(std::uint32_t pid) {
    // Looked up again, so that a pid taken by another process since the caller's snapshot is
    // not signalled; the request goes out while the session is held, so that its leader
    // cannot be reaped and its id reused between the look and the signal.
    for (const Entry& entry : all_.Snapshot())
        if (entry.Pid == pid)
            return sessions_->WhileContains(entry.Session, [&] { return all_.Terminate(pid); });
    return false;
}
