#pragma once

// Keeps the computer from sleeping while it is held. src/app asks systemd-logind for a lock;
// tests record.
class ISleepInhibitor {
public:
    virtual ~ISleepInhibitor() = default;
    // Takes the lock, or asks for it without waiting for the answer; false when it cannot be had
    // (or asked for), and the batch goes on without it. Release lets go of the lock, and of an
    // answer still to come.
    virtual bool Hold() = 0;
    virtual void Release() = 0;
};
