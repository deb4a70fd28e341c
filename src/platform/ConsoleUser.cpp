/*
 * Determines which account is active at the local seat and translates between account names,
 * numeric ids and home folders. A set override wins; otherwise the seat file is read, and the
 * process's effective user is the fallback. The override and the seat folder are process-wide
 * state behind one mutex, while account lookups use buffers of their own.
 */
#include "platform/ConsoleUser.h"

#include <QFile>
#include <QMutex>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace platform {

namespace {

// Guards the two variables below. It is not recursive, so no function may call uid() or name()
// while holding it.
QMutex stateLock;
// Unset means ask the seat; an empty name means nobody is at the console.
std::optional<QString> overrideName;
QString seatFolder = QStringLiteral("/run/systemd/seats");

std::optional<uid_t> activeSeatUid(const QString &folder)
{
    QFile seat(folder + QStringLiteral("/seat0"));
    if (!seat.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : seat.readAll().split('\n')) {
        if (!line.startsWith("ACTIVE_UID="))
            continue;
        bool ok = false;
        // 11 is the length of "ACTIVE_UID=", so "ACTIVE_UID=1000" gives 1000. A value that is no
        // number is passed over.
        const uint uid = line.mid(11).trimmed().toUInt(&ok);
        if (ok)
            return uid_t(uid);
    }
    return std::nullopt;
}

// getpwuid_r/getpwnam_r with a buffer of their own: safe from any thread.
template <typename Lookup>
std::optional<passwd> lookUp(Lookup lookup, std::vector<char> &buffer)
{
    passwd entry{};
    passwd *found = nullptr;
    // The strings of the returned entry point into this buffer, so the caller must keep it alive
    // until they are copied.
    buffer.assign(16384, '\0');
    // A missing account is reported as success with a null `found`, hence both tests.
    if (lookup(&entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return entry;
}

} // namespace

std::optional<uid_t> ConsoleUser::uid()
{
    QString folder;
    {
        QMutexLocker locker(&stateLock);
        if (overrideName) {
            if (overrideName->isEmpty())
                return std::nullopt;
            // An override naming an unknown account gives no id; it doesn't fall back to the seat.
            return uidForName(*overrideName);
        }
        // Copied so that the file is read after the lock is released.
        folder = seatFolder;
    }
    if (std::optional<uid_t> active = activeSeatUid(folder))
        return active;
    return ::geteuid();
}

QString ConsoleUser::name()
{
    {
        QMutexLocker locker(&stateLock);
        // The name is returned without looking up the account, so it can be set while uid() has no
        // value.
        if (overrideName)
            return overrideName->isEmpty() ? QString() : *overrideName;
    }
    // Reached only after the lock is released, because uid() takes it again.
    const std::optional<uid_t> id = uid();
    return id ? nameForUid(*id) : QString();
}

QString ConsoleUser::nameForUid(uid_t id)
{
    std::vector<char> buffer;
    const auto entry = lookUp([id](passwd *e, char *b, size_t n, passwd **r) { return ::getpwuid_r(id, e, b, n, r); },
                              buffer);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

std::optional<uid_t> ConsoleUser::uidForName(const QString &userName)
{
    if (userName.isEmpty())
        return std::nullopt;
    const QByteArray name = userName.toLocal8Bit();
    std::vector<char> buffer;
    const auto entry = lookUp(
        [&name](passwd *e, char *b, size_t n, passwd **r) { return ::getpwnam_r(name.constData(), e, b, n, r); },
        buffer);
    return entry ? std::optional<uid_t>(entry->pw_uid) : std::nullopt;
}

QString ConsoleUser::homeFolder(const QString &userName)
{
    if (userName.isEmpty())
        return QString();
    const QByteArray name = userName.toLocal8Bit();
    std::vector<char> buffer;
    const auto entry = lookUp(
        [&name](passwd *e, char *b, size_t n, passwd **r) { return ::getpwnam_r(name.constData(), e, b, n, r); },
        buffer);
    return entry && entry->pw_dir ? QString::fromLocal8Bit(entry->pw_dir) : QString();
}

void ConsoleUser::setOverride(const QString &userName)
{
    QMutexLocker locker(&stateLock);
    // A null name counts as empty, so it also means nobody; only clearOverride brings the seat
    // back.
    overrideName = userName.isNull() ? QStringLiteral("") : userName;
}

void ConsoleUser::clearOverride()
{
    QMutexLocker locker(&stateLock);
    overrideName.reset();
}

void ConsoleUser::setSeatFolder(const QString &folder)
{
    QMutexLocker locker(&stateLock);
    seatFolder = folder.isEmpty() ? QStringLiteral("/run/systemd/seats") : folder;
}

} // namespace platform
