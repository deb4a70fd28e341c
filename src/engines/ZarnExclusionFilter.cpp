#include "engines/ZarnExclusionFilter.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/ExclusionStore.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/core/CollectionExtensions.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/log/HCLogger.h"
#include "foundation/system/HCUtilityParsers.h"

#include <QDir>

#include <fnmatch.h>

namespace {

bool isYes(const QVariant &value)
{
    return ExclusionStore::isActive(value);
}

// HCUtility::isStringMatchesPattern's case-insensitive shell-pattern match,
// on texts converted once per batch and once per path.
bool matchesPattern(const QByteArray &name, const QByteArray &pattern)
{
    return ::fnmatch(pattern.constData(), name.constData(), FNM_CASEFOLD) == 0;
}

bool underVolumes(const QString &path)
{
    return path.startsWith(QLatin1String("/Volumes"));
}

} // namespace

ZarnExclusionFilter::Lists ZarnExclusionFilter::load(const QString &userName)
{
    const ExclusionStore::Contents contents = ExclusionStore::read();
    const QVariantMap entry = ExclusionStore::entry(contents.store, userName);
    Lists lists;
    if (entry.contains(ExclusionKeys::kDefaultExclusion))
        lists.defaultList = entry.value(ExclusionKeys::kDefaultExclusion).toMap();
    lists.userList = entry.value(ExclusionKeys::kUserSpecifiedExclusion).toMap();
    CollectionExtensions::filterUnselectedEntries(lists.userList);
    if (entry.contains(ExclusionKeys::kPartialFileExclusion)) {
        QVariantMap partial = entry.value(ExclusionKeys::kPartialFileExclusion).toMap();
        CollectionExtensions::filterUnselectedEntries(partial);
        lists.partialList = partial;
    }
    lists.topLevelDefault = contents.store.value(ExclusionKeys::kDefaultExclusion).toMap();
    lists.excludeHidden = HCUtility::EnableExcludeHiddenFiles();
    return lists;
}

void ZarnExclusionFilter::setLists(const Lists &lists)
{
    mDefaultDict = lists.defaultList;
    mUserDict = lists.userList;
    mHasPartialList = lists.partialList.has_value();
    mUserPartialFilenameDict = lists.partialList.value_or(QVariantMap());
    mUserPartialFilenameDictEscaped.clear();
    for (auto it = mUserPartialFilenameDict.begin(); it != mUserPartialFilenameDict.end(); ++it)
        mUserPartialFilenameDictEscaped << TextExtensions::escapedPattern(it.key());
    mPatternBytes.clear();
    for (const QString &pattern : mUserPartialFilenameDictEscaped)
        mPatternBytes << pattern.toUtf8();
    // The folders user entries exclude, looked up on disk once per batch: an
    // entry that is no folder stands for its parent folder.
    mUserExcludedFolders.clear();
    for (auto it = mUserDict.begin(); it != mUserDict.end(); ++it) {
        QString folder = it.key();
        if (!TextExtensions::isDir(folder))
            folder = folder.section(QLatin1Char('/'), 0, -2);
        if (mUserDict.contains(folder) && isYes(mUserDict.value(folder)) && !mUserExcludedFolders.contains(folder))
            mUserExcludedFolders << folder;
    }
    mTopLevelDefault = lists.topLevelDefault;
    mShouldExcludeHiddenFile = lists.excludeHidden;
    mSkippedFiles.clear();
}

bool ZarnExclusionFilter::hasRootStarInExcludeList() const
{
    for (const char *key : {"/", "*", "*.*"})
        if (mUserPartialFilenameDict.contains(QLatin1String(key)))
            return true;
    return mUserDict.contains(QStringLiteral("/")) || mUserDict.contains(QStringLiteral("*"));
}

QStringList ZarnExclusionFilter::filter(const QStringList &paths)
{
    mSkippedFiles.clear();
    QSet<QString> excluded;
    const QVariantMap defaults = mDefaultDict.value_or(QVariantMap());
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        if (isYes(it.value()))
            excluded.insert(it.key());
    for (auto it = mUserDict.begin(); it != mUserDict.end(); ++it)
        if (isYes(it.value()))
            excluded.insert(it.key());
    for (auto it = mUserPartialFilenameDict.begin(); it != mUserPartialFilenameDict.end(); ++it)
        excluded.insert(it.key());
    if (mHasPartialList) {
        QStringList names(excluded.begin(), excluded.end());
        names.sort();
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
            QStringLiteral("Files/Folders exclusion based on full/partial name:\n") + names.join(QLatin1Char('\n')) +
                QStringLiteral("\n"),
            true);
    }
    if (defaults.isEmpty() && mUserDict.isEmpty() && mUserPartialFilenameDict.isEmpty())
        return paths;

    const bool rootStar = hasRootStarInExcludeList();
    QStringList result;
    QSet<QString> taken;
    for (const QString &path : paths) {
        const bool skip = rootStar ||
                          ((excluded.contains(QStringLiteral("/")) || excluded.contains(QStringLiteral("*"))) &&
                           !underVolumes(path)) ||
                          excluded.contains(path) || taken.contains(path);
        if (skip) {
            mSkippedFiles << path;
            continue;
        }
        if (const std::optional<QString> passed = shouldConsiderForBackup(path)) {
            result << *passed;
            taken.insert(*passed);
        }
    }
    return result;
}

std::optional<QString> ZarnExclusionFilter::shouldConsiderForBackup(const QString &path)
{
    // A list line is one path: a line break inside one would split it.
    if (path.contains(QLatin1Char('\r')) || path.contains(QLatin1Char('\n')) || shouldExcludeUserFile(path) ||
        shouldExcludeHiddenFile(path) || shouldExcludeDefaultFile(path)) {
        mSkippedFiles << path;
        return std::nullopt;
    }
    return path;
}

bool ZarnExclusionFilter::shouldExcludeUserFile(const QString &path) const
{
    if (!mPatternBytes.isEmpty()) {
        const QByteArray name = path.toUtf8();
        for (const QByteArray &pattern : mPatternBytes)
            if (matchesPattern(name, pattern))
                return true;
    }
    if (mUserDict.isEmpty())
        return false;
    if (isYes(mUserDict.value(path)))
        return true;
    for (const QString &folder : mUserExcludedFolders)
        if (TextExtensions::isChildOfFolder(folder, path))
            return true;
    return false;
}

bool ZarnExclusionFilter::shouldExcludeHiddenFile(const QString &path) const
{
    return mShouldExcludeHiddenFile && TextExtensions::isChildOfHiddenFolder(path);
}

bool ZarnExclusionFilter::shouldExcludeDefaultFile(const QString &path) const
{
    const QVariantMap list = mDefaultDict ? *mDefaultDict : mTopLevelDefault;
    for (auto it = list.begin(); it != list.end(); ++it) {
        const QString &key = it.key();
        if (!isYes(it.value()))
            continue;
        if (key == QLatin1String("/Volumes") && (path == QLatin1String("/Volumes") || path == QLatin1String("/Volumes/")))
            return true;
        // Whole components: /Library holds /Library/Fonts, not /LibraryX.
        const bool inside = path == key || path.startsWith(key.endsWith(QLatin1Char('/')) ? key : key + QLatin1Char('/'));
        if (inside && !underVolumes(path))
            return true;
    }
    return false;
}

QStringList ZarnExclusionFilter::filterBatch(const QStringList &paths)
{
    setLists(load(User::sharedUser()->UserName()));
    const QString logFolder =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::InteractiveBackupFolderPath);
    if (!logFolder.isEmpty())
        QDir().mkpath(logFolder);
    const QStringList result = filter(paths);
    if (!mSkippedFiles.isEmpty())
        HCLogger::logHalcoveSession(HCLocalizedString(QStringLiteral("Excluded files set form Backup:\n%@\n"))
                                        .replace(QLatin1String("%@"), mSkippedFiles.join(QLatin1Char('\n'))));
    return result;
}
