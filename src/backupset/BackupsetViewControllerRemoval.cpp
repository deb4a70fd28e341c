// Removing rows from the set: the refusals, the confirmation panel, the
// tree's untick and save, and what the daemon hears.

#include "backupset/BackupsetViewController.h"

#include "backupset/BackupSetNotices.h"
#include "backupset/FileSystemController.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/rules/AlertPanelRules.h"
#include "session/SessionState.h"
#include "session/Session.h"
#include "ui/DraggableTableView.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// A dedup server account is never refused here, even while a backup runs; for it,
// deleteChosenItems settles a running backup with a restart question instead. With no session
// tabSays answers no, so edits are let through.
bool BackupsetViewController::refusesEdits() const
{
    return !HCUtility::isDedupServer() && tabSays(&SessionState::mBackupRunning);
}

QString BackupsetViewController::refusalText() const
{
    return HCLocalizedString(QStringLiteral("Online backup is in progress. To modify backupset, please stop current "
                                            "backup operation or wait until it is completed."));
}

void BackupsetViewController::doNotAllowBackupsetModification()
{
    ask(refusalText(), {HCLocalizedString(QStringLiteral("OK"))});
}

void BackupsetViewController::SendBackupSetChangeMessageToDaemon()
{
    BackupSetNotices::sendBackupSetChanged(session(), QStringLiteral("Online"));
}

void BackupsetViewController::updateDataPersistance()
{
    if (Session *current = session())
        current->updateDetailsServer(QStringLiteral("OnlineBackupSet"));
}

// Built on first use and kept for later removals. The guarded pointer turns null if the parent
// window destroys the panel, and the next call then builds a fresh one with its text view and
// confirm button.
QDialog *BackupsetViewController::removalPanel()
{
    if (mPanel)
        return mPanel;
    auto *panel = new QDialog(isViewLoaded() ? view()->window() : nullptr);
    panel->setObjectName(QStringLiteral("mFileListingPanel"));
    panel->setWindowTitle(appTitle());
    panel->resize(485, 232);
    auto *layout = new QVBoxLayout(panel);
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(panel);
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    header->addWidget(icon);
    auto *title = new QLabel(HCLocalizedString(QStringLiteral("The following items will be removed from the backup set:")),
                             panel);
    title->setObjectName(QStringLiteral("appNameLabel"));
    header->addWidget(title, 1);
    layout->addLayout(header);
    mTextView = new QPlainTextEdit(panel);
    mTextView->setReadOnly(true);
    // Long paths scroll sideways rather than wrap.
    mTextView->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(mTextView, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(HCLocalizedString(QStringLiteral("Cancel")), panel);
    mConfirmButton = new QPushButton(HCLocalizedString(QStringLiteral("Remove")), panel);
    mConfirmButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(mConfirmButton);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] { doNotDeleteSelectedItems(); });
    connect(mConfirmButton, &QPushButton::clicked, this, [this] { deleteChosenItems(); });
    // Runs when the panel is dismissed by Escape or its title bar. closePanel ends the panel as
    // accepted, so the two buttons do not pass through here.
    connect(panel, &QDialog::rejected, this, [this] { mPendingPaths.clear(); });
    // Fires however the panel ends, so a cancelled removal announces the set as well.
    connect(panel, &QDialog::finished, this, [this] { updateDataPersistance(); });
    mPanel = panel;
    return panel;
}

void BackupsetViewController::openPanel()
{
    // Must come first, since this call creates the text view filled next.
    QDialog *panel = removalPanel();
    mTextView->setPlainText(mPendingPaths.join(QLatin1Char('\n')));
    // open() returns at once. The removal goes on in the button handlers, so mPendingPaths has to
    // stay intact until one of them runs.
    panel->open();
    panel->raise();
}

// Leaves mPendingPaths alone, because ending as accepted skips the rejected handler; callers that
// are done with the paths clear them themselves. A panel that is absent or hidden is not ended, so
// no finished signal follows.
void BackupsetViewController::closePanel()
{
    if (mTextView)
        mTextView->clear();
    if (mPanel && mPanel->isVisible())
        mPanel->done(QDialog::Accepted);
}

void BackupsetViewController::reloadEditedTable()
{
    if (DraggableTableView *table = editedTable()) {
        table->clearSelection();
        table->viewport()->update();
    }
}

void BackupsetViewController::deleteIndexes(DraggableTableView *, const QList<int> &rows)
{
    deleteIndexes(rows);
}

// Only collects paths and opens the panel; the tree is untouched until deleteChosenItems. A locked
// change button ends the call silently, while a running backup shows the alert.
void BackupsetViewController::deleteIndexes(const QList<int> &rows)
{
    if (tabSays(&SessionState::isChangeButtonLocked))
        return;
    if (refusesEdits()) {
        doNotAllowBackupsetModification();
        return;
    }
    if (sendsSetChanges() && !HCUtility::isDedupServer() && !rows.isEmpty())
        SendBackupSetChangeMessageToDaemon();
    mPendingPaths.clear();
    for (int row : rows) {
        // A row number without a node is skipped, so rows 0 and 7 with nothing at 7 leave one
        // path.
        if (const FileSystemNode *node = editedModel().row(row))
            mPendingPaths << node->fullPath();
    }
    if (mPendingPaths.isEmpty()) {
        updateDataPersistance();
        return;
    }
    // The panel's end announces the set (its finished signal).
    openPanel();
}

void BackupsetViewController::doNotDeleteSelectedItems()
{
    mPendingPaths.clear();
    closePanel();
}

// Works on mPendingPaths, filled by deleteIndexes or deleteAllItems. In enumerated mode a running
// backup that is not continuous needs the user's consent first; a continuous one switches
// enumeration back on without asking.
void BackupsetViewController::deleteChosenItems()
{
    emit enumNowRequested(false);
    if (BackupSetRows::isEnumeratedMode()) {
        const bool continuous = tabSays(&SessionState::isCDPOfDedup);
        if (tabSays(&SessionState::isAnyBackupRinning) && !continuous) {
            // The panel is closed before the question appears. The paths survive this and are
            // still there for a Yes.
            closePanel();
            const QString restart = HCLocalizedString(QStringLiteral(
                "Backupset content is changed during ongoing backup operation. Do you like to restart backup with "
                "existing change?"));
            if (ask(restart, {HCLocalizedString(QStringLiteral("Yes")), HCLocalizedString(QStringLiteral("No"))})
                != AlertAnswer::kFirstButton) {
                // Answering No drops the paths, leaves the tree unchanged and keeps enumeration
                // switched off.
                mPendingPaths.clear();
                return;
            }
            emit enumNowRequested(true);
        } else if (continuous) {
            emit enumNowRequested(true);
        }
    }
    const QStringList paths = mPendingPaths;
    if (FileSystemController *tree = treeController()) {
        tree->mController().removeNodesWithPathArray(paths);
        tree->mController().saveWithReload(true);
    }
    if (HCUtility::isDedupServer()) {
        emit enumNowRequested(true);
        emit startEnumerationForFilesRequested();
    } else if (!paths.isEmpty()) {
        SendBackupSetChangeMessageToDaemon();
    }
    // Has to precede finishRemoval, which empties the list this step compares against.
    handleTimeMachinePathRemoval();
    finishRemoval();
}

void BackupsetViewController::finishRemoval()
{
    reloadEditedTable();
    mPendingPaths.clear();
    // Read before closePanel hides the panel; read afterwards it would be false every time and the
    // set would be announced twice. It is already false when the restart question closed the panel
    // or deleteAllItems never opened it.
    const bool panelShown = mPanel && mPanel->isVisible();
    closePanel();
    // Closing a shown panel announces the set through its finished signal.
    if (!panelShown)
        updateDataPersistance();
}

void BackupsetViewController::deleteSeletedItems()
{
    if (refusesEdits()) {
        doNotAllowBackupsetModification();
        return;
    }
    DraggableTableView *table = editedTable();
    deleteIndexes(table ? table->selectedRowIndexes() : QList<int>());
    updateDataPersistance();
}

void BackupsetViewController::deleteAllItems()
{
    if (refusesEdits()) {
        doNotAllowBackupsetModification();
        return;
    }
    emit enumNowRequested(false);
    const QString question = HCLocalizedString(QStringLiteral("Are you sure you want to remove all item(s) from backup set ?"));
    if (ask(question, {HCLocalizedString(QStringLiteral("Yes")), HCLocalizedString(QStringLiteral("No"))})
        == AlertAnswer::kFirstButton) {
        // Keeps a timed refresh from rebuilding the rows while they are being removed. The
        // question above stands in for the removal panel, so deleteChosenItems is called directly.
        stopTimer();
        mPendingPaths.clear();
        for (const FileSystemNode &row : editedModel().rows())
            mPendingPaths << row.fullPath();
        deleteChosenItems();
        startBackupSetTimer();
        // The pending list is empty by now whichever way deleteChosenItems ended, so this call
        // reaches handleTimeMachine(), which the earlier call skips when there were paths.
        handleTimeMachinePathRemoval();
    }
    reloadEditedTable();
    updateDataPersistance();
}

void BackupsetViewController::handleTimeMachinePathRemoval()
{
    FileSystemController *tree = treeController();
    if (!tree)
        return;
    if (mPendingPaths.isEmpty())
        tree->handleTimeMachine();
    const std::optional<QStringList> list = tree->readTimeMachineList();
    if (!list)
        return;
    for (const QString &entry : *list) {
        // Matches whole paths only: with "/a" and "/b" pending and "/b" and "/c" listed, just "/b"
        // is handled, and an entry beneath a removed folder is not.
        if (mPendingPaths.contains(entry))
            tree->handleTimeMachinePath(entry);
    }
}

// Passes on every row of mModel, not of editedModel(), so a subclass that edits another table does
// not change what is sent.
void BackupsetViewController::forStartEnumerationForFiles()
{
    if (!BackupSetRows::isEnumeratedMode())
        return;
    QStringList paths;
    for (const FileSystemNode &row : mModel.rows())
        paths << row.fullPath();
    performDeleteFromEnumeratedBackupsetWithFiles(paths);
}

void BackupsetViewController::performDeleteFromEnumeratedBackupsetWithFiles(const QStringList &files)
{
    if (!BackupSetRows::isEnumeratedMode())
        return;
    // With enumeration switched on during a backup, a new enumeration is requested and the files
    // are not used. In the other cases the daemon gets them as a delete operation.
    if (tabSays(&SessionState::enumNow) && tabSays(&SessionState::isAnyBackupRinning)) {
        emit startEnumerationForFilesRequested();
        return;
    }
    BackupSetNotices::sendDeleteOperation(session(), files);
}
