#pragma once

// A test waiting on the window serves its events: what is pending is handled, and between events
// the thread sleeps in the event dispatcher, woken by the next event or by a tick at most
// tickMs later. A loop of bare processEvents calls returns at once when nothing is pending and
// so spins a processor, which the encoders the test waits for then lack.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

// Serves events until done() holds (true) or timeoutMs have passed (false).
inline bool ServeUntil(const std::function<bool()>& done, int timeoutMs, int tickMs = 5) {
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(tickMs);
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}
