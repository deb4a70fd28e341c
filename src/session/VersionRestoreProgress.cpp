/*
 * Checks a daemon message and copies its fields into a struct, or returns nothing. Checks run
 * before any copying, so a caller never gets a half-filled result.
 */
#include "session/VersionRestoreProgress.h"

#include "daemonlink/DaemonMessage.h"
#include "session/DaemonMessageFields.h"

std::optional<VersionRestoreProgress> VersionRestoreProgress::read(const DaemonMessage &message)
{
    const QString name = QStringLiteral("versionRestore");
    // "data" and "State" need only be present; their values are not looked at here.
    for (const char *key : {"data", "State", "UserName", "operation"}) {
        if (!message.contains(QLatin1String(key))) {
            DaemonMessageFields::trace(name, QLatin1String(key), "is missing", true);
            return std::nullopt;
        }
    }
    for (const char *key : {"UserName", "operation"}) {
        if (!DaemonMessageFields::isText(message.value(QLatin1String(key)))) {
            DaemonMessageFields::trace(name, QLatin1String(key), "is not a text", true);
            return std::nullopt;
        }
    }
    VersionRestoreProgress progress;
    progress.userName = message.value(QStringLiteral("UserName")).toString();
    progress.op = message.value(QStringLiteral("operation")).toString();
    progress.destination = message.value(QStringLiteral("destination"));
    // The order matters: with both keys present "profile" wins, and with neither the details stay
    // an invalid QVariant, which is not refused.
    for (const char *key : {"profile", "newOperation"}) {
        if (message.contains(QLatin1String(key))) {
            progress.details = message.value(QLatin1String(key));
            break;
        }
    }
    return progress;
}
