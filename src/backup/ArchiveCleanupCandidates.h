#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>

// What an archive cleanup would delete: the set paths it searches and, for
// a legacy account, the candidates among the listing database's entries.
// Runs on the cleanup's worker thread and polls its cancel flag.
class ArchiveCleanupCandidates {
public:
    // Set paths of a search: each folder other than "/" with a trailing
    // "/", files as they are, each path once.
    static QStringList setPaths(const QVariantMap &pathToFolderFlag);
    // The trace line of a list line that is not listed, and why.
    static void traceRefused(const QString &line, const char *reason);
    // Whether a path is one of the set paths or lies under one of them.
    static bool isWithin(const QString &path, const QStringList &setPaths);
    // The listing query path of a set path under the computer's folder.
    static QString queryPath(const QString &prefix, const QString &setPath);

    // The legacy search: the listing entries under each set path (the
    // query asked of the listing database), each once, until cancelled.
    using EntriesUnder = std::function<QStringList(const QString &queryPath)>;
    static QStringList entriesOfSet(const QStringList &setPaths, const QString &prefix, const EntriesUnder &entriesUnder,
                                    const std::atomic<bool> &cancel);
    // getFilesToDeleteForSync: the server paths of the entries gone from
    // this computer, each once; the ones found so far once cancelled. An
    // entry that is no deletable path is refused with a trace line; with
    // within, only entries under those set paths are candidates.
    static QStringList getFilesToDeleteForSync(const QStringList &entries, const QString &prefix,
                                               const std::atomic<bool> &cancel, const QStringList &within = {});
};
