/*
 * held_ keeps Hold and Release paired across repeated or unmatched batch calls.
 */
#include "conversion/KeepAwake.h"

void TKeepAwake::BatchStarted() {
    if (!held_) held_ = inhibitor_.Hold();
}

void TKeepAwake::BatchEnded(bool, int, int) {
    if (!held_) return;
    held_ = false;
    inhibitor_.Release();
}
