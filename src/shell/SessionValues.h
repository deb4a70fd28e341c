#pragma once

#include <QString>
#include <QVariant>

// Small readers shared by the main controller's sign-in and session steps.
namespace SessionValues {

// The path of a configuration key, its format filled with the user name
// when one is given, tilde expanded.
QString keyPath(const QString &key, const QString &userName = QString());

// A flag of the sign-in reply: a boolean, a number, or a text starting with
// "Y", "y", "T", "t" or a non-zero digit, as the service writes them.
bool isTrue(const QVariant &value);

} // namespace SessionValues
