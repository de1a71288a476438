#include "encoder/InputWatch.h"

#include "encoder/StopSignal.h"

#include <csignal>
#include <mutex>

namespace kestrava::encoder {
namespace {

// Sent to the reading thread; its handler does nothing, and it is installed without
// SA_RESTART, so a system call the thread waits in returns with EINTR.
constexpr int kWakeSignal = SIGALRM;

// How often the watch looks at the stop request and the deadline.
constexpr std::chrono::milliseconds kLookEvery{20};

extern "C" void OnWakeSignal(int) {}

void InstallWakeHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = OnWakeSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(kWakeSignal, &action, nullptr);
    });
}

}  // namespace

InputWatch::InputWatch() {
    InstallWakeHandler();
    thread_ = std::thread([this] { Run(); });
}

InputWatch::~InputWatch() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

AVIOInterruptCB InputWatch::Callback() {
    return AVIOInterruptCB{&InputWatch::Interrupt, this};
}

int InputWatch::Interrupt(void* opaque) {
    auto* watch = static_cast<InputWatch*>(opaque);
    return StopRequested() || watch->timedOut_.load() ? 1 : 0;
}

void InputWatch::Begin(std::chrono::milliseconds limit) {
    std::lock_guard lock(mutex_);
    reading_ = true;
    reader_ = pthread_self();
    deadline_ = std::chrono::steady_clock::now() + limit;
}

void InputWatch::End() {
    std::lock_guard lock(mutex_);
    reading_ = false;
}

void InputWatch::Run() {
    std::unique_lock lock(mutex_);
    while (!ending_) {
        changed_.wait_for(lock, kLookEvery);
        if (ending_ || !reading_)
            continue;
        if (std::chrono::steady_clock::now() >= deadline_)
            timedOut_ = true;
        // Again at every look: a signal that came just before the wait began is lost. The reader
        // is inside its Reading, so it exists; a failure leaves the callback's answer to end it.
        if (timedOut_.load() || StopRequested())
            (void)pthread_kill(reader_, kWakeSignal);
    }
}

}  // namespace kestrava::encoder
