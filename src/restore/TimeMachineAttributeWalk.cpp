/*
 * Works out where each restored item landed and searches those folders for Time Machine backup
 * folders, resetting the attributes of each one found. startFolders maps restored paths to folders
 * below the destination; walk then takes one such folder and descends through walkInto, which
 * gathers the results in a list. Two checks bound the descent: insideDestination compares real
 * paths, and depthBelow counts components.
 */
#include "restore/TimeMachineAttributeWalk.h"

#include "foundation/system/OVXattrBackupManager.h"

#include <QDir>
#include <QFileInfo>

const QString TimeMachineAttributeWalk::kBackupFolderName = QStringLiteral("Backups.backupdb");

namespace {

// The path's components below the destination; nothing outside it.
int depthBelow(const QString &path, const QString &destination)
{
    const QString root = QDir::cleanPath(destination);
    const QString clean = QDir::cleanPath(path);
    if (clean == root)
        return 0;
    // The closing slash makes the match end at a whole component: without it "/restore2" would
    // count as inside "/restore". A destination of "/" already has it.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (!clean.startsWith(prefix))
        return -1;
    // For destination "/r", the path "/r/a/b" gives 2.
    return int(clean.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts).size());
}

bool insideDestination(const QString &path, const QString &destination)
{
    // Canonical paths resolve links in parent folders too, so a path that only looks inside is
    // caught. A path that does not exist gives an empty string and counts as outside.
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(destination).canonicalFilePath();
    return !real.isEmpty() && !root.isEmpty() && depthBelow(real, root) >= 0;
}

void walkInto(const QString &folder, const QString &destination, QStringList &found)
{
    const QFileInfo info(folder);
    // The loop below filters its children, but the first folder comes straight from the caller of
    // walk and needs the same checks.
    if (info.isSymLink() || !info.isDir() || !insideDestination(folder, destination))
        return;
    if (info.fileName() == TimeMachineAttributeWalk::kBackupFolderName) {
        OVXattrBackupManager::SharedOVXattrBackupManager().resetXattributesForTimeMachine(folder);
        found << folder;
        return;
    }
    // Hidden entries are not listed, as QDir::Hidden is not asked for.
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        const QString path = folder + QLatin1Char('/') + entry;
        const QFileInfo child(path);
        if (child.isSymLink() || !child.isDir())
            continue;
        // Tested before the depth limit: a backup folder six components down is still handled,
        // though an ordinary folder there is not entered.
        if (entry == TimeMachineAttributeWalk::kBackupFolderName) {
            if (insideDestination(path, destination)) {
                OVXattrBackupManager::SharedOVXattrBackupManager().resetXattributesForTimeMachine(path);
                found << path;
            }
            continue;
        }
        if (depthBelow(path, destination) < TimeMachineAttributeWalk::kMaxComponents)
            walkInto(path, destination, found);
    }
}

} // namespace

QStringList TimeMachineAttributeWalk::startFolders(const QStringList &restoredPaths, const QString &destination,
                                                   Account account)
{
    QStringList out;
    for (const QString &path : restoredPaths) {
        const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (components.isEmpty())
            continue;
        // For "a/b/c" below "/r": without the storage service the walk starts at "/r/a", with it
        // at "/r/a/b/c" for a local disk and at "/r/c" otherwise. localDisk has no effect unless
        // storageService is set.
        QString name;
        if (!account.storageService)
            name = components.first();
        else if (account.localDisk)
            name = components.join(QLatin1Char('/'));
        else
            name = components.last();
        out << QDir::cleanPath(destination + QLatin1Char('/') + name);
    }
    return out;
}

QStringList TimeMachineAttributeWalk::walk(const QString &folder, const QString &destination)
{
    QStringList found;
    walkInto(folder, destination, found);
    return found;
}
