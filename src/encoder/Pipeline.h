#pragma once

// The threads of one run: each stage runs on a thread of its own; the first failure of any
// stage aborts every queue so that all of them come to an end, and the calling thread prints the
// status while they work.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrava::encoder {

// The first failure of any thread; it runs the registered aborts (which end every queue).
class Failure {
public:
    void Set(const std::string& message);
    bool Failed() const { return failed_.load(); }
    std::string Message() const;
    // Registered before the threads start.
    void OnFailure(std::function<void()> abort) { aborts_.push_back(std::move(abort)); }
    // Runs body, turning any exception into the failure.
    void Guard(const std::function<void()>& body);

private:
    mutable std::mutex mutex_;
    std::string message_;
    std::atomic<bool> failed_{false};
    std::vector<std::function<void()>> aborts_;
};

class Pipeline {
public:
    explicit Pipeline(Failure& failure) : failure_(failure) {}
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;
    // Threads still running (a throw between Spawn and Wait) are failed and joined.
    ~Pipeline();

    // Runs body on a new thread under the failure's guard.
    void Spawn(std::function<void()> body);
    // Calls tick every interval while any thread runs, then joins them all. Within a few
    // milliseconds of a stop request (StopRequested), onStop is called once: it ends the queues,
    // so that a stage waiting on one sees the stop as well.
    void Wait(std::chrono::milliseconds interval, const std::function<void()>& tick,
              const std::function<void()>& onStop);

private:
    void JoinAll();

    Failure& failure_;
    std::vector<std::thread> threads_;
    int running_ = 0;  // guarded by mutex_
    std::mutex mutex_;
    std::condition_variable changed_;
};

}  // namespace kestrava::encoder
