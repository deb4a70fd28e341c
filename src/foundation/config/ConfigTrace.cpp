/*
 * Hands each trace line to one process-wide sink, or to standard error while none is set.
 */
#include "foundation/config/ConfigTrace.h"

#include "foundation/core/SinkSlot.h"

#include <QTextStream>

namespace ConfigTrace {
namespace {

// Built on first use, so a line traced during static initialisation already finds it.
SinkSlot<void(const QString &)> &slot()
{
    static SinkSlot<void(const QString &)> sinks;
    return sinks;
}

} // namespace

void line(const QString &text)
{
    if (const Sink sink = slot().get())
        sink(text);
    else
        QTextStream(stderr) << text << '\n';
}

Sink setSink(Sink sink)
{
    return slot().exchange(std::move(sink));
}

} // namespace ConfigTrace
