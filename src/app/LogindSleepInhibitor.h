#pragma once

#include <QDBusConnection>

#include "conversion/SleepInhibitor.h"

// A "block" lock of systemd-logind against sleep and idle: Inhibit on the manager on the system
// bus (what "sleep:idle", who "Kestrava", why "Converting files"). The lock is the descriptor
// logind hands back; closing it lets go. Where the bus or logind is missing, one line goes to
// standard error and the batch goes on without it.
class LogindSleepInhibitor : public ISleepInhibitor {
public:
    explicit LogindSleepInhibitor(QDBusConnection bus = QDBusConnection::systemBus());
    ~LogindSleepInhibitor() override;
    LogindSleepInhibitor(const LogindSleepInhibitor&) = delete;
    LogindSleepInhibitor& operator=(const LogindSleepInhibitor&) = delete;

    bool Hold() override;
    void Release() override;
    bool Held() const { return lock_ >= 0; }

private:
    QDBusConnection bus_;
    int lock_ = -1;
};
