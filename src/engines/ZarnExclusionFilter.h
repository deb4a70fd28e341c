#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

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
    QStringList mSkippedFiles;
    QVariantMap mUserPartialFilenameDict;
    QStringList mUserPartialFilenameDictEscaped;
    QList<QByteArray> mPatternBytes;
    QStringList mUserExcludedFolders;
    bool mHasPartialList = false;
    QVariantMap mUserDict;
    std::optional<QVariantMap> mDefaultDict;
    QVariantMap mTopLevelDefault;
    bool mShouldExcludeHiddenFile = false;
};
