/*
 * Strips credential fields from replies by key name and turns what is left into a trace line. Both
 * withoutCredentials overloads recurse into nested maps, and both traceText overloads end in the
 * same text.
 */
#include "account/CredentialFields.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace CredentialFields {

bool isCredentialKey(const QString &key)
{
    static const char *const kParts[] = {"password", "passwd", "pwd", "pvtkey", "privatekey", "token", "secret", "otp", "auth"};
    const QString lower = key.toLower();
    for (const char *part : kParts) {
        // Matches part of a name in any case, so "userToken" and "PWD_OLD" both count.
        if (lower.contains(QLatin1String(part)))
            return true;
    }
    return false;
}

QVariantMap withoutCredentials(const QVariantMap &map)
{
    QVariantMap kept;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Drops the whole entry, including a nested map under such a key.
        if (isCredentialKey(it.key()))
            continue;
        if (it.value().typeId() == QMetaType::QVariantMap)
            kept.insert(it.key(), withoutCredentials(it.value().toMap()));
        else
            kept.insert(it.key(), it.value());
    }
    return kept;
}

QJsonObject withoutCredentials(const QJsonObject &object)
{
    QJsonObject kept;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (isCredentialKey(it.key()))
            continue;
        kept.insert(it.key(), it.value().isObject() ? QJsonValue(withoutCredentials(it.value().toObject()))
                                                    : it.value());
    }
    return kept;
}

QString traceText(const QVariantMap &map)
{
    // Only top-level names are listed: "nick_name" and "token" give "fields: nick_name", and
    // "token" alone gives "fields: none".
    QStringList names = withoutCredentials(map).keys();
    names.sort();
    return QStringLiteral("fields: %1").arg(names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", ")));
}

QString traceText(const QJsonObject &object)
{
    return traceText(object.toVariantMap());
}

} // namespace CredentialFields
