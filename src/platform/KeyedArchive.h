#pragma once

#include "platform/ArchivedObject.h"
#include "platform/FileModes.h"
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QSet>

namespace platform {

// The keyed-archive layout ($archiver, $version, $top, $objects with UID
// references and $class records) over property lists. Dictionaries, arrays,
// strings, numbers, data and dates map to their QVariant forms; our own
// classes to ArchivedObject. Decoding accepts only the standard classes and
// the custom classes the caller names, refuses cycles and bounds sizes.
class KeyedArchive {
public:
    static constexpr int kMaxObjects = 2'000'000;

    // A time archived as a calendar date (NSCalendarDate); it decodes as a
    // QDateTime, as a plain NSDate does.
    static QVariant calendarDate(const QDateTime &time);

    static QByteArray archive(const QVariant &root, const QString &topKey = QStringLiteral("root"),
                              PlistFormat format = PlistFormat::Binary, QString *error = nullptr);
    static bool archiveToFile(const QString &path, const QVariant &root,
                              const QString &topKey = QStringLiteral("root"),
                              FileAccess access = FileAccess::Shared, QString *error = nullptr);

    // The object under topKey of $top; an invalid QVariant with an error
    // text when the archive is malformed or uses a class outside the set.
    static QVariant unarchive(const QByteArray &data, const QSet<QString> &allowedClasses,
                              const QString &topKey = QStringLiteral("root"),
                              QString *error = nullptr);
    static QVariant unarchiveFile(const QString &path, const QSet<QString> &allowedClasses,
                                  const QString &topKey = QStringLiteral("root"),
                                  QString *error = nullptr);
};

} // namespace platform
