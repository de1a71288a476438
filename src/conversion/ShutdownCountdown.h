#pragma once

#include <functional>
#include <string>

#include "conversion/AfterJob.h"
#include "conversion/Scheduler.h"

// The small window of the power-off countdown: captioned "Kestrava", its text and a Cancel
// button. src/app shows it; tests record.
class ICountdownWindow {
public:
    virtual ~ICountdownWindow() = default;
    // Shows the window; `cancel` runs when the user presses Cancel or closes it.
    virtual void ShowCountdown(const std::string& text, std::function<void()> cancel) = 0;
    virtual void SetCountdownText(const std::string& text) = 0;
    virtual void CloseCountdown() = 0;
};

// A power-off the user can stop: for 60 s the window counts down each second; Cancel ends the
// countdown and the program stays open; at zero the system is asked to power off and the
// program ends.
class TShutdownCountdown {
public:
    static constexpr int kSeconds = 60;

    // `tickMilliseconds`: one second of the countdown; tests make it short.
    TShutdownCountdown(IScheduler& scheduler, ICountdownWindow& window, IAfterJob& afterJob,
                       int tickMilliseconds = 1000);

    void Start();
    void Cancel();
    bool Running() const { return running_; }
    int SecondsLeft() const { return left_; }

    // "The computer will shut down in N seconds." ("1 second." for one)
    static std::string CountdownText(int seconds);

private:
    void Tick(int countdown);

    IScheduler& scheduler_;
    ICountdownWindow& window_;
    IAfterJob& afterJob_;
    int tick_;
    bool running_ = false;
    int left_ = 0;
    int countdown_ = 0;  // which countdown the pending tick belongs to
};
