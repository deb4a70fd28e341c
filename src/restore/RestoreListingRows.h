#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <set>

#include "backupset/TreeViewController.h"

// What one finished folder listing of the restore tree becomes: the rows the
// listing controller gave, read against the restore set and the saved paths
// still waiting for their nodes. No tree and no view: the restore view makes
// the nodes from the answer.
struct RestoreListingInput {
    QVariantList rows;
    // The listed folder's key (empty for the root) and its node's full path.
    QString key;
    QString parentFullPath;
    bool parentChecked = false;
    bool showHidden = false;
    bool isZarnUser = true;
    bool isDedup = false;
    // The rows come from a backup drive's database.
    bool isDriveListing = false;
    // The chosen device as stored (wrapped).
    QString restoreDeviceId;
    // The restore-set panel's paths, in its order.
    QStringList restoreSet;
    // The tree's saved paths (sorted as the tree keeps them).
    std::set<QString> savedPaths;
};

struct RestoreListingNode {
    QString name;     // the node's last component
    QString fullPath; // the row's path in the account
    qint64 state = 0; // 1 on, 0 off, -1 mixed
    bool isDir = true;
    QString fileSize; // the size column's text; "-" for a folder
    QString version;
    QString date;     // the date column's text; empty when unreadable
    qint64 bytes = 0;
};

struct RestoreListingResult {
    QList<RestoreListingNode> nodes;
    // Rows that come in checked: their paths leave the saved paths.
    QStringList checkedPaths;
    // Saved paths under the folder that no row shows any more, sorted.
    QStringList droppedPaths;
    // A deduplicated drive's root answered with the device's own folder:
    // list that folder instead and make no node.
    bool listDeviceFolder = false;
};

RestoreListingResult restoreListingRowsToNodes(const RestoreListingInput &input);

// The date column's text of a listed date ("yyyy/MM/dd HH:mm:ss"): online
// listings show it as "MM/dd/yyyy HH:mm:ss", drive listings as it is; a date
// that does not read is shown empty.
QString restoreListingDateText(const QString &listed, bool isDriveListing);

// What the restore tree's and the deduplicated trash's listings share.
namespace ListingRows {

// The order of a listed folder's new children: the outline's sort
// descriptor (keys "fileName", "fileSize", "fileVersion",
// "modificationDate"), else the view's sort key, ascending.
struct ChildOrder {
    qint64 key = 0;
    bool ascending = true;
};
ChildOrder childOrder(const std::optional<TreeSortDescriptor> &descriptor, qint64 sortKey);

// A listing's rows (of the restore tree or the trash) as new nodes below
// parent, entered in the tree's map.
template <class Row>
QList<TreeViewNodePtr> newChildNodes(const QList<Row> &rows, const TreeViewNodePtr &parent, TreeViewNodeMap *map)
{
    QList<TreeViewNodePtr> nodes;
    nodes.reserve(rows.size());
    for (const Row &row : rows) {
        TreeViewNodePtr node =
            TreeViewNode::create(row.name, parent, row.state, row.isDir, row.fileSize, row.version, row.date, map);
        node->setMSize(row.bytes);
        nodes.append(node);
    }
    return nodes;
}
// The parent's children become the nodes, in the order.
void setChildrenInOrder(const TreeViewNodePtr &parent, const QList<TreeViewNodePtr> &nodes, const ChildOrder &order);

QString withoutTrailingSlash(QString path);
QString lastComponent(const QString &path);
// A row the tree shows: hidden names only when asked; the extended-attribute
// lists of a Time Machine store (its key ends in "Backups.backupdb") never.
bool isShown(const QString &fileName, const QString &key, bool showHidden);

// The restore set as two look-ups: where each path stands first in the
// panel's order, and for each folder the first path below it.
class SetIndex {
public:
    explicit SetIndex(const QStringList &paths);
    // 1 when a path equal to the row's comes first, -1 when one below it
    // does, 0 when none.
    qint64 stateFor(const QString &rowPath) const;

private:
    QHash<QString, qsizetype> mExact;
    QHash<QString, qsizetype> mFirstBelow;
};

// The saved paths a listing can confirm (all of them for the root, else
// those below the folder, whole components), each confirmed by a row that
// shows it or a folder above it.
class PendingPaths {
public:
    PendingPaths(const std::set<QString> &saved, const QString &folder, bool root);
    void confirm(const QString &rowPath);
    QStringList left() const { return QStringList(mPending.cbegin(), mPending.cend()); }
    bool isEmpty() const { return mPending.empty(); }

private:
    std::set<QString> mPending;
};

} // namespace ListingRows
