/*
 * Wraps the Linux xattr calls, translating between the names callers use and the stored ones,
 * which carry the "user." prefix. Listing strips that prefix again, so a listed name can be handed
 * straight back to reading, setting or removing. Changing calls go through storedName() and refuse
 * other namespaces, while reading lets such names through as they are. Each call picks the
 * link-following or the "l" variant by the follow flag, and no state is kept between calls.
 */
#include "platform/ExtendedAttributes.h"

#include <QFile>

#include <cerrno>
#include <sys/xattr.h>

namespace platform {

namespace {

const QByteArray kUser = QByteArrayLiteral("user.");

bool otherNamespace(const QString &name)
{
    for (const char *prefix : {"system.", "security.", "trusted."})
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

} // namespace

std::optional<QByteArray> ExtendedAttributes::storedName(const QString &name)
{
    // A NUL is refused because the system calls take C strings: the name would end there and a
    // different attribute would be touched.
    if (name.isEmpty() || otherNamespace(name) || name.contains(QChar(0)))
        return std::nullopt;
    const QByteArray utf8 = name.toUtf8();
    // An already prefixed name is kept, so "a" and "user.a" both give "user.a" and never
    // "user.user.a".
    return utf8.startsWith(kUser) ? utf8 : kUser + utf8;
}

QString ExtendedAttributes::shownName(const QByteArray &stored)
{
    return QString::fromUtf8(stored.startsWith(kUser) ? stored.mid(kUser.size()) : stored);
}

QStringList ExtendedAttributes::names(const QString &path, bool follow)
{
    const QByteArray file = QFile::encodeName(path);
    const auto list = [&](char *buffer, size_t size) {
        return follow ? ::listxattr(file.constData(), buffer, size) : ::llistxattr(file.constData(), buffer, size);
    };
    // A call with size 0 stores nothing and returns the bytes needed, which sizes the buffer for
    // the second call.
    const ssize_t size = list(nullptr, 0);
    if (size < 1)
        return {};
    QByteArray buffer(size, Qt::Uninitialized);
    const ssize_t read = list(buffer.data(), size_t(buffer.size()));
    if (read < 1)
        return {};
    // The list may have shrunk between the two calls; if it grew, the second call failed and the
    // result is empty.
    buffer.truncate(read);
    QStringList out;
    // The kernel ends each name with a NUL, so the split leaves an empty last piece, skipped
    // below.
    for (const QByteArray &stored : buffer.split('\0')) {
        if (stored.isEmpty())
            continue;
        const QString name = shownName(stored);
        // Names that are not UTF-8 are left out.
        if (name.toUtf8() != (stored.startsWith(kUser) ? stored.mid(kUser.size()) : stored))
            continue;
        out << name;
    }
    return out;
}

std::optional<QByteArray> ExtendedAttributes::value(const QString &name, const QString &path, bool follow)
{
    const QByteArray file = QFile::encodeName(path);
    const QByteArray stored = name.startsWith(QLatin1String("user.")) || otherNamespace(name)
                                  ? name.toUtf8()
                                  : kUser + name.toUtf8();
    const auto get = [&](void *buffer, size_t size) {
        return follow ? ::getxattr(file.constData(), stored.constData(), buffer, size)
                      : ::lgetxattr(file.constData(), stored.constData(), buffer, size);
    };
    const ssize_t size = get(nullptr, 0);
    if (size < 0)
        return std::nullopt;
    QByteArray buffer(size, Qt::Uninitialized);
    // An attribute that exists with no content gives an empty array, distinct from nullopt.
    // Another call with size 0 would merely ask for the size again.
    if (size == 0)
        return buffer;
    const ssize_t read = get(buffer.data(), size_t(buffer.size()));
    if (read < 0)
        return std::nullopt;
    buffer.truncate(read);
    return buffer;
}

int ExtendedAttributes::set(const QString &name, const QByteArray &value, const QString &path, bool follow)
{
    const std::optional<QByteArray> stored = storedName(name);
    if (!stored)
        return EPERM;
    if (value.size() > kMaxValueSize)
        return E2BIG;
    const QByteArray file = QFile::encodeName(path);
    // Flag 0 creates the attribute or replaces an existing one.
    const int result = follow ? ::setxattr(file.constData(), stored->constData(), value.constData(), size_t(value.size()), 0)
                              : ::lsetxattr(file.constData(), stored->constData(), value.constData(), size_t(value.size()), 0);
    return result == 0 ? 0 : errno;
}

int ExtendedAttributes::remove(const QString &name, const QString &path, bool follow)
{
    const std::optional<QByteArray> stored = storedName(name);
    if (!stored)
        return EPERM;
    const QByteArray file = QFile::encodeName(path);
    const int result = follow ? ::removexattr(file.constData(), stored->constData())
                              : ::lremovexattr(file.constData(), stored->constData());
    return result == 0 ? 0 : errno;
}

bool ExtendedAttributes::supported(const QString &path)
{
    const QString probe = QStringLiteral("orvane.probe");
    // The test is a real write to the path, removed again on success. Any failure gives false,
    // including a missing path or one this user may not write.
    const int result = set(probe, QByteArrayLiteral("1"), path, true);
    if (result != 0)
        return false;
    remove(probe, path, true);
    return true;
}

} // namespace platform
