#pragma once

// Watches a named pipe for a reader that waits in open(2): every 10 ms it opens the pipe for
// writing without waiting, which succeeds only while a reader waits. It notes that a reader
// waited, and lets the reader go (its writing end closed) once `release` has passed since the
// watch began, so that code which would wait for ever fails its test instead of hanging it.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

class PipeOpenWatch {
public:
    PipeOpenWatch(std::string path, std::chrono::milliseconds release)
        : path_(std::move(path)),
          releaseAt_(std::chrono::steady_clock::now() + release),
          thread_([this] { Run(); }) {}
    ~PipeOpenWatch() {
        ending_ = true;
        thread_.join();
    }
    PipeOpenWatch(const PipeOpenWatch&) = delete;
    PipeOpenWatch& operator=(const PipeOpenWatch&) = delete;

    bool ReaderWaited() const { return readerWaited_.load(); }

private:
    void Run() {
        while (!ending_) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                readerWaited_ = true;
                while (!ending_ && std::chrono::steady_clock::now() < releaseAt_) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::string path_;
    std::chrono::steady_clock::time_point releaseAt_;
    std::atomic<bool> ending_{false};
    std::atomic<bool> readerWaited_{false};
    std::thread thread_;
};
