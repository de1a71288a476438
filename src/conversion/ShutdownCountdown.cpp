/*
 * Runs one countdown at a time. Start shows the window and schedules a tick, and each tick lowers
 * the count and schedules the next. Cancel or reaching zero ends it, and a serial number lets
 * stale ticks ignore themselves.
 */
#include "conversion/ShutdownCountdown.h"

TShutdownCountdown::TShutdownCountdown(IScheduler& scheduler, ICountdownWindow& window,
                                       IAfterJob& afterJob, int tickMilliseconds)
    : scheduler_(scheduler), window_(window), afterJob_(afterJob), tick_(tickMilliseconds) {}

std::string TShutdownCountdown::CountdownText(int seconds) {
    return "The computer will shut down in " + std::to_string(seconds) + (seconds == 1 ? " second." : " seconds.");
}

void TShutdownCountdown::Start() {
    if (running_) return;
    running_ = true;
    left_ = kSeconds;
    // The tick captures this number, so after Cancel and a new Start the old tick cannot act on
    // the new countdown.
    const int countdown = ++countdown_;
    window_.ShowCountdown(CountdownText(left_), [this] { Cancel(); });
    scheduler_.After(tick_, [this, countdown] { Tick(countdown); });
}

void TShutdownCountdown::Cancel() {
    if (!running_) return;
    running_ = false;
    ++countdown_;  // the pending tick finds itself outdated
    window_.CloseCountdown();
}

void TShutdownCountdown::Tick(int countdown) {
    if (!running_ || countdown != countdown_) return;
    // Starting from 60, the ticks show 59 down to 1, and the 60th tick reaches zero and powers
    // off.
    if (--left_ > 0) {
        window_.SetCountdownText(CountdownText(left_));
        scheduler_.After(tick_, [this, countdown] { Tick(countdown); });
        return;
    }
    running_ = false;
    window_.CloseCountdown();
    afterJob_.ShutdownComputer();
    afterJob_.EndProgram();
}
