#pragma once

#include "backupset/TreeViewController.h"

#include <QString>
#include <QStringList>

// A delegate that records what the model asked of it.
class RecordingTreeDelegate : public TreeViewControllerProtocol {
public:
    QStringList calls;
    void saveHistoryDataToDisk() override { calls << QStringLiteral("history"); }
    void saveEmptyDataToDisk() override { calls << QStringLiteral("empty"); }
    bool saveDataToDisk() override
    {
        calls << QStringLiteral("save");
        return true;
    }
    void setmCancelOperation(bool cancel) override { calls << (cancel ? QStringLiteral("cancel") : QStringLiteral("go")); }
    void reloadData() override { calls << QStringLiteral("reload"); }
};

class RecordingLocalTreeDelegate : public RecordingTreeDelegate, public LocalTreeDelegate {};

class RecordingRestoreTreeDelegate : public RecordingTreeDelegate, public SavesOnToggleDelegate {};

// Builds small trees: each folder added through it is expanded, as if the
// outline had opened it.
struct TreeBuilder {
    TreeViewController &tree;

    TreeViewNodePtr add(const TreeViewNodePtr &parent, const QString &name, qint64 state, bool isDir = true)
    {
        const QString path = parent->fullPath() + QLatin1Char('/') + name;
        TreeViewNodePtr node =
            TreeViewNode::create(path, parent, state, isDir, QStringLiteral("-"), QString(), QVariant(), &tree.mMapTable());
        parent->children();
        parent->appendChild(node);
        return node;
    }

    // Nodes for every component of a path below the parent.
    TreeViewNodePtr addPath(TreeViewNodePtr parent, const QString &relative, qint64 state)
    {
        for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            const TreeViewNodePtr existing = tree.mMapTable().value(parent->fullPath() + QLatin1Char('/') + part);
            parent = existing ? existing : add(parent, part, state);
        }
        return parent;
    }
};
