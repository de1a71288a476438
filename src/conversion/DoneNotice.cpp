/*
 * Sends one desktop notice at a batch's end, its text counting converted, failed and skipped rows.
 */
#include "conversion/DoneNotice.h"

void TDoneNotice::BatchEnded(bool byItself, int converted, int failed) {
    // Skipped rows count toward the total too, so a batch whose rows were all skipped still
    // notifies.
    if (!byItself || converted + failed + skipped_ <= 0) return;
    notifier_.Notify(kSummary, DoneText(converted, failed, skipped_));
}

std::string TDoneNotice::DoneText(int converted, int failed, int skipped) {
    std::string text = std::to_string(converted) + (converted == 1 ? " file converted" : " files converted");
    if (failed > 0) text += ", " + std::to_string(failed) + " failed";
    if (skipped > 0) text += ", " + std::to_string(skipped) + " skipped";
    return text;
}
