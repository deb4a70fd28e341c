#include "storage/sqlcipher/StorageTrace.h"

#include "foundation/log/HCBackupProgressLogger.h"

#include <QMutex>

namespace StorageTrace {
namespace {

QMutex &sinkLock()
{
    static QMutex lock;
    return lock;
}

Sink &currentSink()
{
    static Sink sink;
    return sink;
}

} // namespace

void appInterface(const QString &text, bool flush)
{
    Sink sink;
    {
        QMutexLocker locker(&sinkLock());
        sink = currentSink();
    }
    if (sink) {
        sink(text, flush);
        return;
    }
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, flush);
}

Sink setSink(Sink sink)
{
    QMutexLocker locker(&sinkLock());
    Sink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

} // namespace StorageTrace
