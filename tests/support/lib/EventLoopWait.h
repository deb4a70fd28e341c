#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

// Runs the calling thread's event loop until condition() holds; false when
// it still does not after timeoutMs.
template <typename Condition>
bool waitForCondition(Condition condition, int timeoutMs = 8000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
