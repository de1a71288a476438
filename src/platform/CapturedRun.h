#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// What a program run by RunCaptured said and how it ended.
struct CapturedRun {
    bool Started = false;
    std::string StartError;  // why it could not be started
    int Status = -1;         // its exit code; -1 when it was ended by a signal or never started
    bool TimedOut = false;   // it was still running when its time was up, and was ended
    bool Abandoned = false;  // it was ended because the caller gave up on it
    std::string Output;
    std::string Errors;
};

// How long RunCaptured waits.
struct CaptureLimits {
    // At most this long; zero: until the program ends.
    std::chrono::milliseconds Limit{0};
    // Asked several times a second while the program runs; true ends it (the caller was
    // interrupted and will not use the answer).
    std::function<bool()> Abandon;
};

// Runs a program found on PATH with `arguments` and no standard input, in a session of its own
// (the terminal's Ctrl-C and hang-up do not reach it), and collects its standard output and
// standard error. A program whose time is up or that is given up on is killed with its whole
// process group.
CapturedRun RunCaptured(const std::vector<std::string>& arguments, const CaptureLimits& limits = {});
