/*
 * Turns single entries of a message map into plain values, with a default and a trace line in
 * place of anything unusable. text and flag look the key up, check its type and report through
 * trace; an absent optional text is the one silent case. Neither tells its caller of a failure, so
 * an empty text can also be one that was sent empty.
 */
#include "session/DaemonMessageFields.h"

#include "foundation/core/ReplyValues.h"
#include "foundation/log/HCBackupProgressLogger.h"

void DaemonMessageFields::trace(const QString &message, const QString &key, const char *why, bool refused)
{
    const QString line = refused ? QStringLiteral("Refusing daemon message %1: \"%2\" %3")
                                 : QStringLiteral("Daemon message %1: \"%2\" %3");
    // One arg call fills in all three values, so a "%2" inside message or key is printed as it
    // stands.
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
        line.arg(message, key, QLatin1String(why)), true);
}

bool DaemonMessageFields::isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

QString DaemonMessageFields::text(const QVariantMap &data, const QString &key, const QString &message, Need need)
{
    const auto found = data.constFind(key);
    if (found == data.constEnd()) {
        if (need == Need::Required)
            trace(message, key, "is missing");
        return QString();
    }
    // Nothing is converted: the number 5 gives an empty text and a trace line, not "5".
    if (!isText(*found)) {
        trace(message, key, "is not a text");
        return QString();
    }
    return found->toString();
}

bool DaemonMessageFields::flag(const QVariantMap &data, const QString &key, const QString &message)
{
    const auto found = data.constFind(key);
    if (found == data.constEnd()) {
        trace(message, key, "is missing");
        return false;
    }
    if (!ReplyValues::isFlag(*found)) {
        trace(message, key, "is not a flag");
        return false;
    }
    return ReplyValues::isTrue(*found);
}
