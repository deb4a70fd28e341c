/*
 * Turns the loosely typed data of a countdown message into a plain struct, tracing a bad count
 * instead of refusing the message.
 */
#include "session/TimerDetails.h"

#include "daemonlink/DaemonMessage.h"
#include "session/DaemonMessageFields.h"

#include <QVariantMap>

TimerDetails TimerDetails::read(const QVariant &details)
{
    const QVariantMap map = details.toMap();
    TimerDetails read;
    read.present = details.isValid() && !map.isEmpty();
    if (!read.present)
        return read;
    const QString message = QStringLiteral("updateTimerDetails");
    const QString key = QStringLiteral("timerCount");
    if (!map.contains(key))
        DaemonMessageFields::trace(message, key, "is missing");
    else if (const auto count = DaemonMessage::integerField(map, key))
        read.timerCount = *count;
    else
        DaemonMessageFields::trace(message, key, "is not a count");
    // Decided after the count is read, because a missing or malformed count has stayed 0 and so is
    // in seconds too.
    read.inSeconds = read.timerCount == 0 || map.contains(QStringLiteral("inSeconds"));
    return read;
}
