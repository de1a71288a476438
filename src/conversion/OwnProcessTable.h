#pragma once

#include <memory>

#include "conversion/EncoderSessions.h"
#include "conversion/ProcessTable.h"

// The processes of the encoder runs this program started (see TEncoderSessions), out of a
// table of all the user's processes. The batch waits for and the stop path ends only what this
// table lists, so another program's encoders, or one the user started, are left alone.
class TOwnProcessTable : public IProcessTable {
public:
    TOwnProcessTable(IProcessTable& all, std::shared_ptr<TEncoderSessions> sessions);

    std::vector<Entry> Snapshot() const override;
    // Refused (false) for a process that is not, or no longer, one of ours.
    bool Terminate(std::uint32_t pid) override;

private:
    IProcessTable& all_;
    std::shared_ptr<TEncoderSessions> sessions_;
};
