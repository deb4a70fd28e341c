#pragma once

#include <QJsonObject>
#include <QVariantMap>

// Replies and details are traced without the fields that carry a password,
// key or token, at any depth.
namespace CredentialFields {

bool isCredentialKey(const QString &key);
QVariantMap withoutCredentials(const QVariantMap &map);
QJsonObject withoutCredentials(const QJsonObject &object);
// What a trace line says of a reply: the names of its fields, those that
// carry a credential left out, and never a value. A reader of the trace sees
// which fields came without anything of the account's in it, and no opaque
// block of encoded text.
QString traceText(const QVariantMap &map);
QString traceText(const QJsonObject &object);

} // namespace CredentialFields
