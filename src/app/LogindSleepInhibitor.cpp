#include "app/LogindSleepInhibitor.h"

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr int kAnswerTimeoutMs = 3000;

}  // namespace

LogindSleepInhibitor::LogindSleepInhibitor(QDBusConnection bus) : bus_(std::move(bus)) {}

LogindSleepInhibitor::~LogindSleepInhibitor() { Release(); }

bool LogindSleepInhibitor::Hold() {
    if (lock_ >= 0) return true;
    if (!bus_.isConnected()) {
        std::fprintf(stderr, "kestrava: no system bus, the computer may sleep during the batch\n");
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit");
    call << QString("sleep:idle") << QString("Kestrava") << QString("Converting files") << QString("block");
    const QDBusMessage answer = bus_.call(call, QDBus::Block, kAnswerTimeoutMs);
    const QList<QVariant> values = answer.arguments();
    if (answer.type() != QDBusMessage::ReplyMessage || values.isEmpty() ||
        !values.first().canConvert<QDBusUnixFileDescriptor>()) {
        const QString why = answer.type() == QDBusMessage::ErrorMessage ? answer.errorMessage()
                                                                       : QString("no lock came back");
        std::fprintf(stderr, "kestrava: the computer may sleep during the batch: %s\n",
                     why.toLocal8Bit().constData());
        return false;
    }
    // The answer's descriptor closes with the answer; the lock keeps a copy of its own.
    const auto descriptor = values.first().value<QDBusUnixFileDescriptor>();
    lock_ = descriptor.isValid() ? ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
    if (lock_ < 0) {
        std::fprintf(stderr, "kestrava: the computer may sleep during the batch: no lock came back\n");
        return false;
    }
    return true;
}

void LogindSleepInhibitor::Release() {
    if (lock_ < 0) return;
    ::close(lock_);
    lock_ = -1;
}
