// The backup-set windows of the online set and of the network-drive set:
// opening, Save and Cancel, and the smaller actions of the tab.

#include "backup/BackupViewController.h"

#include "backup/BackupSetWindow.h"
#include "backup/CenteredWindow.h"
#include "backup/DedupBackupContainerViewController.h"
#include "backupset/BackupSetOutlineView.h"
#include "backupset/FileSystemController.h"
#include "backupset/NetworkSystemController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityVolumes.h"
#include "session/AccountFiles.h"
#include "session/DaemonClient.h"
#include "session/Session.h"

#include <QFile>
#include <QPointer>
#include <QSet>

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

QString applicationFile(int number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

// Collapses the list to a set so that order and duplicates don't matter when onlineChangesSaved()
// compares it with the set read back from disk.
QSet<QString> pathSet(const QVariantList &list)
{
    QSet<QString> set;
    for (const QVariant &entry : list)
        set.insert(entry.toString());
    return set;
}

// The keys of a size list: its paths, whatever their measured sizes.
QSet<QString> sizeListPaths(AccountFiles &files, const QString &path, bool *exists)
{
    *exists = QFile::exists(path);
    // A list that can't be read becomes an empty map, so the returned set alone can't tell a
    // missing file from an empty one. The caller needs the exists flag for that.
    const QVariantMap list = files.readList(path).value_or(QVariantMap());
    return QSet<QString>(list.keyBegin(), list.keyEnd());
}

// saveSetTree() passes this through HCLocalizedString() when the tree reports that nothing was
// written.
const QString kSaveFailed = QStringLiteral("The backup set could not be saved. Your selection is kept; please try again.");

} // namespace

// --- The windows and their trees ---

BackupSetWindow *BackupViewController::makeSetWindow(const QString &title, bool networkDrive)
{
    auto *window = new BackupSetWindow(title);
    // The window is created without a parent, so the controller's end deletes it here. The window
    // is also the context object of the connection, so if it is destroyed first the lambda goes
    // with it and there is no second delete.
    connect(this, &QObject::destroyed, window, [window] { delete window; });
    if (networkDrive) {
        connect(window->SaveButton(), &QPushButton::clicked, this, [this] { saveNetworkDriveChanges(); });
        connect(window->CancelButton(), &QPushButton::clicked, this, [this] { cancelNetworkBackepSetWindow(); });
    } else {
        connect(window->SaveButton(), &QPushButton::clicked, this, [this] { saveChanges(); });
        connect(window->CancelButton(), &QPushButton::clicked, this, [this] { cancelChanges(); });
    }
    // QDialog emits finished for the close box as well as for a close from code, so the
    // after-close steps hang on this signal and not on the buttons.
    connect(window, &QDialog::finished, this, [this, networkDrive] { setWindowClosed(networkDrive); });
    // Both windows take the tab's background.
    mColors.addBackgroundWindow(window);
    return window;
}

// Creates the window on the first call and returns the same one afterwards. The outline is tested
// separately on each call because the tree may not exist yet when the window is made; the first
// call that finds a tree attaches it, and later calls leave it alone.
BackupSetWindow *BackupViewController::backupsetWindow()
{
    if (!mBackupsetWindow) {
        mBackupsetWindow = makeSetWindow(tr("Backup Set"), false);
        styleTabWindows();
    }
    FileSystemController *tree = fileSystemController();
    if (tree && !mBackupsetWindow->outline())
        mBackupsetWindow->setOutline(new BackupSetOutlineView(tree));
    return mBackupsetWindow;
}

// Works in the same lazy way as backupsetWindow(), with the network tree: the window may exist for
// a while without an outline.
BackupSetWindow *BackupViewController::networksetWindow()
{
    if (!mNetworksetWindow)
        mNetworksetWindow = makeSetWindow(tr("Network and External Drive Backup Set"), true);
    NetworkSystemController *tree = networkSystemController();
    if (tree && !mNetworksetWindow->outline())
        mNetworksetWindow->setOutline(new BackupSetOutlineView(tree));
    return mNetworksetWindow;
}

// Before loadTreeControllers() has run there is no tree, and the result is the same empty set as
// for a tree that gives an empty selection.
QSet<QString> BackupViewController::onlineTreeSelection()
{
    FileSystemController *tree = fileSystemController();
    return tree ? tree->mController().getMaskedBackupSet() : QSet<QString>();
}

// With no tree, done is called with false before this method returns, so the caller takes its
// failed-save path and is not left waiting with Save disabled.
void BackupViewController::saveOnlineTree(std::function<void(bool written)> done)
{
    if (FileSystemController *tree = fileSystemController())
        tree->saveDataToDiskInBackground(std::move(done));
    else
        done(false);
}

// Puts the tree back to what the files hold. openSetWindow() and cancelChanges() use it to drop
// ticks that were never saved.
void BackupViewController::reloadOnlineTree()
{
    if (FileSystemController *tree = fileSystemController()) {
        tree->refreshLocalView();
        tree->loadDataFromDisk();
    }
}

void BackupViewController::saveNetworkDriveTree(std::function<void(bool written)> done)
{
    // As in saveOnlineTree(), a missing tree reports false at once, so saveSetTree() still gets
    // its answer.
    if (NetworkSystemController *tree = networkSystemController())
        tree->saveDataToDiskInBackground(std::move(done));
    else
        done(false);
}

void BackupViewController::reloadNetworkDriveTree()
{
    if (NetworkSystemController *tree = networkSystemController()) {
        tree->refreshLocalView();
        tree->loadDataFromDisk();
    }
}

// The window closed, by a button or its close box: the tables read the set
// again, and the session's steps follow.
void BackupViewController::setWindowClosed(bool networkDrive)
{
    if (networkDrive) {
        if (mNetworkDriveBackupSetViewController)
            mNetworkDriveBackupSetViewController->reloadMappedDriveBackupsetView();
    } else if (mBackupsetViewController) {
        // The set is read before the table reloads, so that the rows are redrawn from the new
        // contents.
        mBackupsetViewController->readBackupSetFromFile();
        mBackupsetViewController->reloadData();
    }
    // The set remembered at opening ends with the session. onlineChangesSaved() still needs it for
    // its comparison, so it must finish comparing before it closes the window.
    mBackupSetFiles.clear();
    setMainUI();
    mappedDriveAdded();
}

void BackupViewController::closeSetWindow(BackupSetWindow *window)
{
    // Clears a message left by a failed save, so it does not stay in the reused window.
    window->pleaseWait()->setText(QString());
    // A window that is already hidden is not closed again. This matters because endSave() can run
    // after the user has closed the window during the background write.
    if (window->isVisible())
        window->close();
}

// --- Save-changes notice ---

void BackupViewController::dismissSaveChanges()
{
    // Stopping the timer first means that a direct call, such as the one in changeBackupset(), is
    // not followed by a second, delayed dismissal.
    mDismissSaveChangesTimer.stop();
    // Tests the member instead of calling backupsetWindow(), which would create the window just to
    // enable its button.
    if (mBackupsetWindow)
        mBackupsetWindow->SaveButton()->setEnabled(true);
    if (mNetworksetWindow)
        mNetworksetWindow->SaveButton()->setEnabled(true);
    emit setSaveChangesBoxHiddenRequested(true);
}

bool BackupViewController::isDismissSaveChangesPending() const
{
    return mDismissSaveChangesTimer.isActive();
}

void BackupViewController::scheduleDismissSaveChanges()
{
    mDismissSaveChangesTimer.setSingleShot(true);
    // The timer is a member and this method can run many times, so the unique connection keeps one
    // timeout from calling the slot repeatedly. Qt can detect duplicates for a member function
    // pointer but not for a lambda.
    connect(&mDismissSaveChangesTimer, &QTimer::timeout, this, &BackupViewController::dismissSaveChanges,
            Qt::UniqueConnection);
    // Starting a timer that already runs restarts it, so the full delay counts from the latest
    // save.
    mDismissSaveChangesTimer.start(kDismissSaveChangesMs);
}

// --- A session of either window ---

// A session starts from the files: the saved set, the tree's ticks and the
// set table.
void BackupViewController::openSetWindow(bool networkDrive)
{
    mEnumNow = false;
    mIsSaveChanges = false;
    // Remembers the set as it was at opening. After an online save, onlineChangesSaved() compares
    // the written set with this copy to decide whether to enumerate. A set that can't be read
    // counts as empty.
    mBackupSetFiles =
        AccountFiles::setContent(AccountFiles::of(session()).readSet(mBackupSetFilePathValue).value_or(QStringList()))
            .toList();
    // The trees outlive the windows, so ticks from an earlier session may still be in them.
    // Reloading before the window shows replaces them with the saved state.
    if (networkDrive)
        reloadNetworkDriveTree();
    else
        reloadOnlineTree();
    if (mBackupsetViewController)
        mBackupsetViewController->readBackupSetFromFile();
    BackupSetWindow *window = networkDrive ? networksetWindow() : backupsetWindow();
    // The window is reused, so both controls are reset. saveSetTree() itself leaves Save disabled
    // after a successful write.
    window->pleaseWait()->setText(QString());
    window->SaveButton()->setEnabled(true);
    CenteredWindow::place(window);
    window->runModalSession();
}

// Save stays off while the tree writes. Nothing written: the window, the
// ticks and the daemon stay as they were, and the user can try again.
void BackupViewController::saveSetTree(BackupSetWindow *window, bool networkDrive, std::function<void()> saved)
{
    mIsSaveChanges = true;
    window->SaveButton()->setEnabled(false);
    // The tree writes in the background, and the controller or the window may be gone when it
    // answers. The saved callbacks hold raw pointers to both, so they must not run unless both
    // guards are still set.
    const QPointer<BackupViewController> self(this);
    const QPointer<BackupSetWindow> shown(window);
    auto done = [self, shown, networkDrive, saved = std::move(saved)](bool written) {
        if (!self || !shown)
            return;
        // On success the callback does the rest, including closing the window. Save stays disabled
        // and mIsSaveChanges stays true unless the callback or a later opening resets them.
        if (written) {
            saved();
            return;
        }
        trace(networkDrive ? QStringLiteral("Network-drive backup set not saved")
                           : QStringLiteral("Online backup set not saved"));
        // Undoes the two steps taken before the write, so that the next click on Save starts from
        // the same state as this one.
        self->mIsSaveChanges = false;
        shown->pleaseWait()->setText(HCLocalizedString(kSaveFailed));
        shown->SaveButton()->setEnabled(true);
    };
    if (networkDrive)
        saveNetworkDriveTree(std::move(done));
    else
        saveOnlineTree(std::move(done));
}

// --- The online set ---

void BackupViewController::changeBackupset()
{
    // Runs before the check for a running backup, so the save notice is taken down even when the
    // change is then refused.
    dismissSaveChanges();
    // Without a dedup server, a running backup blocks the window. With one, the window opens
    // anyway, and saveChanges() deals with the running backup when the user saves.
    if (!HCUtility::isDedupServer() && mBackupRunningFlag) {
        doNotAllowBackupsetModification();
        return;
    }
    openSetWindow(false);
}

void BackupViewController::saveChanges()
{
    BackupSetWindow *window = backupsetWindow();
    mEnumNow = false;
    // Must be read before saveSetTree() overwrites the file, or the comparison below would be
    // between the new set and itself.
    const QStringList savedSet =
        AccountFiles::of(session()).readSet(applicationFile(ApplicationFile::BackupsetPath)).value_or(QStringList());
    const QSet<QString> saved(savedSet.cbegin(), savedSet.cend());
    QSet<QString> selection = onlineTreeSelection();
    // The device list is refreshed first because the loop asks about each path. Network paths
    // leave this local copy only, not the tree. For example, a saved set of C:/Docs and ticks on
    // C:/Docs and N:/Share, with N: a network drive, compare as equal.
    HCUtility::updateListOfNetworkDevices();
    for (auto it = selection.begin(); it != selection.end();) {
        // erase() invalidates the iterator and returns the next valid one, so the loop advances by
        // itself only when nothing was removed.
        if (HCUtility::IsNetworkDrive(*it))
            it = selection.erase(it);
        else
            ++it;
    }
    // An empty saved set never counts as unchanged, even when the selection is empty too.
    const bool unchanged = !saved.isEmpty() && saved == selection;
    const bool dedup = HCUtility::isDedupServer();
    if (dedup && HCUtility::checkDedupStatusFromPlist()) {
        // In this case mEnumNow is set without a question. Otherwise the user is asked only if the
        // set differs and a backup is running, and an unchanged set goes straight to the save.
        if (isCDPOfDedup()) {
            mEnumNow = true;
        } else if (!unchanged && isAnyBackupRinning()) {
            const QString title = HCLocalizedString(QStringLiteral("ApplicationFullName"));
            const qint64 answer = ask(HCLocalizedString(QStringLiteral(
                                          "Backupset content is changed during ongoing backup operation . Do you like "
                                          "to restart backup with existing change?")),
                                      title, {HCLocalizedString(QStringLiteral("Yes")), HCLocalizedString(QStringLiteral("No"))});
            if (answer == AlertAnswer::kFirstButton) {
                // The dedup status is read again because it may have changed while the question
                // was open. If it still holds, an answer other than Yes closes the window without
                // writing the ticks. If not, the save goes on with mEnumNow false.
                mEnumNow = true;
            } else if (HCUtility::checkDedupStatusFromPlist()) {
                endSave(window);
                return;
            }
        }
    }
    // unchanged is captured by value because it describes the file before the write and can't be
    // worked out again afterwards.
    saveSetTree(window, false, [this, window, unchanged, dedup] { onlineChangesSaved(window, unchanged, dedup); });
}

void BackupViewController::onlineChangesSaved(BackupSetWindow *window, bool unchanged, bool dedup)
{
    const QString sizeList = applicationFile(HCUtility::isDedupUser() ? ApplicationFile::DedupBackupsetSize
                                                                      : ApplicationFile::BackupsetSizePath);
    // The daemon is told only if the size list both reads and exists on disk.
    const bool sizeListRead = AccountFiles::of(session()).readList(sizeList).has_value();
    if (sizeListRead && QFile::exists(sizeList))
        sendBackupSetChanged();
    emit updateDetailsServerRequested(QStringLiteral("OnlineBackupSet"));
    if (dedup) {
        // Reads back what was really written. Enumeration is skipped if the selection matched the
        // saved set or the file now equals the set at opening, so either test is enough.
        const QStringList nowSet =
            AccountFiles::of(session()).readSet(applicationFile(ApplicationFile::BackupsetPath)).value_or(QStringList());
        const QSet<QString> now(nowSet.cbegin(), nowSet.cend());
        if (unchanged || now == pathSet(mBackupSetFiles)) {
            window->SaveButton()->setEnabled(true);
        } else {
            // An emptied set also stops the countdown to the next backup.
            if (now.isEmpty())
                invalidateSecondsTimer();
            startEnumerationForFiles(QVariant());
        }
    }
    // Comes last because closing the window clears mBackupSetFiles, which the comparison above
    // uses.
    endSave(window);
}

void BackupViewController::endSave(BackupSetWindow *window)
{
    // Closing a visible window already runs the two calls below through setWindowClosed(). They
    // are repeated for a window that was closed before the write ended, where closeSetWindow()
    // does not close anything.
    closeSetWindow(window);
    setMainUI();
    mappedDriveAdded();
}

void BackupViewController::cancelChanges()
{
    // The ticks live in the tree and not in the window, so closing alone would not discard them.
    reloadOnlineTree();
    if (mBackupsetViewController)
        mBackupsetViewController->readBackupSetFromFile();
    closeSetWindow(backupsetWindow());
}

void BackupViewController::closeBackupsetWindow()
{
    if (mBackupsetWindow)
        closeSetWindow(mBackupsetWindow);
}

void BackupViewController::sendBackupSetChanged()
{
    // Without a session nothing is sent. saveNetworkDriveChanges() uses this message too, with the
    // same ChangeType.
    if (Session *current = session())
        current->daemon().sendDataTag({{QStringLiteral("type"), QStringLiteral("BackupSetChanged")},
                           {QStringLiteral("data"), QVariantMap{{QStringLiteral("Profile"), consoleUserName()},
                                                                {QStringLiteral("UserName"), User::sharedUser()->UserName()},
                                                                {QStringLiteral("ChangeType"), QStringLiteral("Online")}}}},
                          0);
}

// --- The network-drive set ---

void BackupViewController::changeBackupSetMappedDrive()
{
    const QString title = HCLocalizedString(QStringLiteral("ApplicationFullName"));
    // The refusal comes before anything is touched, so a notice or timer from an earlier save
    // stays as it was.
    if (HCUtility::isDedupServer() && mIsNetworkDriveBackupRunning) {
        ask(HCLocalizedString(QStringLiteral("Network and External drive backup is in progress. To modify backupset, "
                                             "please stop current backup operation or wait until it is completed.\n")),
            title, {HCLocalizedString(QStringLiteral("OK"))});
        return;
    }
    setBackupSetSelectionButtons();
    dismissSaveChanges();
    openSetWindow(true);
}

void BackupViewController::saveNetworkDriveChanges()
{
    BackupSetWindow *window = networksetWindow();
    mEnumNow = false;
    // The drives' size list: its paths tell a change, not its sizes, which
    // move with the used bytes of each volume.
    const QString sizeList = applicationFile(ApplicationFile::networkDriveSizePath);
    bool existedBefore = false;
    // Taken before the write, as the file will then hold the new list. existedBefore separates a
    // list that was missing from one that had no paths.
    const QSet<QString> before = sizeListPaths(AccountFiles::of(session()), sizeList, &existedBefore);
    saveSetTree(window, true, [this, window, sizeList, before, existedBefore] {
        reloadOnlineTree();
        bool existsAfter = false;
        const QSet<QString> after = sizeListPaths(AccountFiles::of(session()), sizeList, &existsAfter);
        // With X: before and X: and Y: after, the daemon is told; with the same drives and other
        // sizes it is not. A list that has just appeared counts as a change even without paths,
        // and one that no longer exists sends nothing.
        if (existsAfter && (!existedBefore || before != after))
            sendBackupSetChanged();
        emit updateDetailsServerRequested(QStringLiteral("OnlineBackupSet"));
        // Save was disabled for the write, and dismissSaveChanges() enables it again when this
        // timer fires, unless a new opening does so earlier.
        scheduleDismissSaveChanges();
        closeSetWindow(window);
    });
}

void BackupViewController::cancelNetworkBackepSetWindow()
{
    // Unlike cancelChanges(), this does not reload the tree: unsaved ticks stay in it until
    // openSetWindow() reloads it for the next session.
    closeSetWindow(networksetWindow());
}

void BackupViewController::doNotAllowBackupsetModification()
{
    // The set table's alert, so both places refuse with the same words.
    if (mBackupsetViewController) {
        mBackupsetViewController->doNotAllowBackupsetModification();
        return;
    }
    // Used while the set table does not exist yet.
    ask(HCLocalizedString(QStringLiteral("Online backup is in progress. To modify backupset, please stop current backup "
                                         "operation or wait until it is completed.")),
        HCLocalizedString(QStringLiteral("ApplicationFullName")), {HCLocalizedString(QStringLiteral("OK"))});
}
