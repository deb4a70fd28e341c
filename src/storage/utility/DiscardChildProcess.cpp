/*
 * Cuts the child's signals off first, so that killing and reaping it triggers nothing in the
 * receiver.
 */
#include "storage/utility/DiscardChildProcess.h"

#include <QProcess>

void discardChildProcess(QProcess *process, QObject *receiver)
{
    if (!process)
        return;
    process->disconnect(receiver);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(1000);
    }
    process->deleteLater();
}
