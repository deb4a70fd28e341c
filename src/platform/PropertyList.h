#pragma once

#include "platform/FileModes.h"
#include "platform/PlistUid.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace platform {

enum class PlistFormat { Xml, Binary };

// Property lists bridged to QVariant: dictionaries become QVariantMap, arrays
// QVariantList, strings QString, integers qlonglong, reals double, booleans
// bool, dates QDateTime (UTC), data QByteArray and UIDs PlistUid.
// Every failure is a value: an invalid QVariant and an error text. Files
// come from anywhere (a Wi-Fi drive, another user), so reading is bounded:
// a file that nests too deeply, refers to itself, expands through shared
// objects or holds a string with a NUL is refused, never followed.
class PropertyList {
public:
    // Files larger than this are refused rather than parsed.
    static constexpr qint64 kMaxFileSize = 256 * 1024 * 1024;
    // Containers nested deeper than this are refused.
    static constexpr int kMaxDepth = 512;
    // Seconds between the Unix epoch and the property-list epoch (2001-01-01 UTC).
    static constexpr qint64 kEpochOffset = 978307200;

    static QVariant fromData(const QByteArray &data, QString *error = nullptr);
    static QByteArray toData(const QVariant &value, PlistFormat format = PlistFormat::Xml,
                             QString *error = nullptr);

    // Reads an XML or binary property list. Missing, empty, truncated or
    // foreign files give an invalid QVariant.
    static QVariant read(const QString &path, QString *error = nullptr);
    // The file's root when it is a dictionary; ok tells a missing or
    // malformed file apart from an empty dictionary.
    static QVariantMap readDictionary(const QString &path, bool *ok = nullptr);
    static QVariantList readArray(const QString &path, bool *ok = nullptr);

    // Writes the whole file atomically with the mode of its access kind; a
    // failed write leaves the previous file untouched.
    static bool write(const QString &path, const QVariant &value,
                      PlistFormat format = PlistFormat::Xml,
                      FileAccess access = FileAccess::Shared, QString *error = nullptr);
};

} // namespace platform
