#pragma once

#include <QString>
#include <QVariant>

// The application's user defaults (QSettings). Several are set again at
// every start; a value the defaults already hold is not written, so a start
// does not wait for the disk to store what is there.
namespace UserDefaults {

// Stores the value and synchronises, unless the defaults hold it already.
// True when the defaults were written.
bool store(const QString &key, const QVariant &value);

} // namespace UserDefaults
