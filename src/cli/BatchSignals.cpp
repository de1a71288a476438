/*
 * Counts SIGINT, SIGHUP and SIGTERM in one process-wide atomic counter that the handler only
 * increments. The constructor installs the handler and saves the old actions, the destructor
 * restores them, and Serve runs the batch's interrupt action outside the handler, once per count.
 */
#include "cli/BatchSignals.h"

#include <atomic>

namespace {

std::atomic<int> g_interrupts{0};

extern "C" void OnInterrupt(int) { g_interrupts.fetch_add(1); }

}  // namespace

TBatchSignals::TBatchSignals() {
    // Resetting the shared count lets a new instance start at zero, in step with its served_ of 0.
    g_interrupts.store(0);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A hang-up or Ctrl-C the command was started to ignore (nohup, a background job of a
    // script) stays ignored.
    sigaction(SIGINT, nullptr, &oldInt_);
    if (oldInt_.sa_handler != SIG_IGN) sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, nullptr, &oldHup_);
    if (oldHup_.sa_handler != SIG_IGN) sigaction(SIGHUP, &action, nullptr);
    sigaction(SIGTERM, &action, &oldTerm_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &oldPipe_);
}

TBatchSignals::~TBatchSignals() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
    sigaction(SIGHUP, &oldHup_, nullptr);
    sigaction(SIGPIPE, &oldPipe_, nullptr);
}

int TBatchSignals::Count() const { return g_interrupts.load(); }

void TBatchSignals::Serve(const std::function<void()>& interrupt) {
    // served_ trails Count(): two signals arriving before one Serve call (Count 2, served_ 0) run
    // `interrupt` twice.
    while (served_ < Count()) {
        ++served_;
        interrupt();
    }
}
