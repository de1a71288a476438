#pragma once

// Keeps the source from holding favc for ever. libavformat asks the interrupt callback whenever
// it waits or loops; it answers "give up" once a stop is requested or the current read has
// passed its limit. A read that waits inside the system (a share that stopped answering, a file
// swapped for a named pipe between its check and its open) never asks: a watch thread then interrupts the reading
// thread with a signal, so that the system call returns and libavformat asks.

#include "av/FfmpegCompat.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace kestrava::encoder {

class InputWatch {
public:
    // Opening the source and reading its stream information, together.
    static constexpr std::chrono::milliseconds kOpenLimit{15000};
    // One read of a packet while converting.
    static constexpr std::chrono::milliseconds kReadLimit{15000};

    InputWatch();
    ~InputWatch();
    InputWatch(const InputWatch&) = delete;
    InputWatch& operator=(const InputWatch&) = delete;

    // For AVFormatContext::interrupt_callback; valid while this watch lives.
    AVIOInterruptCB Callback();

    // The calling thread reads the source for as long as this lives, for at most limit.
    class Reading {
    public:
        Reading(InputWatch& watch, std::chrono::milliseconds limit) : watch_(watch) { watch_.Begin(limit); }
        ~Reading() { watch_.End(); }
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

    private:
        InputWatch& watch_;
    };
    // A read went beyond its limit (and was given up).
    bool TimedOut() const { return timedOut_.load(); }

private:
    void Begin(std::chrono::milliseconds limit);
    void End();
    static int Interrupt(void* opaque);
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    bool ending_ = false;
    bool reading_ = false;
    pthread_t reader_{};
    std::chrono::steady_clock::time_point deadline_{};
    std::atomic<bool> timedOut_{false};
    std::thread thread_;
};

}  // namespace kestrava::encoder
