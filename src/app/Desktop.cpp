/*
 * Opens targets through Qt's desktop services and shows files through the session file manager's
 * D-Bus service. When that service is absent or does not reply, it falls back to the base class,
 * which opens the file's folder.
 */
#include "app/Desktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QUrl>

#include "app/QtText.h"

void QtDesktop::Open(const std::string& target) {
    const QString text = ToQt(target);
    // Example: "/home/u/out.mp4" becomes a file URL, while a mailto: or web address is parsed as
    // given.
    const QUrl url = text.startsWith('/') ? QUrl::fromLocalFile(text) : QUrl(text);
    QDesktopServices::openUrl(url);
}

void QtDesktop::ShowFile(const std::string& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = "org.freedesktop.FileManager1";
    if (bus.isConnected() && bus.interface() != nullptr && bus.interface()->isServiceRegistered(service).value()) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(service, "/org/freedesktop/FileManager1", service, "ShowItems");
        call << QStringList{QUrl::fromLocalFile(ToQt(path)).toString()} << QString();
        // Blocks for up to 3000 ms. An error or a timeout falls through to the base, which for
        // "/a/b/c.mp4" opens "/a/b/".
        if (bus.call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage) return;
    }
    IDesktop::ShowFile(path);
}
