// The sleep lock and the desktop notification over a real bus: a private session bus started
// by the test, with small logind and notification services of the test's own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ServeUntil.h"
#include "app/DbusDesktopNotifier.h"
#include "app/LogindSleepInhibitor.h"

extern char** environ;

namespace {

// `dbus-daemon --session` of this test's own, ended by its process id.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address", nullptr};
        if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The daemon prints its address once it listens.
        char c = 0;
        while (pid_ > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
        ::close(out[0]);
    }
    ~PrivateSessionBus() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    QString Address() const { return QString::fromStdString(address_); }

private:
    pid_t pid_ = -1;
    std::string address_;
};

// A service object on its own thread, so that a caller on the test's thread may wait for the
// answer: records each call and answers it with `answer`.
class RecordingService : public QDBusVirtualObject {
public:
    explicit RecordingService(std::function<QDBusMessage(const QDBusMessage&)> answer)
        : answer_(std::move(answer)) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(message);
        }
        connection.send(answer_(message));
        return true;
    }
    std::vector<QDBusMessage> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::function<QDBusMessage(const QDBusMessage&)> answer_;
    mutable std::mutex mutex_;
    std::vector<QDBusMessage> calls_;
};

class AppDesktopBus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start";
        client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.Address(), "kestrava-client"));
        server = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.Address(), "kestrava-service"));
        ASSERT_TRUE(client->isConnected());
        ASSERT_TRUE(server->isConnected());
        thread.start();
    }
    void TearDown() override {
        if (service) server->unregisterObject(path);
        thread.quit();
        thread.wait();
        delete service;
        client.reset();
        server.reset();
        QDBusConnection::disconnectFromBus("kestrava-client");
        QDBusConnection::disconnectFromBus("kestrava-service");
    }
    void Serve(const QString& name, const QString& objectPath,
               std::function<QDBusMessage(const QDBusMessage&)> answer) {
        service = new RecordingService(std::move(answer));
        service->moveToThread(&thread);
        path = objectPath;
        ASSERT_TRUE(server->registerVirtualObject(path, service));
        ASSERT_TRUE(server->registerService(name));
    }
    static bool WaitForAnswer(const LogindSleepInhibitor& inhibitor, int timeoutMs = 5000) {
        return ServeUntil([&] { return !inhibitor.Asking(); }, timeoutMs);
    }
    bool WaitForCall(int timeoutMs = 5000) {
        return ServeUntil([&] { return !service->Calls().empty(); }, timeoutMs);
    }

    PrivateSessionBus bus;
    std::unique_ptr<QDBusConnection> client, server;
    QThread thread;
    RecordingService* service = nullptr;
    QString path;
};

TEST_F(AppDesktopBus, TheWordWhenDoneReachesTheNotificationService) {
    Serve("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
          [](const QDBusMessage& call) { return call.createReply(QVariant::fromValue(7u)); });
    DbusDesktopNotifier notifier(*client);
    notifier.Notify("Kestrava", "3 files converted, 1 failed");
    ASSERT_TRUE(WaitForCall());
    const QDBusMessage call = service->Calls().front();
    EXPECT_EQ(call.interface(), "org.freedesktop.Notifications");
    EXPECT_EQ(call.member(), "Notify");
    EXPECT_EQ(call.signature(), "susssasa{sv}i");
    const QList<QVariant> args = call.arguments();
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[0].toString(), "Kestrava");
    EXPECT_EQ(args[1].toUInt(), 0u);
    EXPECT_EQ(args[3].toString(), "Kestrava");
    EXPECT_EQ(args[4].toString(), "3 files converted, 1 failed");
    EXPECT_EQ(args[7].toInt(), -1);
}

TEST_F(AppDesktopBus, TheSleepLockIsLogindsDescriptorHeldUntilReleased) {
    int lockPipe[2] = {-1, -1};
    ASSERT_EQ(::pipe2(lockPipe, O_CLOEXEC), 0);
    Serve("org.freedesktop.login1", "/org/freedesktop/login1", [&](const QDBusMessage& call) {
        // logind keeps its end and hands out the other; the lock ends when every copy is closed.
        const QDBusMessage reply = call.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(lockPipe[1])));
        ::close(lockPipe[1]);
        return reply;
    });
    auto writersGone = [&](int waitMs) {
        pollfd watch{lockPipe[0], POLLIN, 0};
        return ::poll(&watch, 1, waitMs) == 1 && (watch.revents & POLLHUP) != 0;
    };
    {
        LogindSleepInhibitor inhibitor(*client);
        ASSERT_TRUE(inhibitor.Hold());
        ASSERT_TRUE(WaitForAnswer(inhibitor));
        EXPECT_TRUE(inhibitor.Held());
        ASSERT_EQ(service->Calls().size(), 1u);
        const QDBusMessage call = service->Calls().front();
        EXPECT_EQ(call.interface(), "org.freedesktop.login1.Manager");
        EXPECT_EQ(call.member(), "Inhibit");
        QStringList args;
        for (const QVariant& arg : call.arguments()) args << arg.toString();
        EXPECT_EQ(args, (QStringList{"sleep:idle", "Kestrava", "Converting files", "block"}));
        EXPECT_FALSE(writersGone(200));  // held
        inhibitor.Release();
        EXPECT_FALSE(inhibitor.Held());
        EXPECT_TRUE(writersGone(3000));
    }
    ::close(lockPipe[0]);
}

TEST_F(AppDesktopBus, WithoutLogindOrABusTheBatchGoesOnAndSaysSoOnce) {
    struct Case {
        const char* what;
        QDBusConnection connection;
        bool asked;  // the question goes out, and the bus's error comes back later
    };
    const Case cases[] = {{"no logind on the bus", *client, true},
                          {"no bus", QDBusConnection("kestrava-no-such-connection"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogindSleepInhibitor inhibitor(c.connection);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(inhibitor.Hold(), c.asked);
        EXPECT_TRUE(WaitForAnswer(inhibitor));
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(inhibitor.Held());
        EXPECT_EQ(said.rfind("kestrava: ", 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        inhibitor.Release();  // nothing to let go
        // No notification service either: nothing happens, and nothing waits.
        DbusDesktopNotifier(c.connection).Notify("Kestrava", "1 file converted");
    }
}

// logind answering slowly (here after 2 s) never holds the window: the question goes out without
// waiting, the window's timers keep firing while the answer is on its way, and the lock is held
// from the moment it arrives. The longest pause between two timer ticks is the window's stall.
TEST_F(AppDesktopBus, ASlowLogindNeverHoldsTheWindow) {
    int lockPipe[2] = {-1, -1};
    ASSERT_EQ(::pipe2(lockPipe, O_CLOEXEC), 0);
    Serve("org.freedesktop.login1", "/org/freedesktop/login1", [&](const QDBusMessage& call) {
        QThread::msleep(2000);
        const QDBusMessage reply = call.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(lockPipe[1])));
        ::close(lockPipe[1]);
        return reply;
    });
    QElapsedTimer clock;
    clock.start();
    int ticks = 0;
    qint64 lastTick = 0, longestPause = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        longestPause = std::max(longestPause, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });
    timer.start();
    lastTick = clock.elapsed();

    LogindSleepInhibitor inhibitor(*client);
    ASSERT_TRUE(inhibitor.Hold());
    const qint64 holdTook = clock.elapsed() - lastTick;
    longestPause = std::max(longestPause, holdTook);
    EXPECT_FALSE(inhibitor.Held());
    ASSERT_TRUE(WaitForAnswer(inhibitor));
    const int ticksWhileAsking = ticks;
    EXPECT_TRUE(inhibitor.Held());
    timer.stop();
    // 2 s of waiting at a 10 ms interval: a window that kept working saw many ticks.
    EXPECT_GE(ticksWhileAsking, 20);
    std::printf("sleep lock asked of a logind answering after 2 s: Hold took %lld ms, the answer %lld ms, "
                "%d timer ticks meanwhile, longest pause between ticks %lld ms\n",
                static_cast<long long>(holdTook), static_cast<long long>(clock.elapsed()), ticksWhileAsking,
                static_cast<long long>(longestPause));
    inhibitor.Release();
    ::close(lockPipe[0]);
}

// A batch that ends before logind answers leaves no lock behind: the answer that comes later is
// dropped, and with it the descriptor it carries.
TEST_F(AppDesktopBus, AnAnswerAfterTheBatchEndedIsLetGo) {
    int lockPipe[2] = {-1, -1};
    ASSERT_EQ(::pipe2(lockPipe, O_CLOEXEC), 0);
    Serve("org.freedesktop.login1", "/org/freedesktop/login1", [&](const QDBusMessage& call) {
        QThread::msleep(500);
        const QDBusMessage reply = call.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(lockPipe[1])));
        ::close(lockPipe[1]);
        return reply;
    });
    LogindSleepInhibitor inhibitor(*client);
    ASSERT_TRUE(inhibitor.Hold());
    EXPECT_TRUE(inhibitor.Asking());
    inhibitor.Release();
    EXPECT_FALSE(inhibitor.Asking());
    ASSERT_TRUE(WaitForCall());
    // Well past the answer: every copy of logind's end is closed, none is held here.
    pollfd watch{lockPipe[0], POLLIN, 0};
    const bool writersGone =
        ServeUntil([&] { return ::poll(&watch, 1, 0) == 1 && (watch.revents & POLLHUP) != 0; }, 5000);
    EXPECT_TRUE(writersGone);
    EXPECT_FALSE(inhibitor.Held());
    ::close(lockPipe[0]);
}

}  // namespace
