/*
 * Runs queued callbacks one at a time, in order, on a single thread started by the constructor.
 * Run appends under the mutex and wakes Serve, which pops each item and runs it outside the lock.
 */
#include "platform/WorkThread.h"

WorkThread::WorkThread() : thread_([this] { Serve(); }) {}

WorkThread::~WorkThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    changed_.notify_all();
    thread_.join();
}

void WorkThread::Run(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    changed_.notify_all();
}

void WorkThread::Serve() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
    }
}
