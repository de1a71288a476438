/*
 * Sends a desktop notification over D-Bus. The constructor only stores the connection. Each Notify
 * call checks that connection, builds one Notify method call from the summary and body, and sends
 * it without waiting for the reply.
 */
#include "app/DbusDesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

#include "app/QtText.h"

DbusDesktopNotifier::DbusDesktopNotifier(QDBusConnection bus) : bus_(std::move(bus)) {}

void DbusDesktopNotifier::Notify(const std::string& summary, const std::string& body) {
    if (!bus_.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                       "/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "Notify");
    // The arguments follow the notification service's Notify signature: replaces-id 0 asks for a
    // new notification, an empty icon, no actions or hints, and -1 leaves the expiry to the
    // server.
    call << QString("Kestrava") << 0u << QString() << ToQt(summary) << ToQt(body)
         << QStringList() << QVariantMap() << -1;
    // The pending reply is discarded, so a missing service or an error goes unreported.
    bus_.asyncCall(call);
}
