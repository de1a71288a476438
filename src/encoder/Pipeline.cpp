/*
 * Runs each stage on its own thread, counting those still running under a mutex so the calling
 * thread can tick the status, notice a stop and join them. A stage's exception becomes the run's
 * single failure, whose aborts end every queue.
 */
#include "encoder/Pipeline.h"

#include "encoder/StopSignal.h"

#include <algorithm>
#include <exception>

namespace kestrava::encoder {

void Failure::Set(const std::string& message) {
    {
        std::lock_guard lock(mutex_);
        // Only the first message is kept, but the aborts below run on every call, outside the
        // lock.
        if (!failed_) {
            message_ = message;
            failed_ = true;
        }
    }
    for (const auto& abort : aborts_)
        abort();
}

std::string Failure::Message() const {
    std::lock_guard lock(mutex_);
    return message_;
}

void Failure::Guard(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        Set(e.what());
    } catch (...) {
        Set("unexpected error");
    }
}

Pipeline::~Pipeline() {
    if (threads_.empty())
        return;
    // Setting the failure runs the aborts, which end the queues the threads wait on, so the joins
    // can return.
    failure_.Set("unexpected error");
    JoinAll();
}

void Pipeline::Spawn(std::function<void()> body) {
    {
        // Counted before the thread starts, so Wait cannot see zero while a body has yet to run.
        std::lock_guard lock(mutex_);
        ++running_;
    }
    threads_.emplace_back([this, body = std::move(body)] {
        failure_.Guard(body);
        std::lock_guard lock(mutex_);
        --running_;
        changed_.notify_all();
    });
}

void Pipeline::Wait(std::chrono::milliseconds interval, const std::function<void()>& tick,
                    const std::function<void()>& onStop) {
    // A signal cannot wake a condition variable: the stop is looked for this often.
    constexpr std::chrono::milliseconds kStopPoll{20};
    bool stopSeen = false;
    auto nextTick = std::chrono::steady_clock::now() + interval;
    {
        std::unique_lock lock(mutex_);
        while (running_ > 0) {
            // Until a stop is seen it wakes every 20 ms to poll for one; afterwards only for the
            // tick.
            const auto wake = stopSeen ? nextTick : std::min(nextTick, std::chrono::steady_clock::now() + kStopPoll);
            if (changed_.wait_until(lock, wake, [&] { return running_ == 0; }))
                break;
            lock.unlock();
            if (!stopSeen && StopRequested()) {
                stopSeen = true;
                onStop();
            }
            if (std::chrono::steady_clock::now() >= nextTick) {
                tick();
                nextTick = std::chrono::steady_clock::now() + interval;
            }
            lock.lock();
        }
    }
    JoinAll();
}

void Pipeline::JoinAll() {
    for (auto& t : threads_)
        if (t.joinable())
            t.join();
    // Cleared so the destructor, finding no threads, sets no failure.
    threads_.clear();
}

}  // namespace kestrava::encoder
