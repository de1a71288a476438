#pragma once

#include <QDBusConnection>

#include "conversion/DesktopNotifier.h"

// Notify of org.freedesktop.Notifications on the session bus, from "Kestrava", sent without
// waiting for the answer. No bus or no service: nothing.
class DbusDesktopNotifier : public IDesktopNotifier {
public:
    explicit DbusDesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus());
    void Notify(const std::string& summary, const std::string& body) override;

private:
    QDBusConnection bus_;
};
