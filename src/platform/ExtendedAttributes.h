#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The file system's extended attributes of one path. Names are given in
// the stored form of the other system: a name without a namespace of this
// system ("com.apple.x") lives in the user namespace ("user.com.apple.x"),
// and the user namespace's names are read back without their prefix.
// follow: act on the target of a symbolic link, else on the link itself.
class ExtendedAttributes {
public:
    // The largest value a file system here keeps.
    static constexpr int kMaxValueSize = 64 * 1024;

    // The name under which an attribute is stored here; nothing for a name
    // of another namespace ("system.", "security.", "trusted.") or an empty one.
    static std::optional<QByteArray> storedName(const QString &name);
    // The name as the other system knows it.
    static QString shownName(const QByteArray &stored);

    // The names of the path; empty when it has none or cannot be read.
    static QStringList names(const QString &path, bool follow);
    static std::optional<QByteArray> value(const QString &name, const QString &path, bool follow);
    // 0 on success, else the errno of the call (ENOTSUP: no user
    // attributes on this file system; EPERM for a refused namespace).
    static int set(const QString &name, const QByteArray &value, const QString &path, bool follow);
    static int remove(const QString &name, const QString &path, bool follow);
    // Whether the file system of the path keeps user attributes.
    static bool supported(const QString &path);
};

} // namespace platform
