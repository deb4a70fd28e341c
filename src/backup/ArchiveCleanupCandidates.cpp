/*
 * Works out which server paths a cleanup would delete, in steps whose output fits the next one's
 * input: the chosen paths are normalised, the listing is asked for the entries under each, and the
 * entries are reduced to those gone from this computer. That last step turns each entry into a
 * local path, tests it, and builds the server path again from the result. No state is kept between
 * calls. The cancel flag is read before each item, so a cancelled call returns a partial list.
 */
#include "backup/ArchiveCleanupCandidates.h"

#include "foundation/log/HCBackupProgressLogger.h"
#include "storage/operations/UtilityListItems.h"
#include "storage/sqlcipher/OVDatabaseWrapper.h"

#include <QDir>
#include <QSet>

QStringList ArchiveCleanupCandidates::setPaths(const QVariantMap &pathToFolderFlag)
{
    QStringList paths;
    QSet<QString> seen;
    for (auto it = pathToFolderFlag.begin(); it != pathToFolderFlag.end(); ++it) {
        // With a true flag "/docs" becomes "/docs/", so it counts as the same path as a key
        // already written "/docs/".
        QString path = it.key();
        if (it.value().toBool() && path != QLatin1String("/") && !path.endsWith(u'/'))
            path += u'/';
        if (!seen.contains(path)) {
            seen.insert(path);
            paths.append(path);
        }
    }
    return paths;
}

QString ArchiveCleanupCandidates::queryPath(const QString &prefix, const QString &setPath)
{
    // Joined without a separator, so the set path has to bring its own leading "/": "/Mac" and
    // "/docs/" give "/Mac/docs/".
    return !prefix.isEmpty() && prefix != QLatin1String("/") ? prefix + setPath : setPath;
}

void ArchiveCleanupCandidates::traceRefused(const QString &line, const char *reason)
{
    // One trace line, whatever the line holds.
    QString text;
    // A newline comes out as the four characters \x0a and cannot split the trace line.
    for (const QChar c : line)
        text += c.unicode() < 0x20 || c.unicode() == 0x7f ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                                           : QString(c);
    // Both arguments are filled in by one call, so a "%1" inside the path is not taken for a place
    // marker.
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
        QStringLiteral("Not listed for archive cleanup (%1): %2").arg(QString::fromLatin1(reason), text), true);
}

bool ArchiveCleanupCandidates::isWithin(const QString &path, const QStringList &setPaths)
{
    for (const QString &setPath : setPaths) {
        QStringView folder(setPath);
        // A set path of "/" is chopped to nothing, and the empty folder then holds every path.
        while (folder.endsWith(u'/'))
            folder.chop(1);
        // Whole components only: "/a.txt" holds no "/a.txt.bak".
        if (folder.isEmpty() || path == folder || (path.startsWith(folder) && path.at(folder.size()) == u'/'))
            return true;
    }
    return false;
}

QStringList ArchiveCleanupCandidates::entriesOfSet(const QStringList &setPaths, const QString &prefix,
                                                   const EntriesUnder &entriesUnder, const std::atomic<bool> &cancel)
{
    // Set paths may overlap: an entry found twice is one considered path.
    QStringList entries;
    QSet<QString> seen;
    for (const QString &setPath : setPaths) {
        if (cancel)
            break;
        for (const QString &entry : entriesUnder(queryPath(prefix, setPath))) {
            if (!seen.contains(entry)) {
                seen.insert(entry);
                entries.append(entry);
            }
        }
    }
    return entries;
}

QStringList ArchiveCleanupCandidates::getFilesToDeleteForSync(const QStringList &entries, const QString &prefix,
                                                              const std::atomic<bool> &cancel,
                                                              const QStringList &within)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
        QStringLiteral("Iterate file-set of %1 to delete").arg(entries.size()), true);
    QStringList candidates;
    QSet<QString> seen;
    const QString mountRoot = OVDatabaseWrapper::mountRootFolder();
    // Without its trailing slashes the prefix can be put before a local path that starts with "/":
    // "/Mac/" and "/a.txt" give "/Mac/a.txt".
    QString folder = prefix;
    while (folder.endsWith(u'/'))
        folder.chop(1);
    for (const QString &entry : entries) {
        if (cancel)
            break;
        // The prefix is matched in any case, so "/mac/a.txt" under "/Mac" becomes "/a.txt". An
        // entry without the prefix stays whole as a local path. With an empty prefix no entry gets
        // past the check below.
        QString local = entry.startsWith(u'/') ? entry : QStringLiteral("/") + entry;
        // Whole components only: "/Mac" is no prefix of "/Macintosh".
        if (!prefix.isEmpty() && local.startsWith(prefix, Qt::CaseInsensitive)
            && (local.size() == prefix.size() || local.at(prefix.size()) == u'/' || prefix.endsWith(u'/')))
            local.remove(0, prefix.size());
        // The computer's folder itself is never a candidate.
        if (prefix.isEmpty() || local.isEmpty() || local == QLatin1String("/"))
            continue;
        // A prefix ending in "/" takes the separator with it, leaving "a.txt", so the slash is put
        // back.
        if (!local.startsWith(u'/'))
            local.prepend(u'/');
        // What is tested on disk is what is deleted, text for text.
        if (const char *reason = UtilityListItems::deletePathRefusal(QStringView(local))) {
            traceRefused(entry, reason);
            continue;
        }
        if (!within.isEmpty() && !isWithin(local, within))
            continue;
        if (!OVDatabaseWrapper::isGoneFromComputer(local, mountRoot))
            continue;
        const QString server = folder + local;
        // Entries that differ only in the case of their prefix end as one server path, because the
        // prefix is written back as given.
        if (!seen.contains(server)) {
            seen.insert(server);
            candidates.append(server);
        }
    }
    return candidates;
}
