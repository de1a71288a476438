/*
 * Holds a logind inhibitor lock against sleep and idle. Hold sends an asynchronous Inhibit call,
 * and Answered turns the reply's descriptor into a private duplicate kept in lock_. Release drops
 * a pending call and closes the lock. A question counter and a separate receiver object make a
 * stale or released answer do nothing.
 */
#include "app/LogindSleepInhibitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Past this many milliseconds the call finishes with an error, which Answered reports.
constexpr int kAnswerTimeoutMs = 3000;

void SaySleepMayCome(const QString& why) {
    std::fprintf(stderr, "kestrava: the computer may sleep during the batch: %s\n", why.toLocal8Bit().constData());
}

}  // namespace

LogindSleepInhibitor::LogindSleepInhibitor(QDBusConnection bus)
    : bus_(std::move(bus)), answers_(std::make_unique<QObject>()) {}

LogindSleepInhibitor::~LogindSleepInhibitor() { Release(); }

bool LogindSleepInhibitor::Hold() {
    // Held or already asking: no second Inhibit is sent, so repeated Hold calls make at most one
    // lock.
    if (lock_ >= 0 || asking_) return true;
    if (!bus_.isConnected()) {
        std::fprintf(stderr, "kestrava: no system bus, the computer may sleep during the batch\n");
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit");
    call << QString("sleep:idle") << QString("Kestrava") << QString("Converting files") << QString("block");
    asking_ = std::make_unique<QDBusPendingCallWatcher>(bus_.asyncCall(call, kAnswerTimeoutMs));
    // Each question gets a new number, and its slot captures that number to tell its own answer
    // from an earlier one's.
    const int question = ++question_;
    // Queued on the answers_ receiver, so Answered runs after finished has returned, and resetting
    // the watcher there never deletes it inside its own signal.
    QObject::connect(
        asking_.get(), &QDBusPendingCallWatcher::finished, answers_.get(),
        [this, question] {
            // After Release, asking_ is null and the answer is ignored.
            if (asking_ && question == question_) Answered();
        },
        Qt::QueuedConnection);
    return true;
}

void LogindSleepInhibitor::Answered() {
    QDBusMessage answer = asking_->reply();
    // The watcher is freed as soon as its reply is read, so Asking() is false from here on.
    asking_.reset();
    const QList<QVariant> values = answer.arguments();
    // Only a reply whose first argument is a descriptor counts; anything else leaves lock_ at -1
    // after one message.
    if (answer.type() != QDBusMessage::ReplyMessage || values.isEmpty() ||
        !values.first().canConvert<QDBusUnixFileDescriptor>()) {
        SaySleepMayCome(answer.type() == QDBusMessage::ErrorMessage ? answer.errorMessage()
                                                                    : QString("no lock came back"));
        return;
    }
    // The answer's descriptor closes with the answer; the lock keeps a copy of its own.
    const auto descriptor = values.first().value<QDBusUnixFileDescriptor>();
    // F_DUPFD_CLOEXEC gives the lowest free descriptor from 0 up, closed on exec, so processes
    // started later do not inherit the lock.
    lock_ = descriptor.isValid() ? ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
    if (lock_ < 0) SaySleepMayCome("no lock came back");
}

void LogindSleepInhibitor::Release() {
    // An answer still to come is dropped with its watcher, and its descriptor with the answer.
    asking_.reset();
    // Nothing held: there is no descriptor to close.
    if (lock_ < 0) return;
    ::close(lock_);
    // Reset, so Held() turns false and a second Release or the destructor never closes it again.
    lock_ = -1;
}
