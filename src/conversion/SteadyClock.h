#pragma once

#include <chrono>
#include <cstdint>

// A clock that only goes forward, in milliseconds from an arbitrary origin.
class ISteadyClock {
public:
    virtual ~ISteadyClock() = default;
    virtual std::int64_t NowMilliseconds() const = 0;
};

class SystemSteadyClock : public ISteadyClock {
public:
    std::int64_t NowMilliseconds() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};
