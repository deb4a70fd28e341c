#include "backupset/BackupSetOutlineMenu.h"

#include "foundation/config/HCLocalizedString.h"

BackupSetOutlineMenu::BackupSetOutlineMenu(BackupSetFileController *controller, QWidget *parent)
    : QMenu(parent)
    , mController(controller)
    , mRefresh(addAction(HCLocalizedString(QStringLiteral("Refresh"))))
    , mExclude(addAction(HCLocalizedString(QStringLiteral("Exclude this folder from backup"))))
{
    connect(mRefresh, &QAction::triggered, this, [this] { perform(BackupSetFileController::MenuItem::Refresh); });
    connect(mExclude, &QAction::triggered, this, [this] { perform(BackupSetFileController::MenuItem::Exclude); });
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
}

void BackupSetOutlineMenu::perform(BackupSetFileController::MenuItem item)
{
    const TreeViewNodePtr clicked = mClicked.lock();
    // A row that left the tree meanwhile is not taken for a click outside.
    if (mClickedRow && !clicked)
        return;
    mController->performMenuItem(item, clicked);
}
