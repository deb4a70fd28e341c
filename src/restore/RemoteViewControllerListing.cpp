// Listing the restore tree: the route of each folder listing, the rows of a
// finished listing as nodes, failures, and the refresh of the whole tree.

#include "restore/RemoteViewController.h"

#include "restore/RemoteViewControllerControls.h"

#include "account/OVDeviceController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCLogger.h"
#include "restore/RestoreListingRows.h"
#include "restore/RestoreOutlineView.h"
#include "restore/RestoreSourceVolume.h"
#include "session/AccountFiles.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "session/SessionValues.h"
#include "storage/legacy/RSyncListingController.h"
#include "storage/operations/ZarnListingController.h"
#include "storage/rest/ZarnRESTListingController.h"
#include "storage/utility/UtilityRunEnd.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QThread>

namespace {

// refresh compares this number with the "tag" property of its sender to tell the refresh button
// from other senders.
constexpr int kRefreshButtonTag = 1001;
constexpr int kVisualHelpDelayMs = 500;
constexpr int kChangeUserDelayMs = 1000;

QString onlineAccountTitle()
{
    return HCLocalizedString(QStringLiteral("Online Account"));
}

// The device identifier without its 4-character wrapper at both ends.
QString bareDeviceId(const QString &wrapped)
{
    // An identifier of 14 characters such as "abcdDEVICEwxyz" gives the 6 in the middle, "DEVICE".
    // With 8 characters or fewer nothing is left between the ends, and the result is empty.
    return wrapped.size() > 8 ? wrapped.mid(4, wrapped.size() - 8) : QString();
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString lowerText(const QString &text)
{
    return text.toLower();
}

} // namespace

// --- Starting a listing

RemoteViewController::Route RemoteViewController::routeFor(int type) const
{
    // The order of the tests decides: without isZarnUser the legacy route is taken whatever the
    // type says, and REST is what remains when no later test asks for the utility.
    if (!User::sharedUser()->isZarnUser())
        return Route::Legacy;
    if (HCUtility::shouldRunCLUCommand())
        return Route::Utility;
    // The first listing after sign-in is the utility's even when the device
    // check has finished the sign-in meanwhile: only the utility reports a
    // wrong key, a cancelled account or a deleted device there.
    if (mShouldCallSuccessfulLogin || mFirstListingSinceSignIn || (type & 0xff) != 0)
        return Route::Utility;
    // A snapshot needs the utility because only that branch of fetchFilesFromServerAtPath passes
    // on the snapshot's end date.
    if (HCUtility::isDedupServer() && mIsSnapShotForDedup)
        return Route::Utility;
    return Route::Rest;
}

void RemoteViewController::fetchFilesFromServerAtPath(const QString &path, int type)
{
    // Listings start and end on the main thread: the list of running
    // listings and the tree are only touched there.
    if (QThread::currentThread() != thread()) {
        // The path and type are captured by value, since this call returns before the queued one
        // runs. With this object as the context, the queued call is dropped if the object is
        // destroyed first.
        QMetaObject::invokeMethod(this, [this, path, type] { fetchFilesFromServerAtPath(path, type); },
                                  Qt::QueuedConnection);
        return;
    }
    setDevicePopUpsEnabled(false);
    const Route route = routeFor(type);
    const bool utilityFlag = HCUtility::shouldRunCLUCommand();
    const bool dedup = HCUtility::isDedupServer();
    Listing listing;
    // The listing carries the number of the tree it was started for. If it starts at 4 and a
    // refresh raises the number to 5, isCurrent answers false when the rows arrive.
    listing.generation = mTreeGeneration;
    listing.route = route;
    // Only the low byte of the type counts: 1 marks a drive listing, while 256 has a low byte of 0
    // and does not.
    listing.drive = route == Route::Utility && (type & 0xff) != 0;
    switch (route) {
    case Route::Legacy: {
        auto *controller = new RSyncListingController(this);
        controller->setPathRoot(path);
        controller->setDelegate(this);
        listing.controller = controller;
        // Entered before the start, so a delegate call made during startListing already finds its
        // entry. The other two routes keep the same order.
        addListing(listing);
        controller->startListing();
        return;
    }
    case Route::Rest: {
        HCLogger::logAppInterfaceTrace(QStringLiteral("Calling Rest API: %1: %2:%3 ")
                                           .arg(flag(utilityFlag), flag(mShouldCallSuccessfulLogin))
                                           .arg(type & 0xff));
        auto *controller = new ZarnRESTListingController(this);
        controller->setPathRoot(path);
        controller->setDelegate(this);
        // The REST controller takes the identifier without its wrapper, while the utility further
        // down gets it in full. The two forms must not be exchanged.
        if (dedup) {
            controller->setIsDedup(true);
            controller->setDeviceId(bareDeviceId(mRestoreDeviceIdValue));
            controller->setIsSnapshot(false);
        }
        listing.controller = controller;
        addListing(listing);
        controller->startListing();
        return;
    }
    case Route::Utility:
        break;
    }
    HCLogger::logAppInterfaceTrace(QStringLiteral("Calling CLU Command: %1: %2:%3 ")
                                       .arg(flag(utilityFlag), flag(mShouldCallSuccessfulLogin))
                                       .arg(type & 0xff));
    auto *controller = new ZarnListingController(this);
    controller->setPathRoot(path);
    controller->setDelegate(this);
    controller->setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    controller->setProxyObjectWithSettingsFile(AccountFiles::of(session()).pathOf(ApplicationFile::ProxySetting));
    if (dedup)
        controller->setDeviceId(mRestoreDeviceIdValue);
    // Both values go together: the end date is passed only when the listing is marked as one of a
    // snapshot.
    if (dedup && mIsSnapShotForDedup) {
        controller->setIsSnapShotClicked(true);
        controller->setEndDateOfSnapShot(mEndDate);
    }
    listing.controller = controller;
    addListing(listing);
    controller->startListing((type & 0xff) != 0,
                             dedup ? ZarnListingController::Scope::Device : ZarnListingController::Scope::Backup);
}

QList<QObject *> RemoteViewController::mZarnlistingControllerObjects() const
{
    QList<QObject *> controllers;
    for (const Listing &listing : mListings) {
        if (listing.controller)
            controllers.append(listing.controller);
    }
    return controllers;
}

// An account listing by the utility ends the sign-in phase whether it finished or failed, as both
// endings call this. A drive listing does not, nor does one that was already taken from the list.
void RemoteViewController::noteFirstListingEnded(const std::optional<Listing> &listing)
{
    if (listing && listing->route == Route::Utility && !listing->drive)
        mFirstListingSinceSignIn = false;
}

void RemoteViewController::addListing(const Listing &listing)
{
    // The list and the busy indicator change together here and in takeListing, so code that alters
    // mListings directly has to update the indicator itself, as cancelAllListings does.
    mListings.append(listing);
    updateBusyIndicator();
}

// Each entry can be taken once. A controller that reports after its entry was removed gets
// nullopt, which isCurrent treats as an outdated listing.
std::optional<RemoteViewController::Listing> RemoteViewController::takeListing(QObject *controller)
{
    for (qsizetype i = 0; i < mListings.size(); ++i) {
        if (mListings.at(i).controller == controller) {
            const Listing listing = mListings.takeAt(i);
            updateBusyIndicator();
            return listing;
        }
    }
    return std::nullopt;
}

bool RemoteViewController::isCurrent(const std::optional<Listing> &listing) const
{
    return listing && listing->generation == mTreeGeneration;
}

// --- Delegate calls

void RemoteViewController::listingStarted()
{
    if (!HCUtility::isDedupServer())
        return;
    // The call is queued, so the flags are read when it runs on this object's thread, not at the
    // moment the listing reports its start.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (mIsSnapShotForDedup) {
                backButton()->setEnabled(false);
                changeDateBtn()->setEnabled(false);
            } else if (!mIsLocalDiskRestoreFlag) {
                snapShotForDedup()->setEnabled(false);
            }
        },
        Qt::QueuedConnection);
}

// Undoes what listingStarted disabled. Both must test the same two flags in the same order, or a
// button would be left off after the listing.
void RemoteViewController::enableSnapshotControls()
{
    if (!HCUtility::isDedupServer())
        return;
    if (mIsSnapShotForDedup) {
        backButton()->setEnabled(true);
        changeDateBtn()->setEnabled(true);
    } else if (!mIsLocalDiskRestoreFlag) {
        snapShotForDedup()->setEnabled(true);
    }
}

// refresh turns these controls off before it lists; the endings of a listing bring them back
// through this method.
void RemoteViewController::enableSourceControls()
{
    mDestination()->setEnabled(true);
    if (HCUtility::isDedupServer())
        mNickName()->setEnabled(true);
}

// The three controller types have one overload each, here and for the other delegate calls, and
// all lead to a shared method that sees the controller as a plain QObject.
void RemoteViewController::fileListingDidStart(ZarnListingController *) { listingStarted(); }
void RemoteViewController::fileListingDidStart(ZarnRESTListingController *) { listingStarted(); }
void RemoteViewController::fileListingDidStart(RSyncListingController *) { listingStarted(); }

void RemoteViewController::fileListingDidFinishSuccessfully(ZarnListingController *controller)
{
    // The utility's rows are read as the controller holds them: a map per
    // row would cost more than the rest of a large folder's listing.
    listingFinished(controller, controller->rootPath(), controller->mapRows(), &controller->utilityRows(),
                    controller->utilityRowsFolder());
}

void RemoteViewController::fileListingDidFinishSuccessfully(ZarnRESTListingController *controller)
{
    listingFinished(controller, controller->rootPath(), controller->fileList());
}

// The legacy controller holds a typed list of maps, so each row is wrapped in a QVariant to match
// the list that listingFinished takes.
void RemoteViewController::fileListingDidFinishSuccessfully(RSyncListingController *controller)
{
    QVariantList rows;
    for (const QVariantMap &row : controller->fileList())
        rows.append(row);
    listingFinished(controller, controller->rootPath(), rows);
}

void RemoteViewController::fileListingDidFailWithError(const QString &error, ZarnListingController *controller)
{
    listingFailed(controller, error, false);
}

// The form without an error text stands for a failed query: listingFailed logs it and ends without
// a message to the user.
void RemoteViewController::fileListingDidFailWithError(ZarnListingController *controller)
{
    listingFailed(controller, QString(), true);
}

void RemoteViewController::fileListingDidFailWithError(const QString &error, ZarnRESTListingController *controller)
{
    listingFailed(controller, error, false);
}

void RemoteViewController::fileListingDidFailWithError(const QString &error, RSyncListingController *controller)
{
    listingFailed(controller, error, false);
}

// The listing goes on, so its entry stays in mListings and listingEnded is not sent; only the
// controls are given back meanwhile.
void RemoteViewController::fileListingDidRetry()
{
    mDestination()->setEnabled(true);
    mRefreshButton()->setEnabled(true);
    if (HCUtility::isDedupServer())
        mNickName()->setEnabled(true);
}

void RemoteViewController::fileListingDidCancel(ZarnListingController *controller) { listingCancelled(controller); }
void RemoteViewController::fileListingDidCancel(ZarnRESTListingController *controller) { listingCancelled(controller); }
void RemoteViewController::fileListingDidCancel(RSyncListingController *controller) { listingCancelled(controller); }

void RemoteViewController::listingCancelled(QObject *controller)
{
    // The result is not needed: refresh and cancelAllListings remove the entry before they cancel,
    // and then nothing is found here.
    takeListing(controller);
    controller->deleteLater();
    enableSnapshotControls();
    enableSourceControls();
    mRefreshButton()->setEnabled(true);
    emit listingEnded();
}

// --- A listing finished

void RemoteViewController::listingFinished(QObject *controller, const QString &rootPath, const QVariantList &rows,
                                           const FileListRows *utilityRows, const QString &utilityRowsFolder)
{
    enableSnapshotControls();
    const std::optional<Listing> listing = takeListing(controller);
    noteFirstListingEnded(listing);
    // Deferred deletion keeps the controller alive until this method has returned. The utilityRows
    // pointer refers to rows inside the controller and is read further down.
    controller->deleteLater();
    // Rows of a tree that has since been replaced (a refresh, another source
    // or device) would land on the new tree's node of the same path.
    if (!isCurrent(listing) || !mController) {
        HCLogger::logAppInterfaceTrace(QStringLiteral("File listing of an earlier tree dropped: %1").arg(rootPath));
        emit listingEnded();
        return;
    }
    const bool dedup = HCUtility::isDedupServer();
    // A listing of the device folder has the device identifier as its path but fills the root of
    // the tree, which is looked up with an empty key.
    const QString key = rootPath == mRestoreDeviceIdValue ? QString() : rootPath;
    const TreeViewNodePtr parent = key.isEmpty() ? mController->mRootItem() : mController->mMapTable().value(key);
    // The folder may have left the map while its listing ran, for instance when a folder above it
    // was refreshed. Its rows then have no place to go.
    if (!parent) {
        emit listingEnded();
        return;
    }
    // Marks the folder as listed even if it has no rows. RefreshRemoteView reads this mark to
    // choose between expanding a folder and listing it anew.
    parent->setIsExpanded(true);

    RestoreListingInput input;
    input.rows = rows;
    input.utilityRows = utilityRows;
    input.utilityRowsFolder = utilityRowsFolder;
    input.key = key;
    input.parent = parent;
    input.parentFullPath = parent->fullPath();
    input.parentChecked = parent->checkState() == 1;
    input.showHidden = HCUtility::ShowHiddenFilesKey();
    input.isZarnUser = User::sharedUser()->isZarnUser();
    input.isDedup = dedup;
    input.isDriveListing = listing->drive;
    input.restoreDeviceId = mRestoreDeviceIdValue;
    input.restoreSet = mRestoresetViewController ? mRestoresetViewController->restoreFiles() : QStringList();
    // These are the paths still waiting for a node. Together with the restore set and the parent's
    // own check they give the conversion what it needs to know about the selection.
    input.savedPaths = mController->mBackupSet();
    RestoreListingResult result = restoreListingRowsToNodes(input);
    for (const QString &row : result.unusableRows)
        HCLogger::logAppInterfaceTrace(
            QStringLiteral("File listing of %1: a row without a name of its own dropped: \"%2\"").arg(rootPath, TextFormat::printable(row)));

    // These rows are not entered. A second listing is started for the device folder instead, with
    // type 1, and its path leads back to the root through the key test above.
    if (result.listDeviceFolder) {
        fetchFilesFromServerAtPath(mRestoreDeviceIdValue, 1);
        reloadData();
        emit listingEnded();
        return;
    }

    // Sorting puts a folder ahead of what lies inside it: "Docs" comes before "Docs/a".
    QStringList checked = result.checkedPaths;
    std::sort(checked.begin(), checked.end());
    mController->takeSavedPaths(checked);
    ListingRows::enterNodes(result.nodes, result.keys, &mController->mMapTable());
    // Paths that the conversion dropped also have to leave the stored restore set, so the data is
    // saved at once; otherwise the next rebuildTree would read them back.
    if (!result.droppedPaths.isEmpty()) {
        mController->takeSavedPaths(result.droppedPaths);
        saveDataToDisk();
    }

    // Asked before the nodes are moved into the parent on the next line, after which the list can
    // no longer be relied on.
    const bool listedAny = !result.nodes.isEmpty();
    ListingRows::setChildrenInOrder(parent, std::move(result.nodes), ListingRows::childOrder(mSortDescriptor, mSortKey));
    if (listedAny)
        emit setDisplayGuideRequested(true);
    reloadData();
    enableSourceControls();
    mRefreshButton()->setEnabled(true);

    if (mShouldCallSuccessfulLogin) {
        // Signal and device menu come first, then the flag is cleared, and only then is the tree
        // refreshed. The refresh replaces the tree, so the nodes entered above are not used after
        // it.
        emit onSuccessfulLoginRequested();
        setNickNameMenu();
        // The sign-in has finished: the refresh lists by the normal route.
        mShouldCallSuccessfulLogin = false;
        refresh(QVariant());
        HCLogger::logAppInterfaceTrace(QStringLiteral("File Listing finished successfully with login"));
    }
    if (!dedup) {
        // Only the text "1" keeps the login container in view. A missing or unreadable file leaves
        // the text empty, and the container is hidden.
        QFile file(SessionValues::keyPath(QStringLiteral("DisconnectFilePath"), User::sharedUser()->UserName()));
        QString text;
        if (file.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(file.readAll());
        if (text != QLatin1String("1"))
            emit hideLoginContainerViewRequested();
    }
    // The controller is tested again because the refresh after a sign-in has set up another tree
    // since the first test.
    if (mController && mController->mRootItem()) {
        if (!mProgressState.isRestoreRunning)
            showAndHideRestoreSetView();
    } else {
        removeRestoresetView();
    }
    emit listingEnded();
}

// --- A listing failed

void RemoteViewController::listingFailed(QObject *controller, const QString &error, bool queryFailed)
{
    enableSnapshotControls();
    enableSourceControls();
    const std::optional<Listing> listing = takeListing(controller);
    noteFirstListingEnded(listing);
    controller->deleteLater();
    // Only a listing of the present tree may empty a folder. A late failure from an earlier tree
    // would otherwise clear the new node of the same path.
    if (isCurrent(listing) && mController) {
        QString key;
        // The controller arrives as a plain QObject, so its type has to be found before its root
        // path can be read. The device identifier then stands for the root, as in listingFinished.
        if (auto *zarn = qobject_cast<ZarnListingController *>(controller))
            key = zarn->rootPath();
        else if (auto *rest = qobject_cast<ZarnRESTListingController *>(controller))
            key = rest->rootPath();
        else if (auto *legacy = qobject_cast<RSyncListingController *>(controller))
            key = legacy->rootPath();
        if (key == mRestoreDeviceIdValue)
            key.clear();
        const TreeViewNodePtr node = key.isEmpty() ? mController->mRootItem() : mController->mMapTable().value(key);
        if (node) {
            node->children();
            node->setChildren({});
        }
        reloadData();
    }
    // A failed query stops here, after the folder was emptied: no error text is examined, and the
    // count of key attempts is neither raised nor reset.
    if (queryFailed) {
        HCLogger::logAppInterfaceTrace(QStringLiteral("file Listing Fail With Error Query"));
        emit listingEnded();
        return;
    }
    HCLogger::logAppInterfaceTrace(QStringLiteral("file Listing Fail With Error %1").arg(error));

    // Only the two key messages are compared in lower case; the tests below look for their texts
    // exactly as written.
    const QString lower = lowerText(error);
    const bool keyFailure = lower.contains(QLatin1String("encryption verification failed"))
                            || lower.contains(QLatin1String("private encryption key should have minimum 4 characters"));
    if (keyFailure) {
        // One count with the device listing's, under its limit and reset.
        deviceController()->listingKeyRefusal(error);
    } else if (error.contains(QLatin1String("ACCESS A CANCELED ACCOUNT"))) {
        emit performLogOutOnAccountCancelRequested();
    } else if (error.contains(QLatin1String("failed to get the device information"))
               || error.contains(QLatin1String("Invalid device id"))) {
        checkForDevicesAndSHowAdoptWindowIsLoginTime(false);
    }
    // This test stands apart from the chain above, so it is made whichever branch ran there. A
    // failure that is neither a deleted device nor a refused key sets the count of key attempts
    // back.
    if (error.contains(QLatin1String("device is deleted/removed."))) {
        emit performLogoutOnComputerDeleteRequested();
    } else if (!keyFailure) {
        deviceController()->resetPrivateKeyAttemptsCount();
    }
    // The folder shows nothing of a listing that failed: the user is told
    // it failed, and why.
    if (isCurrent(listing) && !keyFailure)
        DisplayMessage(UtilityRunEnd::withReason(HCLocalizedString(QStringLiteral("Unable to list the folder. Try again.")),
                                                 error, QLatin1Char(' ')));
    emit listingEnded();
}

quint64 RemoteViewController::attemptsForprivateKey()
{
    return deviceController()->attemptsForprivateKey;
}

void RemoteViewController::noData()
{
    if (!HCUtility::isDedupServer())
        return;
    enableSnapshotControls();
    mDestination()->setEnabled(true);
    mNickName()->setEnabled(true);
    mRefreshButton()->setEnabled(true);
    // Empties the root, so rows shown before do not stay on screen when there is no data to
    // replace them.
    if (mController && mController->mRootItem()) {
        mController->mRootItem()->children();
        mController->mRootItem()->setChildren({});
    }
    reloadData();
    HCLogger::logAppInterfaceTrace(QStringLiteral("file Listing Fail With Error Query"));
}

// --- Refreshing

bool RemoteViewController::driveSourceChosen() const
{
    return mIsLocalDiskRestoreFlag;
}

bool RemoteViewController::sourceVolumeEjected() const
{
    return isRestoreSourceVolumeEjected(getLocalRestoreSourceVolume());
}

void RemoteViewController::rebuildTree()
{
    createTree();
    // The saved paths are the current mode's restore set until their nodes are listed.
    const RestoreSetFiles::Mode mode = restoreMode();
    AccountFiles &files = AccountFiles::of(session());
    // The set depends on the mode and, for a drive, on the chosen source volume, so both must be
    // up to date before the tree is rebuilt. Only the keys, the paths, are used below.
    const QVariantMap set = RestoreSetFiles::readSet(files, RestoreSetFiles::pairFor(mode, files).setFile,
                                                     mode == RestoreSetFiles::Mode::Drive, getLocalRestoreSourceVolume());
    SavedPathSet saved;
    for (auto it = set.cbegin(); it != set.cend(); ++it)
        saved.insert(it.key());
    // The saved paths have to be in place before a listing finishes, because listingFinished reads
    // them to decide which new nodes are checked.
    mController->setMBackupSet(saved);
    reloadData();
    emit treeRebuilt();
}

// The sender steers the refresh. An invalid value means an internal call, a text such as
// "authList" or "changeUser" gives the occasion, and an object is the control that was used.
void RemoteViewController::refresh(const QVariant &sender)
{
    ensureControls();
    const bool hasSender = sender.isValid() && !sender.isNull();
    // The type flag is tested first, so only a value that really holds a QObject pointer is read
    // as one; others are treated as text.
    QObject *senderObject = hasSender && sender.metaType().flags().testFlag(QMetaType::PointerToQObject)
                                ? sender.value<QObject *>()
                                : nullptr;
    const QString senderText = senderObject ? QString() : sender.toString();
    HCLogger::logAppInterfaceTrace(
        QStringLiteral("Refresh file list sender : %1")
            .arg(senderObject ? senderObject->metaObject()->className() : senderText));
    Session *session = this->session();
    if (hasSender) {
        if (senderObject && senderObject->property("tag").toInt() == kRefreshButtonTag) {
            mRefreshBtnTag = 1;
            mRefreshButton()->setEnabled(false);
        } else {
            mRefreshBtnTag = 0;
        }
        // An ejected volume is reported only to a caller with a sender; the internal calls with an
        // empty value skip this test. The button is turned on again because it may have been
        // disabled just above.
        if (mIsLocalDiskRestoreFlag && sourceVolumeEjected()) {
            if (session)
                session->askUser(HCLocalizedString(QStringLiteral("Unable to proceed as destination volume ejected.")),
                                 {HCLocalizedString(QStringLiteral("OK"))});
            mRefreshButton()->setEnabled(true);
            return;
        }
    } else {
        mRefreshBtnTag = 0;
    }
    // Re-indexing blocks only a drive source, but with or without a sender. The test comes before
    // any listing is cancelled, so a refused refresh leaves the tree as it was.
    if (session && session->state().flags.mIsReIndexInProgress && driveSourceChosen()) {
        mRefreshButton()->setEnabled(true);
        session->askUser(HCLocalizedString(QStringLiteral("Unable to proceed as database re-indexing is underway.")),
                         {HCLocalizedString(QStringLiteral("OK"))});
        return;
    }
    mDestination()->setEnabled(false);
    mNickName()->setEnabled(false);
    mSortKey = 0;
    // The first listing after sign-in stays the first until the sign-in has
    // finished: a refresh meanwhile must not lose it.
    if (hasSender) {
        // Both texts start the sign-in phase: the two flags send the next account listing to the
        // utility if isZarnUser holds, and make its success finish the sign-in.
        if (senderText == QLatin1String("authList") || senderText == QLatin1String("loginTime")) {
            mShouldCallSuccessfulLogin = true;
            mFirstListingSinceSignIn = true;
        }
        mImgViewRefreshGuide()->hide();
    }
    // A running utility listing is left to finish (its rows are dropped);
    // every other one is cancelled.
    const QList<Listing> running = mListings;
    // The loop runs over a copy because takeListing removes entries from mListings on the way.
    for (const Listing &listing : running) {
        if (!listing.controller)
            continue;
        if (listing.route == Route::Utility) {
            auto *zarn = qobject_cast<ZarnListingController *>(listing.controller);
            if (zarn && zarn->isRunning())
                continue;
        }
        // Taken from the list before it is cancelled, so a delegate call made by the cancelling
        // finds no entry and cannot count as a current listing.
        takeListing(listing.controller);
        if (auto *zarn = qobject_cast<ZarnListingController *>(listing.controller))
            zarn->cancelListing();
        else if (auto *rest = qobject_cast<ZarnRESTListingController *>(listing.controller))
            rest->cancelListing();
    }
    if (mController)
        mController->clearAllNodes();
    // From here on the rows of a utility listing left running no longer match the tree's number,
    // and listingFinished drops them.
    ++mTreeGeneration;
    reloadData();

    if (hasSender && HCUtility::isDedupServer()) {
        if (!mIsLocalDiskRestoreFlag) {
            if (senderText == QLatin1String("changeUser")) {
                // After a change of user the listing waits one second and then goes through
                // refreshAfterDelay, while the tree is rebuilt at once below. The QPointer covers
                // the case that this object is destroyed during the wait.
                if (session)
                    session->afterDelay(kChangeUserDelayMs, [self = QPointer<RemoteViewController>(this)] {
                        if (self)
                            self->refreshAfterDelay();
                    });
            } else {
                // The device check lists the new tree when it is done.
                rebuildTree();
                checkForDevicesAndSHowAdoptWindowIsLoginTime(false);
                return;
            }
            rebuildTree();
            return;
        }
        // For a drive source the device names are brought up to date first. The inner refresh has
        // no sender, so it passes this block by and goes on to the listing below instead of coming
        // back here.
        getNickName();
        setNickNameMenu();
        refresh(QVariant());
        return;
    }
    rebuildTree();
    // An empty path lists the root. The title "Online Account" gives type 0, every other title
    // type 1, which asks for a drive listing.
    fetchFilesFromServerAtPath(QString(), mDestinationTitle() == onlineAccountTitle() ? 0 : 1);
}

void RemoteViewController::refreshAfterDelay()
{
    mLocalSelectedIndex = 0;
    setNickNameMenu();
    // mGetResponse allows one direct listing of the account and is then lowered; the next delayed
    // call goes through a full refresh again.
    if (!mGetResponse) {
        refresh(QVariant());
        return;
    }
    fetchFilesFromServerAtPath(QString(), 0);
    mGetResponse = false;
}

// Lists the root with the same choice of type as refresh, but makes none of its checks and leaves
// the listings already running alone.
void RemoteViewController::reload(const QVariant &)
{
    fetchFilesFromServerAtPath(QString(), mDestinationTitle() == onlineAccountTitle() ? 0 : 1);
    // The listing just started belongs to the tree made here.
    const quint64 started = mTreeGeneration;
    mController = std::make_unique<TreeViewController>();
    mController->setDelegate(this);
    mController->setRootNodeWithPath(QString());
    mController->setDummyNodeWithMessage(HCLocalizedString(QStringLiteral("Loading...")));
    mTreeGeneration = started;
    reloadData();
}

// With this text, refresh enters the sign-in phase, provided its re-index and ejected-volume tests
// let it go on.
void RemoteViewController::authList()
{
    refresh(QStringLiteral("authList"));
}

// Unlike refresh, this also cancels a utility listing that is running. The list is emptied and the
// tree's number raised first, so whatever a controller still reports finds no entry and is
// dropped.
void RemoteViewController::cancelAllListings()
{
    const QList<Listing> running = mListings;
    mListings.clear();
    updateBusyIndicator();
    ++mTreeGeneration;
    for (const Listing &listing : running) {
        if (auto *zarn = qobject_cast<ZarnListingController *>(listing.controller))
            zarn->cancelListing();
        else if (auto *rest = qobject_cast<ZarnRESTListingController *>(listing.controller))
            rest->cancelListing();
    }
}

// --- Redisplay

void RemoteViewController::reloadData()
{
    if (mOutlineView)
        mOutlineView->reloadData();
    showHiddenVisualHelp();
    // The visual help is redrawn at once and again after half a second. The delayed call tests the
    // QPointer because this object can be gone by then.
    if (Session *session = this->session())
        session->afterDelay(kVisualHelpDelayMs, [self = QPointer<RemoteViewController>(this)] {
            if (self)
                self->showHiddenVisualHelp();
        });
}

// Does nothing unless mImgView2 is showing. Both pictures are hidden and the first comes back;
// mImgView3 returns only for an account source with isZarnUser, so after a change to a drive it
// stays hidden.
void RemoteViewController::showHiddenVisualHelp(const QVariant &)
{
    if (!mControls || mControls->mImgView2->isHidden())
        return;
    mControls->mImgView2->hide();
    mControls->mImgView3->hide();
    mControls->mImgView2->show();
    if (User::sharedUser()->isZarnUser() && !mIsLocalDiskRestoreFlag)
        mControls->mImgView3->show();
}
