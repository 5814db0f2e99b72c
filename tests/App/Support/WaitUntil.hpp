#pragma once
// Waits that keep the test's event loop turning, so timers, queued calls, child processes and window-system events
// are handled while the test waits.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace ostrel::test {

// Runs the event loop until `done` holds or `limitMs` pass; returns whether it holds. The limit only bounds a wait
// that fails: what these tests wait for (an engine loaded with the real model, a process started under the
// sanitizers) can take many seconds on a busy machine, so the default is generous.
template <typename Predicate>
bool waitUntil(Predicate done, int limitMs = 60000) {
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
