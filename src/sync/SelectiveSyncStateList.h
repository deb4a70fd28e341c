#pragma once

#include "sync/SyncTreeViewController.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// The selective-sync window's list of folder states and its rules, apart
// from any widget: how a listing fills the tree and the list, what a click
// does to the list, whether Save must ask first, and how unsaved changes
// are put back. The map file holds full remote path -> "1", "0" or "-1".
class SelectiveSyncStateList {
public:
    struct Entry {
        QString path;
        QString state;
    };

    static const QString kChecked;
    static const QString kUnchecked;
    static const QString kMixed;
    // A folder the window never shows, nor anything below it.
    static const QString kOutOfBox;

    // The map file: empty when missing or unreadable.
    static QVariantMap readMap(const QString &path);
    // Whole and atomic, mode 0644.
    static bool writeMap(const QString &path, const QVariantMap &map);

    void loadFromMap(const QVariantMap &map);
    QList<Entry> &entries() { return mEntries; }
    const QList<Entry> &entries() const { return mEntries; }
    // The first entry of the path, or -1.
    int indexOf(const QString &path) const;
    bool hasEntry(const QString &path) const { return indexOf(path) >= 0; }
    QString stateOf(const QString &path) const;
    void append(const QString &path, const QString &state) { mEntries.append({path, state}); }
    // Path -> state; of two entries with one path the later wins.
    QVariantMap toMap() const;

    // Save asks first: more entries than the map has keys, or a folder
    // synced in the map and not synced here.
    bool savePromptDue(const QVariantMap &map) const;
    bool differsFrom(const QVariantMap &map) const { return toMap() != map; }

    // --- What a click changes, in order: the entries of the node, those
    // below it, then those of its ancestors (and their boxes). ---
    void toggleItemState(SyncTreeViewNode *node, const QString &state);
    void updatePlistWithToggleState(const QString &path, const QString &state);
    void updatechildsState(SyncTreeViewNode *node, const QString &state);
    void updateParentsState(SyncTreeViewNode *node, const QString &state);
    // Every entry strictly below the path (whole components) is in state.
    bool areAllChildsHaveSameState(const QString &path, const QString &state) const;

    // A finished listing of folder parent: the nodes of its rows, to become
    // its children (in listing order, folders first); the list gains an
    // entry for each new folder. Rows that are not one plain name below
    // parent, and the reserved folder with its subtree, are left out (the
    // first kind traced).
    SyncTreeViewNode::Children addListedRows(SyncTreeViewController &tree, SyncTreeViewNode *parent, const QVariantList &rows,
                       const std::function<void(const QString &)> &trace);
    // Unsaved states back to the map's; true when anything changed.
    bool resetChanges(const QVariantMap &map, SyncTreeViewController &tree);
    // The root's box from its children.
    static void setRootNodeState(SyncTreeViewController &tree);

    // path lies strictly below ancestor, comparing whole components.
    static bool isBelow(const QString &path, const QString &ancestor);
    // One plain component: not empty, ".", "..", no "/" and no control character.
    static bool isPlainName(const QString &name);
    static bool isOutOfBox(const QString &path) { return path == kOutOfBox || isBelow(path, kOutOfBox); }
    static int stateNumber(const QString &state);
    static QString stateText(int state);

private:
    QList<Entry> mEntries;
};
