#pragma once

#include "backupset/TreeOutline.h"

#include <QPointer>
#include <QTreeView>

class BackupSetFileController;
class BackupSetOutlineMenu;
class BackupSetTreeModel;
class QLabel;

// The outline of a backup-set tree: check box, name with icon, size and
// date columns over the tree's model. Expansions, collapses, double clicks
// and clicks go to the controller.
class BackupSetOutlineView : public QTreeView, public TreeOutline {
    Q_OBJECT
public:
    explicit BackupSetOutlineView(BackupSetFileController *controller, QWidget *parent = nullptr);
    ~BackupSetOutlineView() override;

    BackupSetTreeModel *treeModel() const { return mModel; }
    // Opened by a right click, for the row under it.
    BackupSetOutlineMenu *contextMenu() const { return mMenu; }

    void reloadData() override;
    void resetData() override;
    void expandItem(const TreeViewNodePtr &node) override;
    void collapseItem(const TreeViewNodePtr &node) override;
    bool isItemExpanded(const TreeViewNodePtr &node) const override;
    void reloadItem(const TreeViewNodePtr &node) override;
    // Shown along the bottom of the rows while the text is not empty, beside
    // the outline in its window, where a screen reader reads it (a view's
    // own children are not among its cells).
    void showSetNotice(const QString &text) override;
    QString setNotice() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    // A folder showing only part of its rows gets the next ones once its
    // last row shown is in view, wherever it is in the outline.
    void fetchRowsInView();
    void placeNotice();

    BackupSetFileController *mController;
    BackupSetTreeModel *mModel;
    BackupSetOutlineMenu *mMenu;
    bool mFetchQueued = false;
    // The outline's parent owns it once there is one.
    QPointer<QLabel> mNotice;
};
