// The local set table: its 6-second refresh from the set files, sorting,
// drops, removals with their confirmation panel, the used space on the
// destination, the full-disk-access controls and the pane's navigation.

#include "localbackup/LocalBackupViewController.h"

#include "backupset/BackupSetNotices.h"
#include "backupset/BackupSetRows.h"
#include "backupset/BackupSetTableModel.h"
#include "backupset/FileSystemController.h"
#include "backupset/LocalTreeViewController.h"
#include "backupset/TreeViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityVolumes.h"
#include "localbackup/LocalBackupSetRefresh.h"
#include "platform/AtomicFile.h"
#include "platform/MountRoot.h"
#include "session/AccountFiles.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "session/SessionValues.h"
#include "storage/operations/ZarnFolderSizeController.h"
#include "ui/DraggableTableView.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString localized(const char *key)
{
    return HCLocalizedString(QLatin1String(key));
}

} // namespace

// --- The refresh ---

void LocalBackupViewController::startBackupSetTimer()
{
    // Stopping first means the next refresh is a full 6000 ms away, however much of the previous
    // interval had passed.
    mSetTimer.stop();
    mSetTimer.start(6000);
}

void LocalBackupViewController::stopTimer()
{
    mSetTimer.stop();
}

void LocalBackupViewController::readBackupSetFromFile()
{
    UpdateLocalBackupSetSize(true);
}

void LocalBackupViewController::reloadData()
{
    mSetTable->viewport()->update();
}

// Passing true asks LocalBackupSetRefresh for a rebuild even when it would otherwise skip one;
// edits and sorts use it so the table follows at once. The table, the size label and the access
// flag change only when the result says rebuilt.
void LocalBackupViewController::UpdateLocalBackupSetSize(bool forced)
{
    if (!session()) {
        handleFDAControls();
        return;
    }
    const LocalBackupSetRefresh::Result result = LocalBackupSetRefresh::refresh(files(), forced);
    if (result.rebuilt) {
        mShowFDAControls = result.listing.unreadable;
        setBackupSetArray(result.listing.rows);
        // An empty total hides the label instead of showing a zero size, and clears it so that no
        // old figure can reappear with it.
        if (result.listing.total == 0) {
            mEstimatedLocalBackupSetSizeLabelView.hide();
            mEstimatedLocalBackupSetSizeLabelView.clear();
        } else {
            mEstimatedLocalBackupSetSizeLabelView.setText(BackupSetRows::totalSizeText(result.listing.total));
            mEstimatedLocalBackupSetSizeLabelView.show();
        }
        setMLocalBackupSetTableViewBGColor();
    }
    // Runs even when nothing was rebuilt, because the pane may have come on screen since the last
    // refresh and handleFDAControls does nothing while it is off screen.
    handleFDAControls();
}

// The single place in these methods where rows enter the model, so the repaint and the default
// message are brought up to date with each change.
void LocalBackupViewController::setBackupSetArray(const QList<FileSystemNode> &rows)
{
    mSetModel->setRows(rows);
    reloadData();
    addRemoveDefaultMessage();
}

// Plain paths carry no size or date, so the rows show "--" as their size until a refresh replaces
// them with rows read from the set.
void LocalBackupViewController::setLocalBackupSetArray(const QStringList &paths)
{
    QList<FileSystemNode> rows;
    for (const QString &path : paths)
        rows.append(FileSystemNode(path, QString(), QVariant(), false, QStringLiteral("--")));
    setBackupSetArray(rows);
}

QStringList LocalBackupViewController::localBackupSetArray() const
{
    QStringList paths;
    for (const FileSystemNode &row : mSetModel->rows())
        paths << row.fullPath();
    return paths;
}

QList<FileSystemNode> LocalBackupViewController::localBackupSetRows() const
{
    return mSetModel->rows();
}

void LocalBackupViewController::setMLocalBackupSetTableViewBGColor()
{
    mSetTable->setStyleSheet(QStringLiteral("QTableView { background: white; }"));
}

void LocalBackupViewController::setTableMenu()
{
    mTableMenuAttached = true;
}

// Sorts by name unless the key is fileVersion, which selects size, or modificationDate. The order
// lives only in the model: the next rebuilt refresh puts the rows back in the order of its
// listing.
void LocalBackupViewController::sortSetTable(const QString &key, bool ascending)
{
    const QList<int> selected = mSetTable->selectedRowIndexes();
    FileSystemNode::Comparator comparator = ascending ? &FileSystemNode::compareNameAscending
                                                      : &FileSystemNode::compareNameDescending;
    if (key == QLatin1String("fileVersion"))
        comparator = ascending ? &FileSystemNode::compareSizeAscending : &FileSystemNode::compareSizeDescending;
    else if (key == QLatin1String("modificationDate"))
        comparator = ascending ? &FileSystemNode::compareDateAscending : &FileSystemNode::compareDateDescending;
    if (selected.isEmpty()) {
        // With no selection to preserve, the set is read afresh before sorting, so the order is
        // applied to current sizes and dates.
        UpdateLocalBackupSetSize(true);
        QList<FileSystemNode> rows = mSetModel->rows();
        FileSystemNode::sortNodes(rows, comparator);
        setBackupSetArray(rows);
        return;
    }
    // The selection is remembered by path because sorting changes row numbers. Only the first
    // selected row is kept; if row 1 moves to row 4, row 4 is selected afterwards and any others
    // are dropped.
    const QString kept = mSetModel->row(selected.first()) ? mSetModel->row(selected.first())->fullPath() : QString();
    QList<FileSystemNode> rows = mSetModel->rows();
    FileSystemNode::sortNodes(rows, comparator);
    setBackupSetArray(rows);
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row).fullPath() == kept)
            mSetTable->selectRow(row);
    }
}

// --- Drops ---

bool LocalBackupViewController::validateDrop(const QMimeData *data) const
{
    // Answers only whether a drop may be offered. acceptDrop repeats the tests, since the lock or
    // the button can change between hovering and release.
    return data && data->hasUrls() && mLocalChangeBackupSetButton.isEnabled() && !mIsChangeButtonLocked;
}

bool LocalBackupViewController::acceptDrop(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return false;
    // The lock guards every edit of the set, not only the button.
    if (mIsChangeButtonLocked || !mLocalChangeBackupSetButton.isEnabled())
        return false;
    FileSystemController *tree = setTree();
    for (const QUrl &url : data->urls()) {
        // Links that are not local files are skipped one by one. The drop as a whole still counts
        // as accepted, even if none of its links could be added.
        if (url.isLocalFile() && tree)
            tree->addPathForBackup(url.toLocalFile(), true);
    }
    return true;
}

// --- Removal ---

FileSystemController *LocalBackupViewController::setTree()
{
    // A tree made just now has not read the set yet: saving it unread
    // would write an empty set.
    const bool made = !mLocalTreeView.isNull();
    // Here made is true when a tree view already existed before this call;
    // localTreeViewController() may create one, so the test has to come first.
    FileSystemController *tree = localTreeViewController()->fileSystemController();
    if (!made && tree) {
        // Only a tree that did not exist before is loaded here. An existing one is left as it is,
        // so callers that replace the set file must refresh it themselves, as restoreSetFromCopy
        // does.
        tree->refreshLocalView();
        tree->remoteLoadDataFromDisk();
    }
    return tree;
}

// The two reasons are treated differently: a locked set is refused silently, while a running
// backup also explains itself to the user.
bool LocalBackupViewController::refusesEdit()
{
    if (mIsChangeButtonLocked)
        return true;
    if (mBackupRunningFlag) {
        doNotAllowBackupsetModification();
        return true;
    }
    return false;
}

void LocalBackupViewController::doNotAllowBackupsetModification()
{
    if (Session *current = session())
        current->askUserWithTitle(localized("Local backup is in progress. To modify backupset, please stop current "
                                            "backup operation or wait until it is completed."),
                                  localized("ApplicationFullName"), {localized("OK")});
}

void LocalBackupViewController::SendBackupSetChangeMessageToDaemon()
{
    BackupSetNotices::sendBackupSetChanged(session(), QStringLiteral("Local"));
}

void LocalBackupViewController::updateLocalDataPersistance()
{
    if (Session *current = session())
        current->updateDetailsServer(QStringLiteral("LocalBackupSet"));
}

void LocalBackupViewController::removeSelectedItems()
{
    if (refusesEdit())
        return;
    deleteIndexes(mSetTable->selectedRowIndexes());
    updateLocalDataPersistance();
}

// Built on first use and kept for later. It also creates mTheTextView, so the text may be filled
// in only after this call.
QDialog *LocalBackupViewController::mFileListingPanel()
{
    if (mPanel)
        return mPanel;
    auto *panel = new QDialog(isViewLoaded() ? view()->window() : nullptr);
    panel->setObjectName(QStringLiteral("mFileListingPanel"));
    panel->setWindowTitle(localized("ApplicationFullName"));
    panel->setWindowModality(Qt::WindowModal);
    panel->resize(485, 232);
    auto *layout = new QVBoxLayout(panel);
    auto *title = new QLabel(localized("The following items will be removed from the backup set:"), panel);
    title->setObjectName(QStringLiteral("removeBackupsetWindowTitle"));
    layout->addWidget(title);
    mTheTextView = new QPlainTextEdit(panel);
    mTheTextView->setObjectName(QStringLiteral("theTextView"));
    mTheTextView->setReadOnly(true);
    mTheTextView->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(mTheTextView, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(localized("Cancel"), panel);
    mDeleteSelectedFiles = new QPushButton(localized("Delete"), panel);
    mDeleteSelectedFiles->setObjectName(QStringLiteral("mDeleteSelectedFiles"));
    mDeleteSelectedFiles->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(mDeleteSelectedFiles);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] { doNotDeleteSelectedItems(); });
    connect(mDeleteSelectedFiles, &QPushButton::clicked, this, [this] { deleteChosenItems(); });
    // Cancel, the Escape key and closeListingPanel all end as a rejection, and each drops the
    // pending paths. The finished signal that comes with it sends the set's details to the server.
    connect(panel, &QDialog::rejected, this, [this] { mPathsToBeDeleted.clear(); });
    connect(panel, &QDialog::finished, this, [this] { updateLocalDataPersistance(); });
    mPanel = panel;
    return panel;
}

void LocalBackupViewController::deleteIndexes(const QList<int> &rows)
{
    // Checked again although removeSelectedItems has done so, because this method can also be
    // called directly.
    if (refusesEdit())
        return;
    mPathsToBeDeleted.clear();
    if (!rows.isEmpty())
        SendBackupSetChangeMessageToDaemon();
    for (int row : rows) {
        // Paths are kept instead of row numbers, because a refresh while the panel is open can
        // renumber the rows. A number without a row is passed over.
        if (const FileSystemNode *node = mSetModel->row(row))
            mPathsToBeDeleted << node->fullPath();
    }
    if (mPathsToBeDeleted.isEmpty()) {
        updateLocalDataPersistance();
        return;
    }
    QDialog *panel = mFileListingPanel();
    mTheTextView->setPlainText(mPathsToBeDeleted.join(QLatin1Char('\n')));
    // open() returns at once, so nothing has been removed when this method ends. The removal
    // happens in deleteChosenItems, once Delete is clicked.
    panel->open();
    panel->raise();
}

void LocalBackupViewController::closeListingPanel()
{
    // Emptied here as well as in the rejected handler, since that handler does not run when the
    // panel is not visible.
    mPathsToBeDeleted.clear();
    if (mTheTextView)
        mTheTextView->clear();
    if (mPanel && mPanel->isVisible())
        mPanel->done(QDialog::Rejected);
}

void LocalBackupViewController::doNotDeleteSelectedItems()
{
    closeListingPanel();
}

// Puts a saved copy of the set in place of the current one before a removal. No copy is the normal
// case and counts as success; false means the rename failed and the caller must not go on.
bool LocalBackupViewController::restoreSetFromCopy()
{
    AccountFiles &accountFiles = files();
    const QString copy = accountFiles.pathOf(ApplicationFile::TempLocalBackupsetPath);
    if (!QFileInfo::exists(copy))
        return true;
    // One rename: the set is never missing, even for a moment.
    const QString set = accountFiles.pathOf(ApplicationFile::LocalBackupsetPath);
    if (::rename(QFile::encodeName(copy).constData(), QFile::encodeName(set).constData()) != 0) {
        trace(QStringLiteral("Could not put the saved local backup set back; nothing was removed"));
        return false;
    }
    // The set file has just been replaced, so an existing tree still holds the old content and
    // would save that if it were not refreshed.
    refreshFileSystemTree();
    return true;
}

void LocalBackupViewController::deleteChosenItems()
{
    // A copy is needed because closeListingPanel clears mPathsToBeDeleted, while the paths are
    // still used further down.
    const QStringList paths = mPathsToBeDeleted;
    if (!restoreSetFromCopy()) {
        closeListingPanel();
        return;
    }
    FileSystemController *tree = setTree();
    if (tree) {
        // Compares counts only: with 3 rows in the table and 3 paths chosen, the whole set is
        // cleared in one step. The timer is stopped meanwhile so that a refresh cannot read the
        // set halfway through.
        if (paths.size() == mSetModel->rowCount()) {
            stopTimer();
            tree->mController().removeAllNode();
            startBackupSetTimer();
        } else {
            // Saves the set and reloads the tree.
            tree->mController().removeNodesWithPathArray(paths);
        }
        if (!paths.isEmpty())
            SendBackupSetChangeMessageToDaemon();
    }
    handleTimeMachinePathRemoval(paths);
    mSetTable->clearSelection();
    // Must be read before the panel closes. Closing a visible panel emits finished, which already
    // updates the server details; without a visible panel the update has to be made here, so it
    // happens once either way.
    const bool panelShown = mPanel && mPanel->isVisible();
    closeListingPanel();
    if (!panelShown)
        updateLocalDataPersistance();
    UpdateLocalBackupSetSize(true);
    setMLocalBackupSetTableViewBGColor();
}

void LocalBackupViewController::removeAllItems()
{
    if (refusesEdit())
        return;
    Session *current = session();
    // Without a session the question cannot be asked, and nothing is removed. An answer other than
    // the first button, Yes, also leaves the set as it is.
    if (current
        && current->askUserWithTitle(localized("Are you sure you want to remove all item(s) from backup set ?"),
                                     localized("ApplicationFullName"), {localized("Yes"), localized("No")})
               == AlertAnswer::kFirstButton) {
        if (FileSystemController *tree = setTree())
            tree->mController().removeAllNode();
        // An empty list means everything was removed, which handleTimeMachinePathRemoval takes as
        // its signal to call handleTimeMachine.
        handleTimeMachinePathRemoval({});
        SendBackupSetChangeMessageToDaemon();
        UpdateLocalBackupSetSize(true);
    }
    updateLocalDataPersistance();
}

// After a partial removal, only the removed paths that also stand in the Time Machine list are
// handled. With an empty list handleTimeMachine runs instead, and the loop then finds no match.
void LocalBackupViewController::handleTimeMachinePathRemoval(const QStringList &removed)
{
    FileSystemController *tree = fileSystemController();
    if (!tree)
        return;
    if (removed.isEmpty())
        tree->handleTimeMachine();
    // No value means there is no list to compare with, which ends the work without an error.
    const std::optional<QStringList> list = tree->readTimeMachineList();
    if (!list)
        return;
    for (const QString &entry : *list) {
        if (removed.contains(entry))
            tree->handleTimeMachinePath(entry);
    }
}

// --- Used space ---

void LocalBackupViewController::stopUsedSpaceIndicator()
{
    mLocalBackupSpaceProgressIndicator.hide();
}

// Shows the indicator and starts a calculation whose result arrives later in one of the two
// delegate methods below. Every early return has to hide the indicator again, or it would go on
// showing with nothing behind it.
void LocalBackupViewController::updateLocalBackupUsedSapce()
{
    mLocalBackupSpaceProgressIndicator.show();
    Session *current = session();
    if (!current || current->state().flags.mIsReIndexInProgress) {
        stopUsedSpaceIndicator();
        return;
    }
    const QString destination =
        files().readText(files().pathOf(ApplicationFile::DestinationDrivePath)).value_or(QString()).trimmed();
    const QString volume = currentDestinationDrive();
    // The recorded destination must be writable and the chosen volume must really be mounted as
    // one. Otherwise the label keeps its last text and no calculation starts.
    if (destination.isEmpty() || !isWritable(destination) || volume.isEmpty()
        || !HCUtility::isVolume(platform::MountRoot::volumePath(volume))) {
        stopUsedSpaceIndicator();
        return;
    }
    // The controller is held as a member because its answer comes after this method returns.
    // Assigning a new one destroys the one from an earlier calculation.
    mFolderSizeController = std::make_unique<ZarnFolderSizeController>();
    mFolderSizeController->setDelegate(this);
    mFolderSizeController->setFilePath(QString());
    mFolderSizeController->setIsCalledFromRemoteViewController(false);
    mFolderSizeController->startLocalFolderSizeCalculation();
}

void LocalBackupViewController::FolderSizeCalculationDidFinishSuccessfullyWithOutput(ZarnFolderSizeController *,
                                                                                      const QVariantMap &output)
{
    // The drive database sums its sizes as a real number ("2048.0").
    bool number = false;
    // Read as a real number and then rounded: "2048.0" gives 2048, while reading that text as an
    // integer would fail. Text that is no number leaves number false, and size becomes -1.
    const double total = output.value(QStringLiteral("fileSize")).toString().toDouble(&number);
    const qlonglong size = number ? qRound64(total) : -1;
    // Every negative value is an error code of the query, never a size.
    if (!number || size < 0) {
        stopUsedSpaceIndicator();
        return;
    }
    const QString text = localized("Space used: %@").replace(QStringLiteral("%@"), HCUtility::formatedFileSizeAsString(size));
    // The file receives the plain byte count, such as 2048, while the label gets the formatted
    // size.
    platform::AtomicFile::write(files().pathOf(ApplicationFile::LocalDriveUsedSpace), QByteArray::number(size));
    setSizeToTextField(text);
}

// Shows zero but does not write the used-space file, so the last good figure there is kept.
void LocalBackupViewController::FolderSizeCalculationDidFailWithError(const QString &error, ZarnFolderSizeController *)
{
    setSizeToTextField(localized("Space used: 0 bytes"));
    SessionValues::trace(QStringLiteral("Unable to fetch folder size. Try later :%1").arg(error));
}

void LocalBackupViewController::setSizeToTextField(const QString &text)
{
    stopUsedSpaceIndicator();
    mSpaceUsedLabel.setText(text);
}

// --- Full disk access ---

void LocalBackupViewController::handleFDAControls()
{
    Session *current = session();
    // Off screen nothing is emitted, so the state is worked out again on a later refresh, once the
    // pane is showing.
    if (!current || !current->state().isLocalPaneOnScreen())
        return;
    if (!mShowFDAControls) {
        emit showFDAControlsRequested(false);
        return;
    }
    // The controls appear only if the size flag file exists and is empty. If it is missing or has
    // content, neither signal is sent and the controls stay as they were.
    const QFileInfo flag(files().pathOf(ApplicationFile::LocalBackupsetSizeFlagPath));
    if (flag.exists() && flag.size() == 0)
        emit showFDAControlsRequested(true);
}

// --- Navigation ---

void LocalBackupViewController::OnlineHelp()
{
    if (Session *current = session())
        current->openPage(
            QUrl(HCLocalizedString(QStringLiteral("HelpPagesHostURL")) + QStringLiteral("/help/Mac/local_backup.htm")));
}

void LocalBackupViewController::viewWasClicked(int clickCount)
{
    // The second click of a double click arrives with a count of 2 and is ignored, so it does not
    // start the calculation again.
    if (clickCount == 1)
        refreshUsedSpace();
}

void LocalBackupViewController::openLocalBkpDirectory()
{
    // The tooltip is preferred and the button's own text is used only when the tooltip is empty.
    const QString title = mBackupPathButton.toolTip().isEmpty() ? mBackupPathButton.text() : mBackupPathButton.toolTip();
    const qsizetype at = title.lastIndexOf(QStringLiteral("Path: "));
    // "Path: " is 6 characters long, so "Path: /Volumes/Disk" gives "/Volumes/Disk". Text without
    // that label is taken as the path itself, and the last occurrence counts if there are several.
    const QString path = at >= 0 ? title.mid(at + 6) : title;
    if (Session *current = session(); current && !path.isEmpty())
        current->openPage(QUrl::fromLocalFile(path));
}
