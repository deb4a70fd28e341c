#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// The lists of a storage-service account's archive cleanup, prepared on the
// cleanup's worker thread: the daemon's lists of the current listing
// database, the older listing database's lists searched here, their merges
// and counts. Nothing here touches the interface.
class ArchiveCleanupPreparation {
public:
    struct Lists {
        QString daemonConsidered;
        QString daemonDeleted;
        QString daemonThumbnails;
        QString olderConsidered;
        QString olderDeleted;
        QString olderThumbnails;
        QString totalFiles;
        QString cleanupList;
        QString totalThumbnails;
        // The paths the configuration names for the account.
        static Lists forUser(const QString &userName);
    };
    struct Outcome {
        bool prepared = false;
        // Why the lists could not be prepared.
        QString failure;
        qint64 total = 0;
        qint64 candidates = 0;
    };
    // Searches the older listing database under one query path, appending
    // to the three older lists.
    using OlderSearch = std::function<void(const QString &queryPath)>;

    explicit ArchiveCleanupPreparation(Lists lists) : mLists(std::move(lists)) {}
    const Lists &lists() const { return mLists; }

    // The whole preparation; the older database is searched under the set
    // paths until the cancel flag is set.
    Outcome prepare(const QStringList &setPaths, const QString &mpcName, const OlderSearch &search,
                    const std::atomic<bool> &cancel);

    void removeExistingFileList();
    void checkfilesToDeleteForOldDB(const QStringList &setPaths, const QString &mpcName, const OlderSearch &search,
                                    const std::atomic<bool> &cancel);
    // Merges the three pairs; the considered paths' count, or -1 with the
    // failure set.
    qint64 getConsideredFilesAndCompareDeletedFilesList(QString *failure);

private:
    bool mergePair(const QString &older, const QString &daemon, const QString &destination, const char *noneTrace,
                   const char *failedTrace, QString *failure);

    Lists mLists;
};
