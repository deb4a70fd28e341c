/*
 * Decides which paths of a list go into a backup, by the user's exclusion entries, name patterns,
 * the hidden-files setting and the default exclusions. filterBatch is the whole round: load reads
 * the lists, setLists turns them into forms that are quick to test, and filter sends each path
 * through the checks. The checks read what setLists prepared, so it has to run before filter.
 * Skipped paths collect in mSkippedFiles, which filterBatch logs. Patterns are matched by hand
 * where both sides are plain ASCII, and by fnmatch otherwise.
 */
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

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

bool isYes(const QVariant &value)
{
    return ExclusionStore::isActive(value);
}

// HCUtility::isStringMatchesPattern's case-insensitive shell-pattern match.
bool matchesPattern(const QByteArray &name, const QByteArray &pattern)
{
    // 0 is fnmatch's answer for a match. Without FNM_PATHNAME a star also crosses "/", so a
    // pattern is held against the whole path, not just the last name.
    return ::fnmatch(pattern.constData(), name.constData(), FNM_CASEFOLD) == 0;
}

// Stars and plain text match as fnmatch matches them without flags: the
// pieces in order, each at its leftmost place after the one before.
bool piecesMatch(std::string_view text, const std::vector<std::string> &pieces, bool anchoredStart, bool anchoredEnd)
{
    // No pieces are left from a pattern of stars alone, which matches everything, or from an empty
    // one, anchored at both ends, which matches only an empty text.
    if (pieces.empty())
        return !(anchoredStart && anchoredEnd) || text.empty();
    std::size_t at = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string_view piece = pieces[i];
        const bool first = i == 0;
        const bool last = i + 1 == pieces.size();
        // The last piece has to sit at the very end without reusing characters the earlier ones
        // took: "ab*ba" does not match "aba", because at is 2 and two more characters are needed.
        if (last && anchoredEnd) {
            if (text.size() < at + piece.size() || !text.ends_with(piece))
                return false;
            // A single piece anchored at both ends has to be the whole text.
            return !(first && anchoredStart) || text.size() == piece.size();
        }
        if (first && anchoredStart) {
            if (!text.starts_with(piece))
                return false;
            at = piece.size();
            continue;
        }
        // The leftmost place leaves the most text for the pieces that follow, so no other place
        // needs trying.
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

bool sameUnits(const QChar *a, const QChar *b, qsizetype size)
{
    // Both arrays must hold at least size characters; the caller compares lengths first.
    return std::memcmp(a, b, size_t(size) * sizeof(QChar)) == 0;
}

// path is key, or lies below it (starts with prefix, key and "/"): the
// comparison QString makes, without its call for each of a million paths
// and each entry.
bool isOrIsBelow(const QString &path, const QString &key, const QString &prefix)
{
    // A path as long as the key can only be the key itself, since anything below it is longer.
    if (path.size() == key.size())
        return sameUnits(path.constData(), key.constData(), key.size());
    return path.size() >= prefix.size() && sameUnits(path.constData(), prefix.constData(), prefix.size());
}

} // namespace

ZarnExclusionFilter::Lists ZarnExclusionFilter::load(const QString &userName)
{
    const ExclusionStore::Contents contents = ExclusionStore::read();
    const QVariantMap entry = ExclusionStore::entry(contents.store, userName);
    Lists lists;
    // Left unset when the user's entry has no such key; setLists then falls back on
    // topLevelDefault. An empty list that is present does not fall back.
    if (entry.contains(ExclusionKeys::kDefaultExclusion))
        lists.defaultList = entry.value(ExclusionKeys::kDefaultExclusion).toMap();
    lists.userList = entry.value(ExclusionKeys::kUserSpecifiedExclusion).toMap();
    CollectionExtensions::filterUnselectedEntries(lists.userList);
    // Presence matters here too: filter writes its trace whenever the key exists, even with an
    // empty list.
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
    // Lowercase of each ASCII character in the current locale. A 0 marks a character that folds to
    // something beyond ASCII, or character 0 itself, and sends the match to fnmatch. The table has
    // to be filled before the patterns are compiled, as compiled() reads it.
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
        // The parent counts only if it is an active user entry itself. An entry for the file
        // /a/b.txt leads to /a, which shuts out its contents only when /a is listed as well.
        // Several files of one folder add it once.
        if (mUserDict.contains(folder) && isYes(mUserDict.value(folder)) && !mUserExcludedFolders.contains(folder)) {
            mUserExcludedFolders << folder;
            // The slash keeps /a from also covering /ab.
            mUserExcludedPrefixes << folder + QLatin1Char('/');
        }
    }
    mTopLevelDefault = lists.topLevelDefault;
    mDefaultEntries.clear();
    const QVariantMap defaults = mDefaultDict ? *mDefaultDict : mTopLevelDefault;
    // An entry excludes everything below it, so those that isHomeOrAbove accepts are passed over,
    // here and in filter.
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        if (isYes(it.value()) && !ExclusionStore::isHomeOrAbove(it.key()))
            mDefaultEntries.emplace_back(it.key(), it.key().endsWith(QLatin1Char('/')) ? it.key() : it.key() + QLatin1Char('/'));
    // Kept as a flag because shouldExcludeDefaultFile lets paths under /Volumes go before it
    // reaches the entries.
    mDefaultsHoldVolumes = std::any_of(mDefaultEntries.cbegin(), mDefaultEntries.cend(),
                                       [](const auto &entry) { return entry.first == QLatin1String("/Volumes"); });
    mShouldExcludeHiddenFile = lists.excludeHidden;
    mSkippedFiles.clear();
}

// The presence of such a key is enough, whatever its value, and filter then skips every path it
// looks at. Default entries are not consulted.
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
    // With all three lists empty the paths go back unchanged, without the checks below.
    if (defaults.isEmpty() && mUserDict.isEmpty() && mUserPartialFilenameDict.isEmpty())
        return paths;

    const bool rootStar = hasRootStarInExcludeList();
    const bool everythingOffVolumes = excluded.contains(QStringLiteral("/")) || excluded.contains(QStringLiteral("*"));
    // A path is one of the entries only if it is as long as one: most
    // paths need no look-up.
    std::vector<bool> entryLengths;
    // Entries of 8 and 12 characters give a table of 13 places with only 8 and 12 set; a path of
    // 10 characters is then ruled out without being hashed.
    for (const QString &entry : std::as_const(excluded)) {
        if (entryLengths.size() <= size_t(entry.size()))
            entryLengths.resize(size_t(entry.size()) + 1);
        entryLengths[size_t(entry.size())] = true;
    }
    const auto isEntry = [&](const QString &path) {
        return size_t(path.size()) < entryLengths.size() && entryLengths[size_t(path.size())] && excluded.contains(path);
    };
    QStringList result;
    result.reserve(paths.size());
    QSet<QString> met;
    met.reserve(paths.size());
    for (const QString &path : paths) {
        // The wholesale rules come first, then the exact entries. An active "/" or "*" among the
        // entries spares paths under /Volumes, while rootStar spares none.
        const bool skip = rootStar || (everythingOffVolumes && !underVolumes(path)) || isEntry(path);
        if (skip) {
            mSkippedFiles << path;
            continue;
        }
        // A path met before went its way then: kept once, or skipped again
        // by the same rules.
        const qsizetype metBefore = met.size();
        // Comparing the size before and after the insertion tells a new path from a repeated one
        // with a single look-up. A repeated path is listed as skipped even when its first copy was
        // kept.
        met.insert(path);
        if (met.size() == metBefore) {
            mSkippedFiles << path;
            continue;
        }
        if (const std::optional<QString> passed = shouldConsiderForBackup(path))
            result << *passed;
    }
    return result;
}

// Gives the path back when it passes, or records it in mSkippedFiles and gives nothing. The tests
// stop at the first that excludes it.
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

// Splits an escaped pattern at its stars into lowercase pieces for piecesMatch. "*.TMP" becomes
// the one piece ".tmp", open at the start and anchored at the end. When the pattern holds more
// than stars, escapes and foldable ASCII, pieces stays unset and the UTF-8 bytes go to fnmatch.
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
        // The character after a backslash is taken literally, so an escaped star joins the piece
        // instead of ending it. A backslash with nothing after it is left to fnmatch.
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
    // Has to follow the line for anchoredEnd, which knows an open end by the empty last piece.
    std::erase_if(pieces, [](const std::string &piece) { return piece.empty(); });
    compiled.pieces = std::move(pieces);
    return compiled;
}

// Compares the path's last characters with a piece that is already lowercase: "/a/B.TMP" ends in
// ".tmp" and gives Yes. The characters go from left to right, so a mismatch ahead of an unfoldable
// character still gives No.
ZarnExclusionFilter::EndMatch ZarnExclusionFilter::endMatches(const QString &path, const std::string &piece) const
{
    if (path.size() < qsizetype(piece.size()))
        return EndMatch::No;
    const QChar *end = path.constData() + path.size() - qsizetype(piece.size());
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const char16_t c = end[i].unicode();
        // A character beyond ASCII may fold into the piece as the locale says.
        if (c >= 128 || mFold[c] == 0)
            return EndMatch::Unsure;
        if (mFold[c] != piece[i])
            return EndMatch::No;
    }
    return EndMatch::Yes;
}

bool ZarnExclusionFilter::matchesAnyPattern(const QString &path) const
{
    // A pattern that asks for an ending alone ("*.tmp", the usual kind)
    // looks at the path's end, not at all of it.
    bool wholePath = false;
    // First pass: patterns with one piece, an open start and an anchored end are settled by the
    // path's ending. The others, and endings that stay unsure, ask for the second pass over the
    // whole path.
    for (const Pattern &pattern : mPatterns) {
        if (!pattern.pieces || pattern.anchoredStart || !pattern.anchoredEnd || pattern.pieces->size() != 1) {
            wholePath = true;
            continue;
        }
        switch (endMatches(path, pattern.pieces->front())) {
        case EndMatch::Yes:
            return true;
        case EndMatch::No:
            break;
        case EndMatch::Unsure:
            wholePath = true;
            break;
        }
    }
    if (!wholePath)
        return false;
    // Paths beyond ASCII go to fnmatch, which folds as the locale says.
    const qsizetype size = path.size();
    // The buffer is a member kept between calls, and this const method writes to it, so one filter
    // must not be used from two threads at once.
    mFolded.resize(std::size_t(size));
    char *folded = mFolded.data();
    const char16_t *units = reinterpret_cast<const char16_t *>(path.constData());
    bool ascii = true;
    qsizetype i = 0;
    // Four units at a time while they are all ASCII, as paths mostly are.
    for (; i + 4 <= size; i += 4) {
        quint64 four;
        // Copying the bytes avoids reading the characters through a pointer of another type.
        std::memcpy(&four, units + i, sizeof four);
        // Each 16-bit unit is tested for bits above the lowest seven, which ASCII never has: "é"
        // is 0x00e9 and leaves 0x0080. The byte order does not matter, as the four parts of the
        // mask are alike.
        if (four & 0xff80ff80ff80ff80)
            break;
        const char a = mFold[units[i]], b = mFold[units[i + 1]], c = mFold[units[i + 2]], d = mFold[units[i + 3]];
        if (!a || !b || !c || !d)
            break;
        folded[i] = a;
        folded[i + 1] = b;
        folded[i + 2] = c;
        folded[i + 3] = d;
    }
    // Takes the last units that make no full group, or goes on from the group that stopped the
    // loop above. At the first unit that cannot be folded ascii turns false, and the half-filled
    // buffer is not used.
    for (; i < size && ascii; ++i) {
        const char16_t c = units[i];
        ascii = c < 128 && mFold[c] != 0;
        if (ascii)
            folded[i] = mFold[c];
    }
    QByteArray name;
    for (const Pattern &pattern : mPatterns) {
        if (ascii && pattern.pieces) {
            if (piecesMatch(mFolded, *pattern.pieces, pattern.anchoredStart, pattern.anchoredEnd))
                return true;
            continue;
        }
        // The conversion waits until a pattern needs fnmatch, as many paths never do.
        if (name.isNull())
            name = path.toUtf8();
        if (matchesPattern(name, pattern.bytes))
            return true;
    }
    return false;
}

// Tests the patterns first, then the path as an entry of its own, then the excluded folders above
// it. The prefixes end in "/", so an excluded folder itself is found by the entry test, not by the
// loop.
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
    // With the setting off the path is not examined.
    return mShouldExcludeHiddenFile && TextExtensions::isChildOfHiddenFolder(path);
}

bool ZarnExclusionFilter::shouldExcludeDefaultFile(const QString &path) const
{
    if (mDefaultsHoldVolumes && (path == QLatin1String("/Volumes") || path == QLatin1String("/Volumes/")))
        return true;
    // Comes after the test for /Volumes itself: that folder can be excluded by default, but the
    // default entries are not applied to what lies inside it.
    if (underVolumes(path))
        return false;
    // Whole components: /Library holds /Library/Fonts, not /LibraryX.
    for (const auto &[key, prefix] : mDefaultEntries) {
        if (isOrIsBelow(path, key, prefix))
            return true;
    }
    return false;
}

QStringList ZarnExclusionFilter::filterBatch(const QStringList &paths)
{
    // Reads the lists again for each batch, so a changed exclusion takes effect with the next one.
    // It also sets the lists that filter works with.
    setLists(load(User::sharedUser()->UserName()));
    const QString logFolder =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::InteractiveBackupFolderPath);
    if (!logFolder.isEmpty())
        QDir().mkpath(logFolder);
    const QStringList result = filter(paths);
    // The paths are put in after the text is translated, so a translation has to keep the "%@" or
    // the list is lost from the log.
    if (!mSkippedFiles.isEmpty())
        HCLogger::logHalcoveSession(HCLocalizedString(QStringLiteral("Excluded files set form Backup:\n%@\n"))
                                        .replace(QLatin1String("%@"), mSkippedFiles.join(QLatin1Char('\n'))));
    return result;
}
