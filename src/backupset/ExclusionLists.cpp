/*
 * Keeps an account's exclusion paths and name patterns in memory and decides whether a tree row is
 * excluded by them. Three methods rebuild the lists from the store; settings messages and single
 * edits then change the lists without touching the file, while the static writers change the file
 * without touching the lists, so a caller that needs both must do both. Each path list is matched
 * under its own lock, and the two locks are never held together. Marks flow down the tree from
 * parent to child.
 */
#include "backupset/ExclusionLists.h"

#include "backupset/ExclusionDefaults.h"
#include "foundation/config/ExclusionStore.h"
#include "foundation/core/TextExtensions.h"
#include "platform/StartupVolume.h"

#include <QMutexLocker>

#include <fnmatch.h>

namespace {

QVariantMap storedList(const QString &userName, const QString &key)
{
    return ExclusionStore::entry(ExclusionStore::read().store, userName).value(key).toMap();
}

const QString kSlash = QStringLiteral("/");

} // namespace

void ExclusionLists::initializeUserExlusion(const QString &userName)
{
    // The store is read before the lock is taken, so threads matching paths wait only for the
    // assignment, not for the file.
    const QStringList paths = ExclusionStore::activeKeys(storedList(userName, ExclusionKeys::kUserSpecifiedExclusion));
    QMutexLocker lock(&mUserLock);
    mUser = paths;
}

void ExclusionLists::initializePartialExlusion(const QString &userName)
{
    QSet<QString> patterns;
    // The store holds plain patterns and mPatterns the escaped form that fnmatch gets, so each one
    // is escaped here.
    for (const QString &pattern :
         ExclusionStore::activeKeys(storedList(userName, ExclusionKeys::kPartialFileExclusion)))
        patterns.insert(TextExtensions::escapedPattern(pattern));
    mPatterns = patterns;
}

void ExclusionLists::populateProfileSpecificDefaultExcludeArrary(const QString &userName)
{
    const QVariantMap list = storedList(userName, ExclusionKeys::kUserProfileDefaultExclusion);
    QStringList paths;
    for (auto it = list.cbegin(); it != list.cend(); ++it) {
        if (ExclusionStore::isOne(it.value()))
            paths.append(it.key());
    }
    QMutexLocker lock(&mProfileLock);
    mProfile = paths;
}

QStringList ExclusionLists::mUserSpecifiedExclusion() const
{
    QMutexLocker lock(&mUserLock);
    return mUser;
}

QStringList ExclusionLists::mDefaultUserProfileExcludeFilesArray() const
{
    QMutexLocker lock(&mProfileLock);
    return mProfile;
}

void ExclusionLists::SetUserSpecifiedExclusion(const QStringList &paths)
{
    QMutexLocker lock(&mUserLock);
    mUser = paths;
}

void ExclusionLists::addPath(const QString &storedPath)
{
    // The kind of path picks both the lock and the list, and the two choices must agree, or a list
    // would be changed under the other list's lock.
    const bool profile = isPartOfUserSpecificDefaultExclusion(storedPath);
    QMutexLocker lock(profile ? &mProfileLock : &mUserLock);
    QStringList &list = profile ? mProfile : mUser;
    if (!list.contains(storedPath))
        list.append(storedPath);
}

void ExclusionLists::removePath(const QString &storedPath)
{
    {
        // The inner scope frees the first lock before the second is taken; without nesting, the
        // order of the two cannot cause a deadlock.
        QMutexLocker lock(&mUserLock);
        mUser.removeAll(storedPath);
    }
    QMutexLocker lock(&mProfileLock);
    mProfile.removeAll(storedPath);
}

bool ExclusionLists::endsWithEntry(const QString &fullPath, const QStringList &entries)
{
    for (const QString &entry : entries) {
        // A suffix test lets a stored path match a tree path with the volume in front:
        // "/Users/ann" matches "/Volumes/Main/Users/ann". An empty entry is skipped because every
        // string ends with the empty string.
        if (!entry.isEmpty() && fullPath.endsWith(entry, Qt::CaseSensitive))
            return true;
    }
    return false;
}

bool ExclusionLists::isUserExcluded(const QString &fullPath) const
{
    QMutexLocker lock(&mUserLock);
    // The startup disk's path is worked out only for a list that holds "/".
    return endsWithEntry(fullPath, mUser) || (mUser.contains(kSlash) && fullPath == platform::StartupVolume::path());
}

bool ExclusionLists::isProfileExcluded(const QString &fullPath) const
{
    QMutexLocker lock(&mProfileLock);
    // The entry "/" matches by suffix only a path that itself ends with a slash, so the startup
    // disk needs the separate equality test.
    return endsWithEntry(fullPath, mProfile)
           || (mProfile.contains(kSlash) && fullPath == platform::StartupVolume::path());
}

bool ExclusionLists::isExcluded(const QString &fullPath, bool parentExcluded) const
{
    return parentExcluded || isUserExcluded(fullPath) || isProfileExcluded(fullPath);
}

bool ExclusionLists::listsContain(const QString &storedPath) const
{
    {
        QMutexLocker lock(&mUserLock);
        if (mUser.contains(storedPath))
            return true;
    }
    QMutexLocker lock(&mProfileLock);
    return mProfile.contains(storedPath);
}

bool ExclusionLists::shouldExcludeFile(const QString &fullPath) const
{
    QString path = fullPath;
    const QString startup = platform::StartupVolume::path();
    // Patterns must not hit the startup disk's own name, so its path is cut off: with
    // "/Volumes/Main", "/Volumes/Main/Users/ann/a.txt" becomes "/Users/ann/a.txt". Paths on other
    // volumes stay whole.
    if (platform::StartupVolume::isAtOrBelow(path, startup))
        path.remove(0, startup.size());
    const QByteArray subject = path.toUtf8();
    for (const QString &pattern : mPatterns) {
        // Zero means a match. Without FNM_PATHNAME a wildcard also spans slashes, so one pattern
        // can cover several folder levels.
        if (fnmatch(pattern.toUtf8().constData(), subject.constData(), FNM_CASEFOLD) == 0)
            return true;
    }
    return false;
}

void ExclusionLists::excludeNode(const TreeViewNodePtr &node) const
{
    if (!node || !node->isExpanded() || !node->hasChildrenList())
        return;
    for (const TreeViewNodePtr &child : node->childList()) {
        // The child's mark is set before the recursion because its own children inherit from it.
        // The walk ends at a node that is not expanded, whose descendants keep their old marks.
        child->setIsExcluded(isExcluded(child->fullPath(), node->isExcluded()));
        excludeNode(child);
    }
}

void ExclusionLists::ExlucdeFiles(const QString &object, const QVariantMap &userInfo, const TreeViewNodeMap &map)
{
    if (object == QLatin1String("Remove")) {
        const QString path = userInfo.value(QStringLiteral("Remove")).toString();
        removePath(path);
        if (const TreeViewNodePtr node = map.value(nodeKey(path))) {
            node->setIsExcluded(false);
            // Descendants are tested afresh and stay excluded where another entry still matches
            // them. The path must already be out of the lists, or the old entry would mark them
            // again.
            excludeNode(node);
        }
    } else if (object == QLatin1String("add")) {
        for (const QVariant &item : userInfo.value(QStringLiteral("add")).toList()) {
            const QString path = item.toString();
            addPath(path);
            if (const TreeViewNodePtr node = map.value(nodeKey(path))) {
                node->setIsExcluded(true);
                excludeNode(node);
            }
        }
    } else {
        // Every other object name lands here, and a message without the set empties the patterns.
        // ExclusionRows::partialExcludeSet has already escaped the names, so they go in as they
        // are.
        QSet<QString> patterns;
        for (const QVariant &item : userInfo.value(QStringLiteral("PartialExcludeSet")).toList())
            patterns.insert(item.toString());
        mPatterns = patterns;
    }
}

bool ExclusionLists::isPartOfUserSpecificDefaultExclusion(const QString &storedPath)
{
    const QStringList profile = ExclusionDefaults::profileList();
    return endsWithEntry(storedPath, profile)
           || (storedPath == platform::StartupVolume::path() && profile.contains(kSlash));
}

QString ExclusionLists::storedPath(const QString &treePath)
{
    return platform::StartupVolume::diskPath(treePath);
}

QString ExclusionLists::nodeKey(const QString &storedPath)
{
    return platform::StartupVolume::treePath(storedPath);
}

bool ExclusionLists::writeFilePathToExcludePreferences(const QString &userName, const QString &path, qint64 state,
                                                       bool isUserDefault, QString *error)
{
    const QString key = isUserDefault ? ExclusionKeys::kUserProfileDefaultExclusion : ExclusionKeys::kUserSpecifiedExclusion;
    return ExclusionStore::updateEntry(
        userName,
        [&](QVariantMap &entry) {
            QVariantMap list = entry.value(key).toMap();
            list.insert(path, ExclusionStore::stateValue(state));
            entry.insert(key, list);
        },
        error);
}

bool ExclusionLists::writeUnexcluded(const QString &userName, const QString &path, QString *error)
{
    return ExclusionStore::updateEntry(
        userName,
        [&](QVariantMap &entry) {
            for (const QString &key : {ExclusionKeys::kUserSpecifiedExclusion, ExclusionKeys::kUserProfileDefaultExclusion}) {
                QVariantMap list = entry.value(key).toMap();
                // State 0 is stored instead of deleting the key: fetchPreferenceValuesFromFile
                // adds a later profile path when its key is missing, so a deleted one could come
                // back switched on.
                list.insert(path, ExclusionStore::stateValue(0));
                entry.insert(key, list);
            }
        },
        error);
}

bool ExclusionLists::lockExcludeDetail()
{
    return ExclusionStore::excludeLocked();
}
