#pragma once

#include <string>
#include <unordered_map>

#include "conversion/OutputCheck.h"

// An examiner that answers for a row's source from what was read of it already, when the batch
// probed it before building its row (the same reading: its streams, told length and where its
// data ends), and asks `examiner` for the rest: each source is opened for the check once, not
// once more after its conversion.
class TKnownSourceExaminer : public IMediaExaminer {
public:
    explicit TKnownSourceExaminer(IMediaExaminer& examiner) : examiner_(examiner) {}

    // What was read of the source `path`; kept until its row's check asks.
    void Remember(const std::string& path, const TMediaFacts& facts);

    TMediaFacts Examine(const std::string& path) override { return examiner_.Examine(path); }
    TMediaFacts ExamineSource(const std::string& path) override;

private:
    IMediaExaminer& examiner_;
    std::unordered_map<std::string, TMediaFacts> known_;
};
