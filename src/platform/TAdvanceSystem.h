#pragma once

#include "conversion/EncoderSessions.h"
#include "platform/ProgramResolution.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// The pauses of a run's read loop.
struct AdvanceSystemTiming {
    // After each piece of output handed over, so the display refreshes about twice a second.
    std::chrono::milliseconds HandOffPause{500};
    // In a pass that finds nothing waiting while the child still runs.
    std::chrono::milliseconds IdlePause{20};
};

// Runs one encoder command line as a child process on its own worker thread and hands the
// newest piece of what the child writes (standard output and standard error, one pipe) to
// `OnOutput`, on the worker thread, until the child has ended.
//
// Only an encoder of `programs` is started (see ResolveEncoderArguments). The child runs in its
// own session without a terminal, with the program folder as its working folder; its standard
// input is a pipe that stays open for as long as it runs. `sessions`, when given, is told of the
// child when it has started, and when it has ended, before it is reaped. With
// `parentDeathSignal`, the child gets that signal should this program die while it runs.
class TAdvanceSystem {
public:
    using OutputHandler = std::function<void(const std::string&)>;

    TAdvanceSystem(std::string commandLine, OutputHandler onOutput, EncoderPrograms programs,
                   AdvanceSystemTiming timing = {},
                   std::shared_ptr<TEncoderSessions> sessions = nullptr, int parentDeathSignal = 0);
    // Waits until the run has finished; pauses still to come are cut short then.
    ~TAdvanceSystem();

    TAdvanceSystem(const TAdvanceSystem&) = delete;
    TAdvanceSystem& operator=(const TAdvanceSystem&) = delete;

    // Starts the worker thread once.
    void Resume();
    // True once the run has ended: the child is gone and reaped and every pipe is closed.
    bool Finished() const { return finished_.load(); }
    // Once finished: the child's exit code, or -1 when it could not be started or was ended by
    // a signal.
    int ExitCode() const { return exitCode_.load(); }

    const std::string CommandLine;
    const OutputHandler OnOutput;

private:
    void Execute();
    void Run();
    // `childEnd`: the child's end descriptor, which cuts the pause short; -1 for none.
    void Pause(std::chrono::milliseconds length, int childEnd);

    const EncoderPrograms programs_;
    const AdvanceSystemTiming timing_;
    const std::shared_ptr<TEncoderSessions> sessions_;
    const int parentDeathSignal_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool finishing_ = false;
    std::atomic<bool> finished_{false};
    std::atomic<int> exitCode_{-1};
    std::thread worker_;
};
