#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Class operations over the extended attributes of one path. traverseLink:
// follow a symbolic link, else act on the link itself.
class OVXattrWrapper {
public:
    OVXattrWrapper() = delete;

    static QStringList allKeysAtPath(const QString &path, bool traverseLink);
    static std::optional<QByteArray> dataForKey(const QString &key, const QString &path, bool traverseLink);
    // 0 or the failing call's errno; failures are traced.
    static int setData(const QByteArray &data, const QString &key, const QString &path, bool traverseLink);
    static QMap<QString, QByteArray> allXattributes(const QString &path, bool traverseLink);
    // Sets every pair; answers the names that could not be set (names of
    // another namespace are never written).
    static QStringList setAllXattributes(const QMap<QString, QByteArray> &attributes, const QString &path,
                                         bool traverseLink, bool *unsupported = nullptr);
    static int removeXAttribute(const QString &key, const QString &path, bool traverseLink);
};
