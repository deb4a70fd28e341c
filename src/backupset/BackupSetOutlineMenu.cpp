#include "backupset/BackupSetOutlineMenu.h"

#include "foundation/config/HCLocalizedString.h"

BackupSetOutlineMenu::BackupSetOutlineMenu(BackupSetFileController *controller, QWidget *parent)
    : QMenu(parent)
    , mController(controller)
    , mRefresh(addAction(HCLocalizedString(QStringLiteral("Refresh"))))
    , mExclude(addAction(HCLocalizedString(QStringLiteral("Exclude this folder from backup"))))
    , mReload(addAction(HCLocalizedString(QStringLiteral("Reload"))))
    , mDelete(addAction(HCLocalizedString(QStringLiteral("Remove from backup set"))))
    , mDeleteFullNode(addAction(HCLocalizedString(QStringLiteral("Remove from list"))))
{
    connect(mRefresh, &QAction::triggered, this, [this] { perform(BackupSetFileController::MenuItem::Refresh); });
    connect(mExclude, &QAction::triggered, this, [this] { perform(BackupSetFileController::MenuItem::Exclude); });
    connect(mReload, &QAction::triggered, this, [this] { mController->reload(); });
    connect(mDelete, &QAction::triggered, this, [this] { mController->Delete(clickedPath()); });
    connect(mDeleteFullNode, &QAction::triggered, this, [this] { mController->DeleteFullNode(clickedPath()); });
    connect(this, &QMenu::aboutToShow, this, [this] { mController->setContextMenuPresented(true); });
    connect(this, &QMenu::aboutToHide, this, [this] { mController->setContextMenuPresented(false); });
}

void BackupSetOutlineMenu::prepare(const TreeViewNodePtr &clicked, bool outlineEnabled)
{
    using Item = BackupSetFileController::MenuItem;
    setTitle(mController->contextMenuTitle());
    mClicked = clicked;
    mClickedRow = clicked != nullptr;
    bool exclusionAllowed = true;
    if (const auto item = mController->menuNeedsUpdate(title(), clicked)) {
        mExclude->setText(item->title);
        exclusionAllowed = item->enabled;
    }
    bool visible = true;
    mRefresh->setEnabled(mController->validateMenuItem(Item::Refresh, clicked, outlineEnabled, &visible));
    mRefresh->setVisible(visible);
    const bool valid = mController->validateMenuItem(Item::Exclude, clicked, outlineEnabled, &visible);
    mExclude->setEnabled(valid && exclusionAllowed);
    mExclude->setVisible(visible && !mController->isExclusionItemHidden());
    // A reload waits for no load: it is offered only while none runs.
    mReload->setEnabled(outlineEnabled && mController->isThreadRunning() == 0);
    const bool row = outlineEnabled && clicked && clicked != mController->mController().mDummyNode();
    // Nothing changes what is backed up unless the user sees it: removing a
    // path unticks its row, so it is offered only for a ticked one; a row
    // leaves the list only while it shows nothing chosen, since what was
    // chosen under it would go with it.
    const qint64 state = row ? mController->objectValueForColumn(QStringLiteral("checkState"), clicked).toLongLong() : 0;
    mDelete->setEnabled(row && state == 1);
    mDeleteFullNode->setEnabled(row && state == 0);
    for (QAction *action : {mReload, mDelete, mDeleteFullNode})
        action->setVisible(outlineEnabled);
}

QString BackupSetOutlineMenu::clickedPath() const
{
    const TreeViewNodePtr clicked = mClicked.lock();
    return clicked ? clicked->fullPath() : QString();
}

void BackupSetOutlineMenu::perform(BackupSetFileController::MenuItem item)
{
    const TreeViewNodePtr clicked = mClicked.lock();
    // A row that left the tree meanwhile is not taken for a click outside.
    if (mClickedRow && !clicked)
        return;
    mController->performMenuItem(item, clicked);
}
