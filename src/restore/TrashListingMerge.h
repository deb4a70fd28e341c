#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <set>

// What one folder listing of the deduplicated trash becomes: its rows read
// against the trash restore set (the panel's paths, in its order) and the
// checked paths whose nodes are not loaded. No tree and no view. Paths are
// compared by whole components: "a/b" is neither a prefix of "a/bc" nor a
// folder above it.
struct TrashListingInput {
    QVariantList rows;
    // The listed folder's key: empty for the root, else its path.
    QString key;
    bool parentChecked = false;
    bool showHidden = false;
    bool isZarnUser = true;
    QStringList restoreSet;
    std::set<QString> savedPaths;
};

struct TrashListingNode {
    QString name;     // the node's last component
    QString path;     // the key the restore set names it by
    qint64 state = 0; // 1 on, 0 off, -1 mixed
    bool isDir = true;
    QString fileSize; // "-" for a folder
    QString version;
    QString date;
    qint64 bytes = 0;
};

struct TrashListingResult {
    QList<TrashListingNode> nodes;
    // Saved paths whose rows now carry the check, sorted.
    QStringList checkedPaths;
    // Saved paths in the listed folder that no row shows any more, sorted:
    // they have left the trash.
    QStringList vanishedPaths;
};

TrashListingResult mergeTrashListing(const TrashListingInput &input);

// The keys at or below a folder, for its refresh: whole components only, so
// a name with "*" or "?" is an ordinary name.
QStringList trashKeysBelow(const QStringList &keys, const QString &folder);

// The date column of a listed date: "yyyy/MM/dd HH:mm:ss" on storage-service
// accounts, "EEE LLL d HH:mm:ss yyyy" on others; empty when it does not read.
QString trashListingDateText(const QString &listed, bool isZarnUser);
