#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The account's exclusion lists applied to a batch of found paths before
// they are written to file lists: the default list, the user's own list,
// the partial-name patterns, hidden items, and the fixed rules for "/" and
// "/Volumes". Keeps what it skipped in the batch.
class ZarnExclusionFilter {
public:
    // The lists as the exclusion store holds them for the account.
    struct Lists {
        std::optional<QVariantMap> defaultList;   // none: not in the entry
        QVariantMap userList;
        std::optional<QVariantMap> partialList;
        QVariantMap topLevelDefault;              // the store's own "Default Exclusion"
        bool excludeHidden = false;
    };
    static Lists load(const QString &userName);

    void setLists(const Lists &lists);
    // The paths that may be backed up, in order, each once.
    QStringList filter(const QStringList &paths);
    // The account's lists loaded afresh, then filter; what was skipped goes
    // to the session log.
    QStringList filterBatch(const QStringList &paths);
    QStringList skipped() const { return mSkippedFiles; }

    bool shouldExcludeDefaultFile(const QString &path) const;
    bool shouldExcludeUserFile(const QString &path) const;
    bool shouldExcludeHiddenFile(const QString &path) const;
    bool hasRootStarInExcludeList() const;
    std::optional<QString> shouldConsiderForBackup(const QString &path);

private:
    // A partial-name pattern: fnmatch's case-insensitive match, answered
    // without it for patterns of plain text and '*' on ASCII paths (fnmatch
    // widens and folds every character at each try of each '*').
    struct Pattern {
        QByteArray bytes;
        // The pattern's texts between its stars, folded; none when the
        // pattern needs fnmatch.
        std::optional<std::vector<std::string>> pieces;
        bool anchoredStart = false;
        bool anchoredEnd = false;
    };
    Pattern compiled(const QString &pattern) const;
    bool matchesAnyPattern(const QString &path) const;
    // Whether the path ends in a pattern's folded piece; unsure where a
    // character beyond ASCII stands there.
    enum class EndMatch { No, Yes, Unsure };
    EndMatch endMatches(const QString &path, const std::string &piece) const;

    QStringList mSkippedFiles;
    QVariantMap mUserPartialFilenameDict;
    QStringList mUserPartialFilenameDictEscaped;
    std::vector<Pattern> mPatterns;
    // towlower of the ASCII characters, as the locale of the last setLists
    // folds them; 0 where it folds one out of ASCII.
    char mFold[128] = {};
    // The path being matched, folded (a buffer kept between paths).
    mutable std::string mFolded;
    // The folders excluded by the user list, and their prefixes.
    QStringList mUserExcludedFolders;
    QStringList mUserExcludedPrefixes;
    // The active default entries and their prefixes ("key/").
    std::vector<std::pair<QString, QString>> mDefaultEntries;
    bool mDefaultsHoldVolumes = false;
    bool mHasPartialList = false;
    QVariantMap mUserDict;
    std::optional<QVariantMap> mDefaultDict;
    QVariantMap mTopLevelDefault;
    bool mShouldExcludeHiddenFile = false;
};
