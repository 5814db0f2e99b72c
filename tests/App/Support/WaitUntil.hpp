#pragma once
// Waits that keep the test's event loop turning, so timers, queued calls, child processes and window-system events
// are handled while the test waits.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace ostrel::test {

// Runs the event loop until `done` holds or `limitMs` pass; returns whether it holds.
template <typename Predicate>
bool waitUntil(Predicate done, int limitMs = 10000) {
    const QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// Runs the event loop for `ms`, for whatever the events handled so far may still set off.
inline void spinEventLoop(int ms) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

}  // namespace ostrel::test
