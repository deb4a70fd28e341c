/*
 * Shows and edits the network and external-drive part of the backup set in a table of its own. It
 * works with two models: mNetworkModel feeds the visible table from the network-drive set and size
 * files, while the inherited mModel holds counted online rows. Refreshes go through
 * updateNetworkDriveSize, which reloads the visible rows and reports their total and whether the
 * files could be read. Removals go through the tree controller first, and the table follows.
 */
#include "backupset/NetworkDriveBackupSetViewController.h"

#include "backupset/FileSystemController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "session/AccountFiles.h"
#include "session/Session.h"
#include "session/SessionState.h"

NetworkDriveBackupSetViewController::NetworkDriveBackupSetViewController(QObject *parent)
    : BackupsetViewController(parent)
{
    setObjectName(QStringLiteral("NetworkDriveBackupSetView"));
    wireModel(mNetworkModel);
}

QWidget *NetworkDriveBackupSetViewController::loadView()
{
    QWidget *view = buildView(QStringLiteral("mMappedDriveBackupsetTableView"), tr("Files selected for network and external drive backup"),
                              &mNetworkModel);
    // The table is made inside buildView, so it is looked up among the new view's children. Until
    // this has run mMappedTable is null, which is why other methods check it.
    mMappedTable = view->findChild<DraggableTableView *>();
    // Dark until the appearance is applied.
    mMappedTable->setStyleSheet(QStringLiteral("QTableView { background: rgb(27, 27, 27); }"));
    return view;
}

void NetworkDriveBackupSetViewController::reloadMappedDriveBackupsetView()
{
    if (mMappedTable)
        mMappedTable->viewport()->update();
    refreshView();
    viewWillAppear();
}

void NetworkDriveBackupSetViewController::setTableMenu()
{
    // Asks for the view first, because the table used below is set by loadView.
    view();
    const QList<QAction *> actions = mMenu->actions();
    // Items are told apart by their position in the menu, so the order of the actions must match
    // the item constants. All but the two removal items are hidden.
    for (int item = 0; item < actions.size(); ++item)
        actions.at(item)->setVisible(item == RemoveSelectedItem || item == RemoveAllItem);
    mMappedTable->setProperty("orvaneMenu", QVariant::fromValue(mMenu.data()));
}

bool NetworkDriveBackupSetViewController::refusesEdits() const
{
    // Both conditions are needed: on other servers the set stays editable during a running backup.
    return HCUtility::isDedupServer() && tabSays(&SessionState::isNetworkDriveBackupRunning);
}

QString NetworkDriveBackupSetViewController::refusalText() const
{
    return HCLocalizedString(QStringLiteral("Network and External drive backup is in progress. To modify backupset, "
                                            "please stop current backup operation or wait until it is completed.\n"));
}

bool NetworkDriveBackupSetViewController::skipsRefresh(bool fromTimer) const
{
    // A stale size list holds back timer refreshes only; a refresh asked for in another way goes
    // ahead.
    return fromTimer && sizeListIsStale();
}

void NetworkDriveBackupSetViewController::showZeroTotal()
{
    // The online table owns the label's text.
    emit totalBackupSizeVisibilityRequested(false);
}

void NetworkDriveBackupSetViewController::refreshCountedRows()
{
    // The network-drive rows follow their files in both modes.
    updateNetworkDriveSize();
    if (BackupSetRows::isEnumeratedMode())
        countOnlineRows();
}

void NetworkDriveBackupSetViewController::checkForFileCountAndSize()
{
    updateNetworkDriveSize();
    countOnlineRows();
}

// Fills the inherited model, not the visible table. refreshCountedRows calls this in enumerated
// mode alone, checkForFileCountAndSize in either mode.
void NetworkDriveBackupSetViewController::countOnlineRows()
{
    BackupSetRows::CountedSource source;
    source.fileStatusNeedsSize = true;
    const BackupSetRows::Listing listing = BackupSetRows::countedRows(AccountFiles::of(session()), source);
    showEmptySetNotice(listing);
    applyCountedRows(mModel, listing, false);
}

// Can run before the view is loaded: the model and the signals are updated regardless, and the
// table is repainted if there is one.
void NetworkDriveBackupSetViewController::updateNetworkDriveSize()
{
    BackupSetRows::SizeListSource source;
    source.setFile = ApplicationFile::networkDriveBackupSetPath;
    source.sizeFile = ApplicationFile::networkDriveSizePath;
    source.genericMissingText = true;
    source.emptyWritesList = false;
    const BackupSetRows::Listing listing = BackupSetRows::sizeListRows(AccountFiles::of(session()), source);
    // An unreadable file, as opposed to an empty set, is what brings up the FDA controls. The flag
    // is kept here and sent at the end, after the rows are in place.
    mShowFDAControls = listing.unreadable;
    showEmptySetNotice(listing);
    emit totalBackupSizeMappedDriveTextRequested(BackupSetRows::totalSizeText(listing.total));
    mNetworkModel.setRows(listing.rows);
    if (mMappedTable)
        mMappedTable->viewport()->update();
    viewWillAppear();
    emit showFDAControlsRequested(mShowFDAControls);
}

void NetworkDriveBackupSetViewController::deleteChosenItems()
{
    // Works on a copy, so the count compared below is that of the paths taken from the tree, even
    // if the member changes meanwhile.
    const QStringList paths = mPendingPaths;
    FileSystemController *tree = treeController();
    if (tree) {
        tree->mController().removeNodesWithPathArray(paths);
        tree->mController().saveWithReload(true);
    }
    // Equal counts mean the whole table was chosen, given that each pending path is one of its
    // rows. With 3 paths and 3 rows the table is emptied at once, the set is saved and the main
    // view is asked to rebuild; with 2 of 3 the model is not touched here.
    if (paths.size() == mNetworkModel.rowCount()) {
        mNetworkModel.setRows({});
        if (tree)
            tree->saveDataToDiskInBackground();
        emit mainUIRequested();
    }
    finishRemoval();
    viewWillAppear();
}

void NetworkDriveBackupSetViewController::viewWillAppear()
{
    // The refresh methods call this too, possibly before any view exists.
    if (!isViewLoaded())
        return;
    if (mPanel)
        mPanel->setStyleSheet(QStringLiteral("QDialog { background: palette(window); }"));
    if (mMappedTable) {
        // Replaces the dark background that loadView put on the table.
        mMappedTable->setStyleSheet(QStringLiteral("QTableView { background: white; }"));
        mMappedTable->viewport()->update();
    }
}
