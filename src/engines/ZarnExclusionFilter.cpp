#include "engines/ZarnExclusionFilter.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/ExclusionStore.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/core/CollectionExtensions.h"
#include "foundation/core/ListLine.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/log/HCLogger.h"
#include "foundation/system/HCUtilityParsers.h"

#include <QDir>

#include <fnmatch.h>
#include <wctype.h>

#include <string_view>

namespace {

bool isYes(const QVariant &value)
{
    return ExclusionStore::isActive(value);
}

// HCUtility::isStringMatchesPattern's case-insensitive shell-pattern match.
bool matchesPattern(const QByteArray &name, const QByteArray &pattern)
{
    return ::fnmatch(pattern.constData(), name.constData(), FNM_CASEFOLD) == 0;
}

// Stars and plain text match as fnmatch matches them without flags: the
// pieces in order, each at its leftmost place after the one before.
bool piecesMatch(std::string_view text, const std::vector<std::string> &pieces, bool anchoredStart, bool anchoredEnd)
{
    if (pieces.empty())
        return !(anchoredStart && anchoredEnd) || text.empty();
    std::size_t at = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string_view piece = pieces[i];
        const bool first = i == 0;
        const bool last = i + 1 == pieces.size();
        if (last && anchoredEnd) {
            if (text.size() < at + piece.size() || !text.ends_with(piece))
                return false;
            return !(first && anchoredStart) || text.size() == piece.size();
        }
        if (first && anchoredStart) {
            if (!text.starts_with(piece))
                return false;
            at = piece.size();
            continue;
        }
        const std::size_t found = text.find(piece, at);
        if (found == std::string_view::npos)
            return false;
        at = found + piece.size();
    }
    return true;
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
    for (int c = 0; c < 128; ++c) {
        const wint_t folded = ::towlower(wint_t(c));
        mFold[c] = folded < 128 ? char(folded) : '\0';
    }
    mPatterns.clear();
    for (const QString &pattern : mUserPartialFilenameDictEscaped)
        mPatterns.push_back(compiled(pattern));
    // The folders user entries exclude, looked up on disk once per batch: an
    // entry that is no folder stands for its parent folder.
    mUserExcludedFolders.clear();
    mUserExcludedPrefixes.clear();
    for (auto it = mUserDict.begin(); it != mUserDict.end(); ++it) {
        QString folder = it.key();
        if (!TextExtensions::isDir(folder))
            folder = folder.section(QLatin1Char('/'), 0, -2);
        if (mUserDict.contains(folder) && isYes(mUserDict.value(folder)) && !mUserExcludedFolders.contains(folder)) {
            mUserExcludedFolders << folder;
            mUserExcludedPrefixes << folder + QLatin1Char('/');
        }
    }
    mTopLevelDefault = lists.topLevelDefault;
    mDefaultEntries.clear();
    const QVariantMap defaults = mDefaultDict ? *mDefaultDict : mTopLevelDefault;
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        if (isYes(it.value()) && !ExclusionStore::isHomeOrAbove(it.key()))
            mDefaultEntries.emplace_back(it.key(), it.key().endsWith(QLatin1Char('/')) ? it.key() : it.key() + QLatin1Char('/'));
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
        if (isYes(it.value()) && !ExclusionStore::isHomeOrAbove(it.key()))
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
    const bool everythingOffVolumes = excluded.contains(QStringLiteral("/")) || excluded.contains(QStringLiteral("*"));
    QStringList result;
    result.reserve(paths.size());
    QSet<QString> taken;
    taken.reserve(paths.size());
    for (const QString &path : paths) {
        const bool skip = rootStar || (everythingOffVolumes && !underVolumes(path)) || excluded.contains(path) ||
                          taken.contains(path);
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
    if (!ListLine::fits(path) || shouldExcludeUserFile(path) ||
        shouldExcludeHiddenFile(path) || shouldExcludeDefaultFile(path)) {
        mSkippedFiles << path;
        return std::nullopt;
    }
    return path;
}

ZarnExclusionFilter::Pattern ZarnExclusionFilter::compiled(const QString &pattern) const
{
    Pattern compiled;
    compiled.bytes = pattern.toUtf8();
    std::vector<std::string> pieces(1);
    bool plain = true;
    for (qsizetype i = 0; i < pattern.size() && plain; ++i) {
        char16_t c = pattern.at(i).unicode();
        if (c == u'*') {
            pieces.emplace_back();
            continue;
        }
        if (c == u'\\') {
            if (++i == pattern.size()) {
                plain = false;
                break;
            }
            c = pattern.at(i).unicode();
        } else if (c == u'?' || c == u'[') {
            plain = false;
            break;
        }
        if (c == 0 || c >= 128 || mFold[c] == 0) {
            plain = false;
            break;
        }
        pieces.back() += mFold[c];
    }
    if (!plain)
        return compiled;
    compiled.anchoredStart = !pattern.startsWith(QLatin1Char('*'));
    // A last star that is no escaped one leaves the end open.
    compiled.anchoredEnd = !pieces.back().empty() || pieces.size() == 1;
    std::erase_if(pieces, [](const std::string &piece) { return piece.empty(); });
    compiled.pieces = std::move(pieces);
    return compiled;
}

bool ZarnExclusionFilter::matchesAnyPattern(const QString &path) const
{
    // Paths beyond ASCII go to fnmatch, which folds as the locale says.
    mFolded.resize(std::size_t(path.size()));
    bool ascii = true;
    const QChar *chars = path.constData();
    for (qsizetype i = 0; i < path.size() && ascii; ++i) {
        const char16_t c = chars[i].unicode();
        ascii = c < 128 && mFold[c] != 0;
        if (ascii)
            mFolded[std::size_t(i)] = mFold[c];
    }
    QByteArray name;
    for (const Pattern &pattern : mPatterns) {
        if (ascii && pattern.pieces) {
            if (piecesMatch(mFolded, *pattern.pieces, pattern.anchoredStart, pattern.anchoredEnd))
                return true;
            continue;
        }
        if (name.isNull())
            name = path.toUtf8();
        if (matchesPattern(name, pattern.bytes))
            return true;
    }
    return false;
}

bool ZarnExclusionFilter::shouldExcludeUserFile(const QString &path) const
{
    if (!mPatterns.empty() && matchesAnyPattern(path))
        return true;
    if (mUserDict.isEmpty())
        return false;
    if (isYes(mUserDict.value(path)))
        return true;
    for (const QString &prefix : mUserExcludedPrefixes)
        if (path.startsWith(prefix))
            return true;
    return false;
}

bool ZarnExclusionFilter::shouldExcludeHiddenFile(const QString &path) const
{
    return mShouldExcludeHiddenFile && TextExtensions::isChildOfHiddenFolder(path);
}

bool ZarnExclusionFilter::shouldExcludeDefaultFile(const QString &path) const
{
    const bool onVolume = underVolumes(path);
    for (const auto &[key, prefix] : mDefaultEntries) {
        if (key == QLatin1String("/Volumes") && (path == QLatin1String("/Volumes") || path == QLatin1String("/Volumes/")))
            return true;
        // Whole components: /Library holds /Library/Fonts, not /LibraryX.
        if (!onVolume && (path == key || path.startsWith(prefix)))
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
