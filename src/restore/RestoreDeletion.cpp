/*
 * Sorts the items of a drive deletion into folders and grouped files, turns reported item names
 * into tree paths, and writes the deleted paths to disk in one of two forms. The plain text form
 * takes a list of paths and drops names that can't stand on one line. The property list form takes
 * the dictionary that addDeletedPath fills one path at a time. The functions keep no state between
 * calls.
 */
#include "restore/RestoreDeletion.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/ListLine.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCLogger.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"

#include <algorithm>


RestoreDeletion::DriveSets RestoreDeletion::driveSets(const QVariantList &sizeRows, bool dedup, const QString &device)
{
    DriveSets sets;
    QStringList files;
    for (const QVariant &row : sizeRows) {
        const QVariantMap entry = row.toMap();
        QString name = entry.value(QStringLiteral("FileName")).toString();
        if (name.isEmpty())
            continue;
        if (dedup && !name.startsWith(device))
            name = device + QLatin1Char('/') + name;
        if (entry.value(QStringLiteral("FileType")).toString() == QLatin1String("Folder"))
            sets.folders << name;
        else
            files << name;
    }
    // Sorting brings files of one folder closer, but a subfolder can still split them: "a/b",
    // "a/c/x", "a/d" gives groups for "a", "a/c" and "a" again.
    std::sort(files.begin(), files.end());
    sets.fileGroups = fileGroups(files);
    return sets;
}

QVariantList RestoreDeletion::fileGroups(const QStringList &files)
{
    QVariantList groups;
    QString groupParent;
    QVariantList names;
    const auto closeGroup = [&] {
        if (!names.isEmpty())
            groups << QVariantMap{{groupParent, names}};
        names.clear();
    };
    for (const QString &file : files) {
        const QString parent = parentPath(file);
        if (names.isEmpty() || parent != groupParent) {
            closeGroup();
            groupParent = parent;
        }
        names << lastComponent(file);
    }
    // A group is closed only when a different parent follows, so the last run is still open here;
    // with no files this adds nothing.
    closeGroup();
    return groups;
}

QString RestoreDeletion::treePathOfReported(const QString &reported, bool dedup)
{
    // With dedup, "/dev/Docs/a" becomes "dev/Docs/a" and then "Docs/a"; "/dev" alone becomes
    // empty. A trailing slash is kept.
    QString path = reported.mid(1);
    if (dedup) {
        const qsizetype slash = path.indexOf(QLatin1Char('/'));
        path = slash < 0 ? QString() : path.mid(slash + 1);
    }
    return path;
}

bool RestoreDeletion::writeDeletedPathsText(const QString &path, const QStringList &paths)
{
    // The daemon reads one path a line: a reported name that is not one line
    // would make it forget paths that were never deleted.
    QStringList refused;
    const QStringList lines = ListLine::fitting(paths, &refused);
    for (const QString &name : std::as_const(refused))
        HCLogger::logAppInterfaceTrace(
            QStringLiteral("Deleted path left out of the daemon's list: %1").arg(TextFormat::printable(name)));
    return platform::AtomicFile::write(path, lines.join(QLatin1Char('\n')).toUtf8(), platform::FileAccess::Shared);
}

bool RestoreDeletion::writeDeletedPathsList(const QString &path, const QVariantMap &byFirstComponent)
{
    return platform::PropertyList::write(path, byFirstComponent, platform::PlistFormat::Xml, platform::FileAccess::Shared);
}

void RestoreDeletion::addDeletedPath(QVariantMap &byFirstComponent, const QString &nodePath)
{
    // "a/b/c" is stored as "/b/c" under "a". A path that starts with a slash has an empty first
    // component and is ignored.
    const qsizetype slash = nodePath.indexOf(QLatin1Char('/'));
    const QString first = slash < 0 ? nodePath : nodePath.left(slash);
    // A top-level item is the whole of its first component: "/".
    const QString rest = slash < 0 ? QStringLiteral("/") : nodePath.mid(slash);
    if (first.isEmpty())
        return;
    // The value comes out as a copy, so the longer list must be inserted again to take effect.
    QVariantList list = byFirstComponent.value(first).toList();
    list << rest;
    byFirstComponent.insert(first, list);
}

QString RestoreDeletion::deletedPathsFile(const QString &key, const QString &userName)
{
    // The user name becomes one component of the path.
    if (!TextFormat::isPlainPathComponent(userName))
        return QString();
    return TextFormat::standardizedPath(HCLocalizedString(key).replace(QLatin1String("%@"), userName));
}

QString RestoreDeletion::parentPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

QString RestoreDeletion::lastComponent(const QString &path)
{
    // Without a slash, lastIndexOf gives -1 and the whole path is returned; a path ending in a
    // slash gives an empty name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
