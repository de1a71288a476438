#include "conversion/OwnProcessTable.h"

TOwnProcessTable::TOwnProcessTable(IProcessTable& all,
                                   std::shared_ptr<TEncoderSessions> sessions)
    : all_(all), sessions_(std::move(sessions)) {}

std::vector<IProcessTable::Entry> TOwnProcessTable::Snapshot() const {
    std::vector<Entry> entries = all_.Snapshot();
    std::vector<std::uint32_t> live;
    live.reserve(entries.size());
    for (const Entry& entry : entries) live.push_back(entry.Session);
    sessions_->ForgetEnded(live);

    std::vector<Entry> own;
    for (Entry& entry : entries)
        if (sessions_->Contains(entry.Session)) own.push_back(std::move(entry));
    return own;
}

bool TOwnProcessTable::Terminate(std::uint32_t pid) {
    // Looked up again, so that a pid taken by another process since the caller's snapshot is
    // not signalled.
    for (const Entry& entry : Snapshot())
        if (entry.Pid == pid) return all_.Terminate(pid);
    return false;
}
