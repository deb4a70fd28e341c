#pragma once

#include <QString>
#include <QStringList>

// The transfer-utility argument lists of the device operations, with the
// proxy argument of the proxy settings file and the private key.
namespace DeviceArguments {

QStringList listing();
// Any other operation type, with the same proxy argument and key.
QStringList forOperationType(int type);
QStringList create(const QString &nickname);
// bareId: the chosen device's identifier (the builder wraps it).
QStringList link(const QString &nickname, const QString &bareId);
// The new nickname of this computer's device; wrappedId as stored.
QStringList nicknameUpdate(const QString &nickname, const QString &wrappedId);

} // namespace DeviceArguments
