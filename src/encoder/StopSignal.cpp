/*
 * Keeps one process-wide stop flag that the signal handlers set and the pipeline reads, and
 * installs those handlers.
 */
#include "encoder/StopSignal.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace kestrava::encoder {
namespace {

std::atomic<bool> g_stop{false};
// The handlers touch only this atomic, which must be lock-free to be usable from a signal handler.
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int) {
    // exchange returns the earlier value, so only a second SIGTERM or SIGINT finds the flag
    // already set and exits.
    if (g_stop.exchange(true))
        _exit(255);  // the second signal: end at once
}

extern "C" void OnHangUp(int) {
    g_stop.store(true);
}

}  // namespace

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT})
        sigaction(sig, &action, nullptr);
    action.sa_handler = OnHangUp;
    sigaction(SIGHUP, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

bool StopRequested() {
    return g_stop.load(std::memory_order_relaxed);
}

const std::atomic<bool>& StopFlag() {
    return g_stop;
}

void RequestStop() {
    g_stop.store(true);
}

}  // namespace kestrava::encoder
