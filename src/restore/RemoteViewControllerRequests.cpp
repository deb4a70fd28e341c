// Restores asked of the daemon: the restore types of every view, Restore
// Now, the drag-out, and the way back to idle when a restore is abandoned or
// could not be sent.

#include "restore/RemoteViewController.h"

#include "restore/RemoteViewControllerControls.h"
#include "restore/RestoreRequest.h"
#include "restore/RestoreSourceVolume.h"
#include "restore/SearchViewController.h"
#include "restore/TrashDeduplicationViewController.h"
#include "restore/TrashViewController.h"

#include "account/TrustedDeviceCheck.h"
#include "account/TrustedDeviceWindow.h"
#include "ui/OVVerificationCodeAnimatedTextfield.h"
#include "daemonlink/CoreOperation.h"
#include "daemonlink/DaemonMessage.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/log/HCLogger.h"
#include "foundation/system/HCUtilityParsers.h"
#include "session/AccountFiles.h"
#include "session/DaemonClient.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "ui/ProgressViewController.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QPushButton>

namespace {

// Restores reach the daemon along one path: an entry point checks that a restore may start, sets
// the flags that say which kind it is, and a numbered type becomes a description that
// sendOperationToDaemonWithDetails completes and sends. Restore Now first writes the restore set
// to disk, while a drag-out carries its items in the description itself. The flags for search,
// trash and drag-out outlive the request, because undoWaitingRestore reads them to find which view
// must be put back. They must therefore be set before a start and cleared only after that routing.
QString ok()
{
    return HCLocalizedString(QStringLiteral("OK"));
}

QString applicationFile(int number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

// The session-log folder of restores, made when missing.
QString restoreSessionFolder()
{
    const QString folder = applicationFile(ApplicationFile::SessionLogsNewFolderPath) + QStringLiteral("/Restore");
    QDir().mkpath(folder);
    return folder;
}

} // namespace

// A double click on Restore Now starts one restore: the click it ends with is
// dropped.
bool RestoreButtonClickFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Qt delivers a double click as press, release, double-click press, release, so the button
    // emits clicked twice. The flag is set by the third event and is waiting when the second
    // clicked arrives. The event itself is passed on, so the button still behaves normally.
    if (event->type() == QEvent::MouseButtonDblClick)
        mIgnoreNextClick = true;
    return QObject::eventFilter(watched, event);
}

// Reading the flag also clears it, so one double click drops one click and the next single click
// counts again.
bool RestoreButtonClickFilter::takeIgnoredClick()
{
    const bool ignored = mIgnoreNextClick;
    mIgnoreNextClick = false;
    return ignored;
}

void RemoteViewController::alert(const QString &message, const QString &title)
{
    // Without a session there is nobody to ask, so the message is dropped. Text and title both go
    // through HCLocalizedString here, so callers hand over the untranslated wording.
    Session *session = this->session();
    if (!session)
        return;
    if (title.isEmpty())
        session->askUser(HCLocalizedString(message), {ok()});
    else
        session->askUserWithTitle(HCLocalizedString(message), HCLocalizedString(title), {ok()});
}

// Gathers the view's state at the moment of the call, so the request builders need no access to
// the view. The caller decides the snapshot value because it depends on the action being sent, not
// on the view's mode alone.
RestoreRequest::Inputs RemoteViewController::requestInputs(bool snapshot) const
{
    RestoreRequest::Inputs in;
    in.driveMode = mIsLocalDiskRestoreFlag;
    // With no search view yet, the search counts as not local.
    in.localSearch = mSearchView && mSearchView->isLocalSearch();
    in.newDatabaseAccount = User::sharedUser()->isNewDBZarnUser();
    in.deduplicated = HCUtility::isDedupServer();
    in.snapshot = snapshot;
    in.destination = restoreDestination();
    in.driveVolume = getLocalRestoreSourceVolume();
    in.snapshotEndDate = mEndDate;
    in.deviceId = mRestoreDeviceIdValue;
    in.nickName = mRestoreNickNameValue;
    in.selectedTag = mSelectedTag;
    return in;
}

void RemoteViewController::sendDaemonOperationDataFortype(int kind)
{
    emit stepTaken(QStringLiteral("remote.sendDaemonOperationDataFortype:%1").arg(kind));
    // Stored before the switch because sendOperationToDaemonWithDetails, reached further down in
    // this same call, reads it to decide whether a start may carry the snapshot.
    mRestoreOperationType = kind;
    switch (kind) {
    case 1:
    case 2:
        // The version table that asked builds its file-version restore:
        // the restore view's own for type 2, another host's for type 1.
        if (VersionViewController *table = kind == 2 ? mVersionViewController.data() : mAskingVersionTable.data())
            table->startFileVersionRestore();
        return;
    case 8:
        startRestoreForDraggedFiles();
        return;
    default:
        break;
    }
    // The description is built with snapshot false; the real value is worked out and added when
    // sendOperationToDaemonWithDetails completes the operation.
    const RestoreRequest::Built built = RestoreRequest::forType(kind, requestInputs(false));
    if (!built.send)
        return;
    sendOperationToDaemonWithDetails(built.description, CoreOperation::StartAction);
}

// Completes the details with the view's current inputs and hands them to the daemon. A stop looks
// at the running flag and not at the mode, because Back can leave snapshot mode while the snapshot
// restore is still under way.
void RemoteViewController::sendOperationToDaemonWithDetails(const std::optional<QVariantMap> &details, int action)
{
    // A start carries the snapshot while the view shows one and the restore
    // is its own; a stop while a snapshot restore runs.
    const bool snapshot = action == CoreOperation::StartAction
                              ? mIsSnapShotForDedup && RestoreRequest::isRestoreViewType(mRestoreOperationType)
                              : mIsSnapShotRestoreRunning;
    const QVariantMap operation = RestoreRequest::complete(details, action, requestInputs(snapshot));
    // Without a session the operation is dropped without a message.
    if (Session *session = this->session())
        session->daemon().sendDataToDaemonForCoreOperationWithDetails(operation);
}

// Runs the refusals first, then hands over to the version view if a version is selected there, and
// otherwise writes the checked items to disk and starts type 3. Each refusal returns before the
// restore set is written.
void RemoteViewController::RstoreFileFromServer()
{
    // Tested before anything else, so the second click of a double click does not reset the
    // progress of the restore that the first one started.
    if (mRestoreClickFilter.takeIgnoredClick())
        return;
    resetProgressUI();
    mProgressState.isInteractive = true;
    mIsSearchRestore = false;
    mIsTrashSearchRestore = false;
    mIsTrashTreeViewRestoreRunning = false;
    // An ejected volume matters only when the drive is the source; an online restore goes on
    // without this test.
    if (mIsLocalDiskRestoreFlag && sourceVolumeEjected()) {
        alert(QStringLiteral("Unable to proceed as destination volume ejected."));
        return;
    }
    Session *session = this->session();
    // Re-indexing blocks the restore only when the drive is the chosen source.
    if (session && session->state().flags.mIsReIndexInProgress && driveSourceChosen()) {
        alert(QStringLiteral("Unable to proceed as database re-indexing is underway."));
        return;
    }
    if (mProgressState.isRestoreRunning) {
        alert(QStringLiteral("Unable to proceed as another instance of the restore operation is underway."),
              QStringLiteral("Restore in progress"));
        return;
    }
    setRestoreDestinationUI();
    readyProgressPanelForStart();
    emit setSearchInProgressRequested(false);
    emit setTrashSearchInProgressRequested(false);
    emit setMIsTrashTreeViewRestoreProgressRequested(false);
    // A selected version takes precedence over the checked items, and the return leaves the
    // restore set files untouched.
    if (mVersionViewShown && mVersionViewController && mVersionViewController->hasSelectedVersion()) {
        mVersionViewController->performVersionRestore();
        return;
    }
    // The daemon restores what the files hold: files that could not be
    // written hold an earlier choice, so nothing is sent then.
    if (!saveDataToDisk()) {
        // saveDataToDisk returns false both for an empty choice and for a failed write, so the
        // paths are asked for again to pick the right message.
        alert(restoreSetPaths().isEmpty() ? QStringLiteral("Please select a file/folder that you wish to restore.")
                                          : RestoreSetFiles::notSavedMessage());
        return;
    }
    const RestoreSetFiles::Pair pair = RestoreSetFiles::pairFor(restoreMode(), AccountFiles::of(session));
    // The size file is read back from disk, so the start depends on what was really stored. An
    // unreadable file counts as an empty list and stops the restore.
    const QVariantList sizes = AccountFiles::of(session).readArray(pair.sizeFile).value_or(QVariantList());
    if (sizes.isEmpty()) {
        alert(QStringLiteral("Please select a file/folder that you wish to restore."));
        return;
    }
    mRestoreFilesListValue = mRestoresetViewController ? mRestoresetViewController->restoreFiles() : QStringList();
    // Called for its side effect of creating the folder; the returned path is not used here.
    restoreSessionFolder();
    mTotalFileCountValue = 0;
    // This must follow saveDataToDisk: while the flag is set, restoreSetPaths takes the paths from
    // mRestoreFilesListValue instead of the tree's checked items.
    if (User::sharedUser()->isZarnUser())
        mIsFolderVersionRestore = false;
    mIsTrashTreeViewRestoreRunning = false;
    // Recorded before the start, so that a later stop request is marked as belonging to a snapshot
    // restore.
    if (HCUtility::isDedupServer() && mIsSnapShotForDedup)
        mIsSnapShotRestoreRunning = true;
    startRestoreOperationWithType(3);
}

void RemoteViewController::readyProgressPanelForStart()
{
    if (mProgressViewController) {
        mProgressViewController->setHiddenPauseButton(true);
        mProgressViewController->setPercentage(QStringLiteral("0"));
    }
}

// Checks a drag-out and remembers its nodes and target folder; the request itself is built later
// by startRestoreForDraggedFiles, which type 8 leads to. Every refusal empties mDraggedFiles, so
// no rejected drop is left for a later start.
void RemoteViewController::restoreFileFrom(const QList<TreeViewNodePtr> &nodes, const QString &dropFolder)
{
    mDraggedFiles = nodes;
    resetProgressUI();
    mIsSearchRestore = false;
    mIsTrashSearchRestore = false;
    mIsTrashTreeViewRestoreRunning = false;
    if (mIsLocalDiskRestoreFlag && sourceVolumeEjected()) {
        alert(QStringLiteral("Unable to proceed as destination volume ejected."));
        mDraggedFiles.clear();
        return;
    }
    // A disabled Restore button blocks the drop just as the running flag does.
    if (!mRestoreButton()->isEnabled() || mProgressState.isRestoreRunning) {
        alert(QStringLiteral("Unable to proceed as another instance of the restore operation is underway."));
        mDraggedFiles.clear();
        return;
    }
    readyProgressPanelForStart();
    // Set before the start, since undoWaitingRestore recognises an abandoned drag-out by this
    // flag.
    mIsDragDropRestore = true;
    mDragDropRestoreLocation = dropFolder;
    startRestoreOperationWithType(8);
}

void RemoteViewController::startRestoreForDraggedFiles()
{
    readyProgressPanelForStart();
    emit setSearchInProgressRequested(false);
    emit setTrashSearchInProgressRequested(false);
    emit setMIsTrashTreeViewRestoreProgressRequested(false);
    QList<RestoreRequest::DraggedItem> items;
    for (const TreeViewNodePtr &node : std::as_const(mDraggedFiles)) {
        if (!node || !mController)
            continue;
        // Each dragged node is looked up again by full path, and the tree's present node supplies
        // the type and size. Nodes that the tree no longer knows are left out.
        const TreeViewNodePtr known = mController->mMapTable().value(node->fullPath());
        if (!known)
            continue;
        items.append({known->fullPath(), known->isAFile(), known->mSize()});
    }
    // The name is the local time down to the second, joined by hyphens, so it contains no slash or
    // colon that would trouble a file name.
    mRestoreSessionFilePathValue = restoreSessionFolder() + QLatin1Char('/')
                              + QDateTime::currentDateTime().toString(QStringLiteral("MM-dd-yyyy-HH-mm-ss"));
    mTotalFileCountValue = 0;
    if (HCUtility::isDedupServer() && mIsSnapShotForDedup)
        mIsSnapShotRestoreRunning = true;
    mIsDragDropRestore = true;
    sendOperationToDaemonWithDetails(
        RestoreRequest::dragOutDescription(items, mDragDropRestoreLocation, mIsLocalDiskRestoreFlag),
        CoreOperation::StartAction);
    // The description has been built and handed over by now, so the nodes need not be kept.
    mDraggedFiles.clear();
}

bool RemoteViewController::isTrustedDeviceWindowVisible() const
{
    // Asks without creating the check: if there is none yet, no window can be showing.
    return mTrustedDeviceCheck && mTrustedDeviceCheck->twoStepVerificationWindow()->isVisible();
}

// Puts the view that asked for the restore back to idle. The flags are tested in a fixed order and
// the first one set decides who is told; with none set it was a plain Restore Now, and just the
// shared state is reset.
void RemoteViewController::undoWaitingRestore()
{
    mProgressState.isRestoreRunning = false;
    if (mIsSearchRestore) {
        if (mSearchView)
            mSearchView->operationDidCancel(QVariantMap());
    } else if (mIsTrashSearchRestore) {
        if (mTrashView)
            mTrashView->operationDidCancel(QVariantMap());
    } else if (mIsTrashTreeViewRestoreRunning) {
        if (mDedupTrashView)
            mDedupTrashView->resetDedupTrashUI();
    } else if (mIsDragDropRestore) {
        mDraggedFiles.clear();
        mIsDragDropRestore = false;
    }
    // Cleared after the branches above, which need these flags to find the view.
    mIsSearchRestore = false;
    mIsTrashSearchRestore = false;
    mIsTrashTreeViewRestoreRunning = false;
    mRestoreButton()->setEnabled(true);
    mIsSnapShotRestoreRunning = false;
}

void RemoteViewController::resetRestoreControls()
{
    emit stepTaken(QStringLiteral("remote.resetRestoreControls"));
    TrustedDeviceCheck *check = trustedDeviceCheck();
    if (TrustedDeviceWindow *window = check->twoStepVerificationWindow()) {
        window->twoStepVerificationErrorLabel->setAnimatedText(QStringLiteral(""));
        window->twoStepVerificationErrorLabel->clear();
        window->twoStepVerificationErrorLabel->hide();
    }
    check->countdown()->stop();
    // The waiting restore is undone only if the device was not validated; after a validation the
    // running state and the button stay as they are.
    if (!check->isTrustDeviceValidated())
        undoWaitingRestore();
}

// A failed stop brings the running display back, a failed start returns the view to idle, and
// other actions leave just the status message.
void RemoteViewController::didFailToSendCoreOperation(const QVariantMap &operation, const QString &message)
{
    setStatusMessage(message);
    // An operation without an action type is treated as a start, so its waiting restore is undone.
    const int action = DaemonMessage::integerField(operation, QStringLiteral("actionType")).value_or(CoreOperation::StartAction);
    if (action == CoreOperation::StopAction) {
        // The restore goes on: show it running again.
        mProgressState.isRestoreRunning = true;
        showProgressView();
        mRestoreButton()->setEnabled(false);
        alert(HCLocalizedString(QStringLiteral("The restore could not be stopped.")) + QLatin1Char(' ') + message);
        return;
    }
    if (action != CoreOperation::StartAction)
        return;
    // The view's general state and the progress panel are reset first, then the view that asked is
    // told through the flags.
    resetView();
    undoWaitingRestore();
    alert(HCLocalizedString(QStringLiteral("The restore could not be started.")) + QLatin1Char(' ') + message);
}
