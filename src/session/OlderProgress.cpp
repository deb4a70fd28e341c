/*
 * Checks an older Progress message key by key and copies its values into an OlderProgress, or
 * gives nothing at the first key that fails. Presence is tested before types, so a missing key is
 * reported ahead of one with the wrong type.
 */
#include "session/OlderProgress.h"

#include "daemonlink/DaemonMessage.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "session/DaemonText.h"

std::optional<OlderProgress> OlderProgress::read(const DaemonMessage &message)
{
    // Gives back nullopt itself, so a check can trace and leave in one return statement.
    const auto refuse = [](const QString &key, const char *why) {
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
            QStringLiteral("Refusing daemon message Progress: \"%1\" %2").arg(key, QLatin1String(why)), true);
        return std::nullopt;
    };
    const auto isText = [](const QVariant &value) { return value.typeId() == QMetaType::QString; };
    OlderProgress progress;
    for (const char *key : {"data", "State", "UserName", "operation"}) {
        if (!message.contains(QLatin1String(key)))
            return refuse(QLatin1String(key), "is missing");
    }
    // "data" is left out on purpose of the loop: it may hold any type.
    for (const char *key : {"State", "UserName", "operation"}) {
        if (!isText(message.value(QLatin1String(key))))
            return refuse(QLatin1String(key), "is not a text");
    }
    progress.data = DaemonText::capped(message.value(QStringLiteral("data")));
    progress.state = DaemonText::capped(message.value(QStringLiteral("State")));
    progress.userName = message.value(QStringLiteral("UserName")).toString();
    progress.op = DaemonText::elided(message.value(QStringLiteral("operation")).toString(), DaemonText::kMaxLength);
    // The first key present decides. If destination is there but is not a text, the message is
    // refused even when profile would do. With none of them, marker stays null.
    for (const char *key : {"destination", "profile", "newOperation"}) {
        if (!message.contains(QLatin1String(key)))
            continue;
        const QVariant marker = message.value(QLatin1String(key));
        if (!isText(marker))
            return refuse(QLatin1String(key), "is not a text");
        progress.marker = DaemonText::elided(marker.toString(), DaemonText::kMaxLength);
        break;
    }
    return progress;
}
