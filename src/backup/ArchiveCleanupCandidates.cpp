#include "backup/ArchiveCleanupCandidates.h"

#include "foundation/log/HCBackupProgressLogger.h"
#include "storage/sqlcipher/OVDatabaseWrapper.h"

#include <QDir>
#include <QSet>

QStringList ArchiveCleanupCandidates::setPaths(const QVariantMap &pathToFolderFlag)
{
    QStringList paths;
    QSet<QString> seen;
    for (auto it = pathToFolderFlag.begin(); it != pathToFolderFlag.end(); ++it) {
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
    return !prefix.isEmpty() && prefix != QLatin1String("/") ? prefix + setPath : setPath;
}

QStringList ArchiveCleanupCandidates::entriesOfSet(const QStringList &setPaths, const QString &prefix,
                                                   const EntriesUnder &entriesUnder, const std::atomic<bool> &cancel)
{
    QStringList entries;
    for (const QString &setPath : setPaths) {
        if (cancel)
            break;
        entries.append(entriesUnder(queryPath(prefix, setPath)));
    }
    return entries;
}

QStringList ArchiveCleanupCandidates::getFilesToDeleteForSync(const QStringList &entries, const QString &prefix,
                                                              const std::atomic<bool> &cancel)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
        QStringLiteral("Iterate file-set of %1 to delete").arg(entries.size()), true);
    QStringList candidates;
    const QString mountRoot = OVDatabaseWrapper::mountRootFolder();
    for (const QString &entry : entries) {
        if (cancel)
            break;
        QString local = entry.startsWith(u'/') ? entry : QStringLiteral("/") + entry;
        // Whole components only: "/Mac" is no prefix of "/Macintosh".
        if (!prefix.isEmpty() && local.startsWith(prefix, Qt::CaseInsensitive)
            && (local.size() == prefix.size() || local.at(prefix.size()) == u'/' || prefix.endsWith(u'/')))
            local.remove(0, prefix.size());
        // The computer's folder itself is never a candidate.
        if (prefix.isEmpty() || local.isEmpty() || local == QLatin1String("/"))
            continue;
        if (!local.startsWith(u'/'))
            local.prepend(u'/');
        if (!OVDatabaseWrapper::isGoneFromComputer(local, mountRoot))
            continue;
        candidates.append(QDir::cleanPath(prefix + local));
    }
    return candidates;
}
