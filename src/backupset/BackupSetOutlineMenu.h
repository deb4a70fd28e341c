#pragma once

#include "backupset/BackupSetFileController.h"

#include <QMenu>

#include <memory>

// The outline's context menu: refresh first, the exclusion item second. The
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

private:
    void perform(BackupSetFileController::MenuItem item);

    BackupSetFileController *mController;
    QAction *mRefresh;
    QAction *mExclude;
    // The row may leave the tree while the menu is open.
    std::weak_ptr<TreeViewNode> mClicked;
    bool mClickedRow = false;
};
