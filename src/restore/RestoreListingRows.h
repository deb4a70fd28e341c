#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "backupset/TreeViewController.h"

class FileListRows;

// What one finished folder listing of the restore tree becomes: the rows the
// listing controller gave, read against the restore set and the saved paths
// still waiting for their nodes. No tree and no view: the restore view makes
// the nodes from the answer.
struct RestoreListingInput {
    // The rows as maps (a drive's, the REST service's, a legacy listing's),
    // then a utility listing's rows read in place, their names relative to
    // utilityRowsFolder: what the listing controller's maps would hold,
    // without making them.
    QVariantList rows;
    const FileListRows *utilityRows = nullptr;
    QString utilityRowsFolder;
    // The listed folder's key (empty for the root), its node (the new nodes'
    // parent) and the node's full path.
    QString key;
    TreeViewNodePtr parent;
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

struct RestoreListingResult {
    // A node per row shown, the input's parent's child, in the rows' order;
    // neither in the parent's children nor in the tree's map yet. A file's
    // size is shown from its bytes; a date as restoreListingDateText gives it.
    QList<TreeViewNodePtr> nodes;
    // Each node's key in the tree's map (its full path), in the same order.
    QStringList keys;
    // Rows that come in checked: their paths leave the saved paths.
    QStringList checkedPaths;
    // Saved paths under the folder that no row shows any more, sorted.
    QStringList droppedPaths;
    // Rows whose name is empty, "/", "." or "..": each would stand for a
    // folder above it, so none becomes a node (the view traces them).
    QStringList unusableRows;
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

// A listing's rows (the deduplicated trash's) as new nodes below parent,
// entered in the tree's map: a row named by one component of its own
// becomes a child of the parent's path worked out once.
template <class Row>
QList<TreeViewNodePtr> newChildNodes(const QList<Row> &rows, const TreeViewNodePtr &parent, TreeViewNodeMap *map)
{
    QList<TreeViewNodePtr> nodes;
    nodes.reserve(rows.size());
    if (map)
        map->reserveMore(rows.size());
    const QString parentPath = parent ? parent->fullPath() : QString();
    for (const Row &row : rows) {
        TreeViewNodePtr node;
        if (parent && map && !row.name.isEmpty() && !row.name.contains(QLatin1Char('/'))) {
            node = TreeViewNode::createChild(row.name, treePathJoin(parentPath, row.name), parent, row.state,
                                             row.isDir, row.fileSize, row.date, map);
            node->setFileVersion(row.version);
        } else {
            node = TreeViewNode::create(row.name, parent, row.state, row.isDir, row.fileSize, row.version, row.date,
                                        map);
        }
        node->setMSize(row.bytes);
        nodes.append(std::move(node));
    }
    return nodes;
}
// Enters each node in the map under its key.
void enterNodes(const QList<TreeViewNodePtr> &nodes, const QStringList &keys, TreeViewNodeMap *map);
// The parent's children become the nodes, in the order.
void setChildrenInOrder(const TreeViewNodePtr &parent, QList<TreeViewNodePtr> nodes, const ChildOrder &order);

QString withoutTrailingSlash(QString path);
QString lastComponent(const QString &path);
// A row the tree shows: hidden names only when asked; the extended-attribute
// lists of a Time Machine store (its key ends in "Backups.backupdb") never.
bool isShown(const QString &fileName, const QString &key, bool showHidden);

// The restore set as one look-up: where each path stands first in the
// panel's order, and for each folder the first path below it. It reads the
// paths in place: they outlive it.
class SetIndex {
public:
    explicit SetIndex(const QStringList &paths);
    // 1 when a path equal to the row's comes first, -1 when one below it
    // does, 0 when none.
    qint64 stateFor(QStringView rowPath) const;

private:
    static constexpr qsizetype kNoPlace = std::numeric_limits<qsizetype>::max();
    struct Places {
        qsizetype equal = kNoPlace;
        qsizetype firstBelow = kNoPlace;
    };
    QHash<QStringView, Places> mPlaces;
};

// The saved paths a listing can confirm (all of them for the root, else
// those below the folder, whole components), each confirmed by a row that
// shows it or a folder above it. A row of the folder itself is one look-up
// of the pending paths by their first component below the folder.
class PendingPaths {
public:
    PendingPaths(const std::set<QString> &saved, const QString &folder, bool root);
    void confirm(QStringView rowPath);
    // The paths not confirmed, in order.
    QStringList left() const;
    bool isEmpty() const { return mLeft == 0; }

private:
    void confirmPlaces(qsizetype from, qsizetype to);

    // The pending paths in the saved set's order, and which are confirmed.
    QStringList mPaths;
    std::vector<bool> mConfirmed;
    qsizetype mLeft = 0;
    // What every pending path starts with: the folder and a slash, or
    // nothing for the root.
    QString mBase;
    // By a path one component below mBase: that pending path, and the
    // places of the pending paths below it.
    struct Below {
        qsizetype equal = -1;
        qsizetype from = 0;
        qsizetype to = 0;
    };
    QHash<QStringView, Below> mByChild;
};

} // namespace ListingRows
