/*
 * Passes each trace line to the installed sink, or to the progress logger when none is set.
 */
#include "storage/sqlcipher/StorageTrace.h"

#include "foundation/core/SinkSlot.h"
#include "foundation/log/HCBackupProgressLogger.h"

namespace StorageTrace {
namespace {

SinkSlot<void(const QString &, bool)> &slot()
{
    static SinkSlot<void(const QString &, bool)> sinks;
    return sinks;
}

} // namespace

void appInterface(const QString &text, bool flush)
{
    // The sink is held in a local, so the one tested is also the one called.
    if (const Sink sink = slot().get()) {
        sink(text, flush);
        return;
    }
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, flush);
}

Sink setSink(Sink sink)
{
    return slot().exchange(std::move(sink));
}

} // namespace StorageTrace
