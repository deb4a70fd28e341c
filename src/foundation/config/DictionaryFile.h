#pragma once

#include "platform/FileModes.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

// A property-list file about to be read and rewritten. A missing file starts
// empty; one that exists but cannot be read is Unreadable and must never be
// replaced by what this program alone would write: it may hold other
// accounts' entries, the daemon's or the monitor's.
class DictionaryFile {
public:
    enum class Status { Ok, Missing, Unreadable };
    template <typename Content>
    struct Read {
        Content content;
        Status status = Status::Missing;
        QString error;
        bool isWritable() const { return status != Status::Unreadable; }
        bool exists() const { return status != Status::Missing; }
    };

    // The path a configuration key names, filled with the account's name.
    static QString keyPath(const QString &key, const QString &userName);
    // The path of an application file of the signed-in account.
    static QString applicationFile(int number);

    static Read<QVariantMap> read(const QString &path);
    static Read<QVariantList> readArray(const QString &path);
    // Whole and atomic, the mode set before the rename; false with the
    // reason when it failed (the previous file then stays).
    static bool write(const QString &path, const QVariant &content, QString *error = nullptr,
                      platform::FileAccess access = platform::FileAccess::Shared);
};
