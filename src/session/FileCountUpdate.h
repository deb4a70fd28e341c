#pragma once

#include <QString>
#include <QVariantMap>

// An "UpdateFileCount" message's data (also the counts of "enumDisplayFile")
// read by key. Every key is optional: a count update carries "backuptype",
// "fileCount" and "fileSize"; a delete carries "deleteAction". A value of
// the wrong type is traced; the details go on to the set view as they came.
struct FileCountUpdate {
    QString backupType;
    bool hasFileSize = false;
    bool deleteAction = false;
    QVariantMap details;

    // The online set's counts, for the set view.
    bool isOnlineCount() const { return backupType == QLatin1String("Online") && hasFileSize; }

    // type: the message's type, for the trace line.
    static FileCountUpdate read(const QString &type, const QVariantMap &details);
};
