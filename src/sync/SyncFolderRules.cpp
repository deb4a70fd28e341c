/*
 * Works out where a user's Cloud Drive folder goes and which places may take it, by comparing path
 * text. Paths go through clean() before they are compared, and isInside() and parentOf() carry
 * most of the other rules. Apart from realPath(), the methods take paths as written, so two routes
 * to one folder through a link count as different folders.
 */
#include "sync/SyncFolderRules.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString clean(const QString &path)
{
    // Cleaning drops doubled and trailing slashes, so "/a//b/" and "/a/b" compare equal.
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}

QString underscored(const QString &base, const QString &user)
{
    return QStringLiteral("%1_%2").arg(base, user);
}

} // namespace

QString SyncFolderRules::folderName()
{
    return QStringLiteral("Doved-Ezura");
}

QString SyncFolderRules::syncContainerPath(const QString &home, const std::optional<QVariantMap> &map,
                                           const QString &location, const QString &userName,
                                           const std::function<bool(const QString &)> &exists)
{
    const QString user = userName.toLower();
    const bool hasLocation = !location.isEmpty();
    // A map that could not be read is not an empty one: mapEmpty is then false and the stricter
    // checks further down apply.
    const bool mapEmpty = map && map->isEmpty();
    QString base = clean((hasLocation ? location : home) + QLatin1Char('/') + folderName());
    // With an empty map and no location, a suffixed folder already on disk is preferred. Otherwise
    // the plain name is returned even if it exists.
    if (!hasLocation && mapEmpty && exists(underscored(base, user)))
        base = underscored(base, user);
    if (mapEmpty)
        return base;

    const QString entry = map ? clean(map->value(user).toString()) : QString();
    if (!entry.isEmpty()) {
        // Without a location the recorded folder wins. With one, it is kept only if it lies
        // directly in that location: "/data/Doved-Ezura" is kept for "/data/".
        if (!hasLocation)
            return entry;
        if (parentOf(entry) == clean(location))
            return entry;
    }
    bool listed = false;
    if (map) {
        for (const QVariant &value : *map)
            listed = listed || clean(value.toString()) == base;
    }
    // The condition is (listed or exists). For user "U1" a taken "/data/Doved-Ezura" becomes
    // "/data/Doved-Ezura_u1". With an unreadable map listed stays false, so the disk alone
    // decides.
    return listed || exists(base) ? underscored(base, user) : base;
}

QString SyncFolderRules::realPath(const QString &path)
{
    const QString p = clean(path);
    if (p.isEmpty())
        return p;
    // The nearest part that exists, resolved; what follows it appended.
    QString head = p;
    QString tail;
    // Climbs until a part exists. For "/a/b/c" where only "/a" exists and links to "/d", tail
    // grows to "c", then "b/c", and the result is "/d/b/c".
    while (!head.isEmpty()) {
        const QString real = QFileInfo(head).canonicalFilePath();
        if (!real.isEmpty())
            return tail.isEmpty() ? real : clean(real + QLatin1Char('/') + tail);
        const QString parent = parentOf(head);
        // The parent of "/" is "/" and a bare name has none, so both must end the loop.
        if (parent == head || parent.isEmpty())
            break;
        // Below the root the parent is itself the slash, so the name starts at 1; elsewhere the
        // separator is skipped as well.
        const QString name = head.mid(parent == QLatin1String("/") ? 1 : parent.size() + 1);
        tail = tail.isEmpty() ? name : name + QLatin1Char('/') + tail;
        head = parent;
    }
    return p;
}

bool SyncFolderRules::isInside(const QString &path, const QString &folder)
{
    const QString p = clean(path);
    const QString f = clean(folder);
    if (p.isEmpty() || f.isEmpty())
        return false;
    // The root needs its own case, as appending a slash to it would give "//", which no cleaned
    // path starts with.
    if (p == f || f == QLatin1String("/"))
        return true;
    // The added slash keeps "/a/bc" from counting as inside "/a/b".
    return p.startsWith(f + QLatin1Char('/'));
}

QString SyncFolderRules::parentOf(const QString &path)
{
    const QString p = clean(path);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : p.left(slash);
}

bool SyncFolderRules::shouldEnablePath(const QString &path, const QString &mountRoot, const QString &home,
                                       const QStringList &localVolumes)
{
    if (!isInside(path, mountRoot))
        return true;
    // Tested before the volumes, so the trash stays refused even when a listed volume contains it.
    if (isInside(path, home + QStringLiteral("/.Trash")))
        return false;
    for (const QString &volume : localVolumes) {
        if (isInside(path, volume))
            return true;
    }
    return false;
}

SyncFolderRules::Refusal SyncFolderRules::refusalFor(const QString &chosen, const QString &oldPath,
                                                     const QVariantMap &map)
{
    const QString c = clean(chosen);
    if (c == clean(oldPath) || c == parentOf(oldPath))
        return Refusal::ExistingFolder;
    for (const QVariant &value : map) {
        if (clean(value.toString()) == c)
            return Refusal::ExistingFolder;
    }
    // The folder itself was refused above, so this matches only places strictly below it.
    return isInside(c, oldPath) ? Refusal::InsideCurrent : Refusal::None;
}

QStringList SyncFolderRules::sidebarPrefixes(const QString &applicationName)
{
    return {applicationName + QStringLiteral("-Sync"), folderName()};
}

bool SyncFolderRules::namesSyncFolder(const QString &path, const QString &applicationName)
{
    return path.contains(applicationName + QStringLiteral("-Sync")) || path.contains(folderName());
}
