/*
 * Serves each remembered source's facts once and then forgets them; any other source goes to the
 * wrapped examiner.
 */
#include "conversion/KnownSourceExaminer.h"

void TKnownSourceExaminer::Remember(const std::string& path, const TMediaFacts& facts) { known_[path] = facts; }

TMediaFacts TKnownSourceExaminer::ExamineSource(const std::string& path) {
    const auto found = known_.find(path);
    if (found == known_.end()) return examiner_.ExamineSource(path);
    const TMediaFacts facts = found->second;
    // The entry is erased on use, so a second check reads the source afresh.
    known_.erase(found);
    return facts;
}
