#pragma once

#include <QJsonObject>
#include <QVariantMap>

// Replies and details are traced without the fields that carry a password,
// key or token, at any depth.
namespace CredentialFields {

bool isCredentialKey(const QString &key);
QVariantMap withoutCredentials(const QVariantMap &map);
QJsonObject withoutCredentials(const QJsonObject &object);
// The dictionary as compact JSON, credentials removed and the text scrambled
// by the trace codec.
QString traceText(const QVariantMap &map);

} // namespace CredentialFields
