#pragma once

#include "backup/ArchiveCleanupListMerge.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>

class ArchiveCleanupLineSet;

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
        // Distinct considered paths.
        qint64 total = 0;
        // Distinct files listed for deletion, and the thumbnails of theirs
        // listed after them.
        qint64 candidates = 0;
        qint64 thumbnails = 0;
    };
    // Searches the older listing database under one query path, appending
    // to the three older lists.
    using OlderSearch = std::function<void(const QString &queryPath)>;

    explicit ArchiveCleanupPreparation(Lists lists) : mLists(std::move(lists)) {}
    const Lists &lists() const { return mLists; }

    // The whole preparation; the older database is searched under the set
    // paths until the cancel flag is set. With within (a selective
    // cleanup's rows), only candidates under those paths are listed.
    Outcome prepare(const QStringList &setPaths, const QString &mpcName, const OlderSearch &search,
                    const std::atomic<bool> &cancel, const QStringList &within = {});

    void removeExistingFileList();
    void checkfilesToDeleteForOldDB(const QStringList &setPaths, const QString &mpcName, const OlderSearch &search,
                                    const std::atomic<bool> &cancel);
    // Merges the considered lists into the considered set; their count, or
    // -1 with the failure set.
    qint64 getConsideredFilesAndCompareDeletedFilesList(ArchiveCleanupLineSet *considered, QString *failure);

private:
    // Refused lines, each traced up to a bound.
    struct RefusalTrace {
        static constexpr qint64 kTracedLines = 100;
        qint64 count = 0;
        bool refuse(QByteArrayView line, const char *reason);
        void summarise() const;
    };
    // Marks the candidates listed among the considered paths.
    std::optional<std::pair<qint64, qint64>> writeCleanupList(ArchiveCleanupLineSet *considered,
                                                              const QStringList &within, QString *failure);
    // Writes the lines the rules keep (each rule keeps a line once) of the
    // lists that exist into destination, then removes them; the lines
    // written, or nothing with the failure set. moreLists follow the lists,
    // and are read only when one of those exists. lookups are the sets the
    // rules look lines up in.
    std::optional<qint64> mergeLists(const QStringList &lists, const ArchiveCleanupListMerge::Keep &keep,
                                     const QString &destination, const char *noneTrace, const char *failedTrace,
                                     QString *failure, const QStringList &moreLists = {},
                                     const ArchiveCleanupListMerge::Keep &keepMore = {},
                                     const ArchiveCleanupListMerge::Expect &expect = {},
                                     const QList<const ArchiveCleanupLineSet *> &lookups = {});

    Lists mLists;
};
