#pragma once

#include "backupset/BackupSetFileController.h"

#include <QMenu>

#include <memory>

// The outline's context menu: refresh first, the exclusion item second, then
// the window's own actions (reload the tree, take the row's path out of the
// set, take the row out of the tree). The
// tree controller works out its titles, visibility and enabling each time
// it opens, and its actions reach the controller's dispatcher with the row
// that was clicked when it opened.
class BackupSetOutlineMenu : public QMenu {
    Q_OBJECT
public:
    BackupSetOutlineMenu(BackupSetFileController *controller, QWidget *parent = nullptr);

    // Brings the items in line with a click on clicked (null: outside any
    // row) in an outline that is enabled or not.
    void prepare(const TreeViewNodePtr &clicked, bool outlineEnabled);
    QAction *refreshItem() const { return mRefresh; }
    QAction *exclusionItem() const { return mExclude; }
    QAction *reloadItem() const { return mReload; }
    QAction *deleteItem() const { return mDelete; }
    QAction *deleteFullNodeItem() const { return mDeleteFullNode; }

private:
    void perform(BackupSetFileController::MenuItem item);
    // The clicked row's path for the path actions; empty without one.
    QString clickedPath() const;

    BackupSetFileController *mController;
    QAction *mRefresh;
    QAction *mExclude;
    QAction *mReload;
    QAction *mDelete;
    QAction *mDeleteFullNode;
    // The row may leave the tree while the menu is open.
    std::weak_ptr<TreeViewNode> mClicked;
    bool mClickedRow = false;
};
