#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "conversion/OutputCheck.h"

// Runs work on one thread of its own, in the order given. Destroying it lets the work in hand
// finish (the output check bounds its own reading), drops what has not started, and joins.
class WorkThread : public IWorkThread {
public:
    WorkThread();
    ~WorkThread() override;
    WorkThread(const WorkThread&) = delete;
    WorkThread& operator=(const WorkThread&) = delete;

    void Run(std::function<void()> work) override;

private:
    void Serve();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};
