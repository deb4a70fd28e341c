#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

#include <memory>

// How many times slower than the plain build the programs under test run
// (ORVANE_TEST_WAIT_FACTOR, set for the sanitized build); every wait for an
// event is stretched by it.
inline int eventWaitFactor()
{
    bool ok = false;
    const int factor = qEnvironmentVariableIntValue("ORVANE_TEST_WAIT_FACTOR", &ok);
    return ok && factor > 1 ? factor : 1;
}

// How long a test waits for an event before taking it as never coming. Far
// beyond what any awaited event takes, even under load: it only bounds a
// failing test.
inline const int kEventWaitMs = 15000 * eventWaitFactor();

// Runs the calling thread's event loop until condition() holds; false when
// it still does not after timeoutMs. Between looks the thread sleeps in the
// event loop, and a short tick wakes it so that a condition set by another
// thread is seen within a few milliseconds. A thread without an event loop
// (a plain std::thread) just sleeps between looks.
template <typename Condition>
bool waitForCondition(Condition condition, int timeoutMs = kEventWaitMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    const bool hasEventLoop = QAbstractEventDispatcher::instance() != nullptr;
    std::unique_ptr<QTimer> tick;
    if (hasEventLoop) {
        tick = std::make_unique<QTimer>();
        tick->start(5);
    }
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        if (hasEventLoop)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        else
            QThread::msleep(5);
    }
    return true;
}
