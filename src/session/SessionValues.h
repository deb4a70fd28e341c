#pragma once

#include "platform/FileModes.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

// Small readers shared by the main controller's sign-in and session steps.
namespace SessionValues {

// The path of a configuration key, its format filled with the user name
// when one is given, tilde expanded.
QString keyPath(const QString &key, const QString &userName = QString());

// A flag of the sign-in reply: a boolean, a number, or a text starting with
// "Y", "y", "T", "t" or a non-zero digit, as the service writes them.
bool isTrue(const QVariant &value);

// The path of an application file for the signed-in account.
QString applicationFile(int number);

// A line of the application-interface trace.
void trace(const QString &text);

// Writes a property list whole; a failure is traced, not reported.
void writeDictionary(const QString &path, const QVariantMap &content,
                     platform::FileAccess access = platform::FileAccess::Shared);

// Posts to the other programs of the session; a failure is traced.
void postNotification(const QString &name, const QVariantMap &userInfo = {});

// Writes the dictionary only when the file is missing.
void createWhenMissing(const QString &path, const QVariantMap &content);

} // namespace SessionValues
