#pragma once

// Keeps the computer from sleeping while it is held. src/app asks systemd-logind for a lock;
// tests record.
class ISleepInhibitor {
public:
    virtual ~ISleepInhibitor() = default;
    // Takes the lock; false when it cannot be had, and the batch goes on without it.
    virtual bool Hold() = 0;
    virtual void Release() = 0;
};
