#pragma once

#include <QDBusConnection>
#include <QObject>

#include <memory>

#include "conversion/SleepInhibitor.h"

class QDBusPendingCallWatcher;

// A "block" lock of systemd-logind against sleep and idle: Inhibit on the manager on the system
// bus (what "sleep:idle", who "Kestrava", why "Converting files"). The lock is the descriptor
// logind hands back; closing it lets go. The question is asked without waiting, so that a slow
// bus never holds the window: the lock is held from the moment the answer arrives, and an answer
// that arrives after Release is dropped (its descriptor closed). Where the bus or logind is
// missing, one line goes to standard error and the batch goes on without it.
class LogindSleepInhibitor : public ISleepInhibitor {
public:
    explicit LogindSleepInhibitor(QDBusConnection bus = QDBusConnection::systemBus());
    ~LogindSleepInhibitor() override;
    LogindSleepInhibitor(const LogindSleepInhibitor&) = delete;
    LogindSleepInhibitor& operator=(const LogindSleepInhibitor&) = delete;

    // Asks logind for the lock; false when there is no bus to ask.
    bool Hold() override;
    void Release() override;
    bool Held() const { return lock_ >= 0; }
    // Asked, and the answer has not come yet.
    bool Asking() const { return asking_ != nullptr; }

private:
    void Answered();

    QDBusConnection bus_;
    // Receives the answers queued, so that a watcher can go (and the answer's descriptor with
    // it) as soon as its answer has been read.
    std::unique_ptr<QObject> answers_;
    std::unique_ptr<QDBusPendingCallWatcher> asking_;
    int question_ = 0;  // which question asking_ waits on; an answer to an earlier one is dropped
    int lock_ = -1;
};
