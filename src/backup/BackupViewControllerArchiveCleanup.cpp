// Archive cleanup from the backup view: its windows, the candidate search
// (the daemon's for a storage-service account, our own for a legacy one),
// the limit, the list shown and the deletion with its session log and
// messages to the daemon.

#include "backup/BackupViewController.h"

#include "backup/ArchiveCleanupCandidates.h"
#include "backup/ArchiveCleanupDeleteDelegate.h"
#include "backup/ArchiveCleanupLimit.h"
#include "foundation/config/ArchiveCleanupPreferences.h"
#include "backup/ArchiveCleanupPreparation.h"
#include "backup/ArchiveCleanupState.h"
#include "backup/ArchiveCleanupWindow.h"
#include "backup/CleanupListText.h"
#include "backup/CleanupListWindow.h"
#include "backup/SelectiveCleanupWindow.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/ExclusionStore.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/log/SharedFileRefusals.h"
#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityParsers.h"
#include "platform/MainBundle.h"
#include "session/AccountFiles.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "session/DaemonClient.h"
#include "session/Session.h"
#include "storage/legacy/RSyncDeleteController.h"
#include "storage/operations/UtilityListItems.h"
#include "storage/operations/ZarnDeleteController.h"
#include "storage/sqlcipher/OrvaneDBManager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalBlocker>

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

} // namespace

// The state is made on the first call and owned by this controller. The const readers below cannot
// make it, so they test mArchiveCleanup themselves and answer with a default;
// closeArchiveCleanupWindows() likewise returns early when no cleanup was ever opened.
ArchiveCleanupState *BackupViewController::archiveCleanup()
{
    if (!mArchiveCleanup)
        mArchiveCleanup = new ArchiveCleanupState(this);
    return mArchiveCleanup;
}

// These three go through archiveCleanup(), so even asking for a window brings the state into
// being. Code that only wants to know whether a window is open asks hasListWindow() and its
// siblings first.
ArchiveCleanupWindow *BackupViewController::otlSyncMsgWindow() { return archiveCleanup()->cleanupWindow(); }
SelectiveCleanupWindow *BackupViewController::mselectiveARC() { return archiveCleanup()->selectiveWindow(); }
CleanupListWindow *BackupViewController::otlSyncDeleteListWindow() { return archiveCleanup()->listWindow(); }

QVariantMap BackupViewController::Selecteddictionary() const
{
    return mArchiveCleanup ? mArchiveCleanup->selected : QVariantMap();
}

qint64 BackupViewController::mTotalPercentageOfFiles() const
{
    // Until loadPrefrences() or the setter has stored a limit, the answer is 100.
    return mArchiveCleanup ? mArchiveCleanup->totalPercentageOfFiles : 100;
}

void BackupViewController::setMTotalPercentageOfFiles(qint64 value)
{
    archiveCleanup()->totalPercentageOfFiles = value;
}

bool BackupViewController::isArchiveCleanupSearchPending() const
{
    // A search counts as pending from continueSync() until its result resets it or its window
    // closes. A cancelled one no longer blocks a new search, even if its job on the queue has yet
    // to notice the flag.
    return mArchiveCleanup && mArchiveCleanup->search && !mArchiveCleanup->search->cancelled;
}

bool BackupViewController::isArchiveCleanupWorking() const
{
    return mArchiveCleanup && mArchiveCleanup->isQueueBusy();
}

QString BackupViewController::archiveCleanupSessionFilePath() const
{
    return mArchiveCleanup ? mArchiveCleanup->sessionFilePath : QString();
}

// --- Neighbours ---

QVariantMap BackupViewController::getBackupSetContents() const
{
    // The set table's contents: each path of the saved set with whether it
    // is a folder.
    QVariantMap contents;
    // The set held in memory wins; the saved set file is read only when that is empty. A file that
    // gives no set counts as an empty list, which onSync() then reports as an empty backup set.
    const QVariantList paths = backupSet().isEmpty()
        ? AccountFiles::setContent(AccountFiles::of(session()).readSet(mBackupSetFilePathValue).value_or(QStringList()))
              .toList()
        : backupSet();
    // The map is keyed by path, so a path listed twice appears once and the keys come out sorted.
    // The folder flag is worked out anew on each call.
    for (const QVariant &path : paths)
        contents.insert(path.toString(), HCUtility::isDirectory(path.toString()));
    return contents;
}

// The optional is handed on as it is: onSync() passes nullopt for no particular paths, while
// SelArchieveCleanup() passes the chosen rows. Without a session nothing is sent.
void BackupViewController::notifyDaemonOfBackupSet(const std::optional<QVariantList> &paths)
{
    if (Session *current = session())
        current->notifyDaemonWithOpCodeForbackupset(QStringLiteral("bckp"), paths);
}

QWidget *BackupViewController::cleanupParentWindow() const
{
    return mNeighbours.mainWindow ? mNeighbours.mainWindow() : nullptr;
}

QString BackupViewController::mpcNameForCleanup() const
{
    return session() ? session()->mpcName() : QString();
}

// The type differs with the kind of account, so callers use qobject_cast to find a
// ZarnDeleteController or an RSyncDeleteController. The cast of a null pointer gives null, so a
// missing session needs no test of its own.
QObject *BackupViewController::cleanupDeleteController() const
{
    return session() ? session()->state().deleteController() : nullptr;
}

void BackupViewController::addFileToDelete(const QString &path)
{
    // Without a session or a database the path is dropped silently; the caller gets no sign of it.
    if (OrvaneDBManager *db = session() ? session()->state().dbManager() : nullptr)
        db->addFileToDelete(path);
}

void BackupViewController::performLogOutOnAccountCancel()
{
    updateUserInfoWthAccountStatus(QStringLiteral("C"));
    emit onDisconnectRequested();
}

void BackupViewController::logoutOnMachineAdopt()
{
    emit logoutOnMachineAdoptRequested();
}

void BackupViewController::performLogoutOnComputerDelete()
{
    emit performLogoutOnComputerDeleteRequested();
}

void BackupViewController::recordCleanupSession(qint64 totalFileCount, const QString &sessionFile, const QString &duration)
{
    if (session())
        session()->sendSessionLogInformationWithOperation(QStringLiteral("Archive Cleanup"), totalFileCount, 0, sessionFile,
                                                          duration, false);
}

// --- Opening the windows ---

bool BackupViewController::isScheduledOnlineBackupRunning() const
{
    return session() && session()->state().isScheduledOnlineBackupRunning();
}

bool BackupViewController::isOnlineBackupUnderway(bool networkDriveToo) const
{
    // With networkDriveToo false, a running network drive backup does not count:
    // mBackupRunningFlag and mIsNetworkDriveBackup both true give false for onSync() but true for
    // SelArchieveCleanup(). A scheduled backup counts in both cases.
    return (mBackupRunningFlag && (networkDriveToo || !mIsNetworkDriveBackup)) || isScheduledOnlineBackupRunning();
}

void BackupViewController::alertCleanup(const QString &text)
{
    ask(text, HCLocalizedString(QStringLiteral("ApplicationFullName")), {HCLocalizedString(QStringLiteral("OK"))});
}

// A deletion under way ends with its own record before another cleanup
// starts: the delete controller runs one job, and a second one would stop
// the first without a word.
bool BackupViewController::refuseCleanupWhileDeleting()
{
    QObject *controller = cleanupDeleteController();
    auto *zarn = qobject_cast<ZarnDeleteController *>(controller);
    // Either sign is enough: the flag kept by the cleanup state, or a storage service controller
    // that is running, whoever started it. mArchiveCleanup is tested directly so that the question
    // alone does not create the state.
    const bool busy = (mArchiveCleanup && mArchiveCleanup->deletionUnderway) || (zarn && zarn->isRunning());
    if (busy)
        alertCleanup(HCLocalizedString(QStringLiteral("Unable to proceed as a delete operation is underway. Try later.")));
    return busy;
}

void BackupViewController::onSync()
{
    ArchiveCleanupState *state = archiveCleanup();
    notifyDaemonOfBackupSet(std::nullopt);
    ArchiveCleanupToolWindow::setSpinning(otlSyncMsgWindow()->preparingFileListIndicator, false);
    // An open list comes before everything else, then an open cleanup window: either is only
    // raised, with no checks and no reloading of settings, so whatever the user is looking at
    // stays as it is.
    if (state->hasListWindow() && otlSyncDeleteListWindow()->isVisible()) {
        otlSyncDeleteListWindow()->raise();
        return;
    }
    if (otlSyncMsgWindow()->isVisible()) {
        otlSyncMsgWindow()->raise();
        return;
    }
    setKnowMoreButton();
    // The refusals run from here in a fixed order, deletion, empty set, backup, and each ends the
    // call after one message. Settings are loaded and the window shown only when all of them pass.
    if (refuseCleanupWhileDeleting())
        return;
    if (getBackupSetContents().isEmpty()) {
        alertCleanup(HCLocalizedString(QStringLiteral("Unable to proceed as your backup set is empty")));
        return;
    }
    if (isOnlineBackupUnderway(false)) {
        alertCleanup(HCLocalizedString(QStringLiteral("Backup is underway. Try later.")));
        return;
    }
    ArchiveCleanupWindow *window = otlSyncMsgWindow();
    window->setAutomaticControlsEnabled(window->automaticSyncButtonForZarn->isChecked());
    loadPrefrences();
    // This has to follow loadPrefrences(), which enables the automatic controls from the saved
    // setting alone. Run the other way round, a locked account would get its day and percentage
    // boxes back.
    updatePeriodicCleanupLock();
    connectCleanupControls();
    window->showAbove(cleanupParentWindow());
    // The check above lets a network drive backup through, so the window can open while one runs.
    // Its start control is then switched off here.
    if (mIsNetworkDriveBackup && mBackupRunningFlag)
        mStartMappedDriveBackupNow.setEnabled(false);
}

void BackupViewController::SelArchieveCleanup(const QVariantMap &pathToFolderFlag)
{
    ArchiveCleanupState *state = archiveCleanup();
    notifyDaemonOfBackupSet(QVariantList(pathToFolderFlag.keyBegin(), pathToFolderFlag.keyEnd()));
    // The choice is kept in the state because the search starts later, from the window's button;
    // checkForFilesToDelete() reads it from there.
    state->selected = pathToFolderFlag;
    // Windows of an earlier cleanup are closed before the new one opens. For the list window this
    // also invalidates a Delete still reading its list, and for a search window it cancels the
    // search, both through windowWillClose().
    if (state->hasListWindow() && otlSyncDeleteListWindow()->isVisible())
        otlSyncDeleteListWindow()->close();
    else if (state->hasCleanupWindow() && otlSyncMsgWindow()->isVisible())
        otlSyncMsgWindow()->close();
    if (state->hasSelectiveWindow() && mselectiveARC()->isVisible())
        mselectiveARC()->close();
    setKnowMoreButton();
    if (refuseCleanupWhileDeleting())
        return;
    if (isOnlineBackupUnderway(true)) {
        alertCleanup(HCLocalizedString(QStringLiteral("Backup is underway. Try later.")));
        return;
    }
    loadPrefrences();
    connectCleanupControls();
    mselectiveARC()->showAbove(cleanupParentWindow());
}

void BackupViewController::connectCleanupControls()
{
    // Three callers reach this, and the windows outlive each showing. Connecting again would add a
    // second set of handlers, so one click would start its action twice.
    if (mCleanupControlsConnected)
        return;
    mCleanupControlsConnected = true;
    ArchiveCleanupWindow *window = otlSyncMsgWindow();
    connect(window->mCleanupNowButton, &QPushButton::clicked, this, [this, window] { continueSync(window->mCleanupNowButton); });
    // The box's state and the boxes' values, so that a keyboard or a screen
    // reader changes them as a click does; loadPrefrences fills them with
    // their signals held. A number typed in counts once the typing ends.
    connect(window->automaticSyncButtonForZarn, &QCheckBox::toggled, this, [this] { automaticSync(); });
    connect(window->numberOfDayStepper, &QSpinBox::editingFinished, this, [this] { NumberOfDaysDidChange(); });
    connect(window->percentageOfFilesStepper, &QSpinBox::editingFinished, this, [this] { PercentageOfFilesDidChange(); });
    for (QSpinBox *box : {window->numberOfDayStepper, window->percentageOfFilesStepper}) {
        // While a box has the focus, its changes are left to editingFinished: typing 25 would
        // otherwise save 2 first and then 25. A change without the focus has no such ending, so it
        // is saved at once. One handler serves both boxes, since every save writes all the
        // settings.
        connect(box, &QSpinBox::valueChanged, this, [this, box] {
            if (!box->hasFocus())
                PercentageOfFilesDidChange();
        });
    }
    SelectiveCleanupWindow *selective = mselectiveARC();
    connect(selective->selectivecleanup, &QPushButton::clicked, this,
            [this, selective] { continueSync(selective->selectivecleanup); });
    CleanupListWindow *list = otlSyncDeleteListWindow();
    connect(list->archiveCleanupDeleteButton, &QPushButton::clicked, this, [this] { sync(); });
    connect(list->otlSyncListforDelete, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &link) { textViewClickedOnLink(link); });
}

// --- Starting the search ---

void BackupViewController::continueSync(QObject *sender)
{
    ArchiveCleanupState *state = archiveCleanup();
    if (isArchiveCleanupSearchPending())
        return;
    // Each search gets an object of its own, shared with its job on the queue. Cancelling an old
    // search therefore never stops a new one, and the old job keeps a valid flag after the state
    // has let go of it.
    state->search = std::make_shared<ArchiveCleanupSearch>();
    // The button that was clicked decides the kind of search; any other sender, or none, means a
    // cleanup of the whole backup set.
    const bool selective = sender && sender == mselectiveARC()->selectivecleanup;
    state->search->selective = selective;
    if (selective) {
        mselectiveARC()->otlPrepareSelSyncList->show();
        ArchiveCleanupToolWindow::setSpinning(mselectiveARC()->selectiveArchiveCleanupProgressInd, true);
    } else {
        otlSyncMsgWindow()->otlPrepareSyncList->show();
        ArchiveCleanupToolWindow::setSpinning(otlSyncMsgWindow()->preparingFileListIndicator, true);
    }
    // The start is queued rather than called, so that control returns to the event loop first and
    // the notice and spinner can be drawn before the work of collecting paths begins.
    QMetaObject::invokeMethod(this, [this, selective] { checkForFilesToDelete(selective); }, Qt::QueuedConnection);
}

// The buttons of both windows change together, since only one search may run whichever window
// began it. checkForFilesToDelete() disables them and orderOutFirstWindow() enables them again.
void BackupViewController::setCleanupNowButtonsEnabled(bool enabled)
{
    otlSyncMsgWindow()->mCleanupNowButton->setEnabled(enabled);
    mselectiveARC()->selectivecleanup->setEnabled(enabled);
}

// From here the two kinds of account part. For a storage service account the daemon is only told
// to start, and its lists are taken up in fetchFilesAndDisplayForArchiveCleanup(). A legacy
// account is searched on our own queue by runLegacySearch().
void BackupViewController::checkForFilesToDelete(bool selective)
{
    ArchiveCleanupState *state = archiveCleanup();
    trace(QStringLiteral("Archive cleanup start"));
    setIsArchiveCleanupRunning(true);
    // A selective cleanup searches the chosen rows only.
    state->searchPaths = ArchiveCleanupCandidates::setPaths(selective ? state->selected : getBackupSetContents());
    state->searchSelective = selective;
    if (User::sharedUser()->isZarnUser()) {
        if (selective)
            sendTCPToDaemonForArchiveCleanupState(QStringLiteral("start"), QVariantList(state->selected.keyBegin(),
                                                                                        state->selected.keyEnd()));
        else
            sendTCPToDaemonForArchiveCleanupState(QStringLiteral("start"));
    } else {
        runLegacySearch();
        // The legacy job has already taken its own copy of searchPaths, so emptying the choice
        // here does not change what it searches.
        state->selected.clear();
    }
    setCleanupNowButtonsEnabled(false);
}

void BackupViewController::sendTCPToDaemonForArchiveCleanupState(const QString &state,
                                                                 const std::optional<QVariantList> &selectedPaths)
{
    QVariantMap data{{QStringLiteral("state"), state},
                     {QStringLiteral("Profile"), consoleUserName()},
                     {QStringLiteral("UserName"), User::sharedUser()->UserName()}};
    // The key is left out altogether for a full cleanup instead of being sent with an empty list,
    // so its presence alone marks a selective one.
    if (selectedPaths)
        data.insert(QStringLiteral("selectiveCleanup"), *selectedPaths);
    if (Session *current = session())
        current->daemon().sendDataTag({{QStringLiteral("type"), QStringLiteral("ArchiveCleanup")}, {QStringLiteral("data"), data}},
                                      0);
}

// The legacy search runs on the cleanup's queue with the values it needs
// handed to it; what it finds comes back to the main thread for the limit
// and the list.
void BackupViewController::runLegacySearch()
{
    ArchiveCleanupState *state = archiveCleanup();
    const std::shared_ptr<ArchiveCleanupSearch> search = state->search;
    const QStringList setPaths = state->searchPaths;
    const QString prefix = mpcNameForCleanup();
    // The limit is read at the start and travels with the job. A setting changed while the search
    // runs applies to the next search, not to this one.
    const qint64 limit = state->totalPercentageOfFiles;
    auto found = std::make_shared<std::pair<qint64, QStringList>>();
    QPointer<BackupViewController> self(this);
    // The source is built here, on the calling thread, so the job on the queue uses only the
    // copied scan and never reaches into the session or this controller.
    const ArchiveCleanupCandidates::EntriesUnder entriesUnder = legacyEntriesSource();
    // The generation marks the sign-in this search belongs to. closeArchiveCleanupWindows() raises
    // it, and a result carrying the older number is dropped.
    const quint64 generation = state->generation;
    state->runOnQueue(
        [search, setPaths, prefix, found, entriesUnder] {
            const QStringList entries = ArchiveCleanupCandidates::entriesOfSet(setPaths, prefix, entriesUnder,
                                                                               search->cancelled);
            // The count of all entries under the set is the total against which the number of
            // candidates is judged. It is taken before the filtering, so it includes files that
            // stay.
            found->first = entries.size();
            // Only what lies under the set paths searched: the listing's
            // prefix match also finds "/a.txt.bak" for "/a.txt".
            found->second =
                ArchiveCleanupCandidates::getFilesToDeleteForSync(entries, prefix, search->cancelled, setPaths);
        },
        [self, found, limit, generation] {
            // The view may be gone, or the user signed out, by the time the queue finishes.
            // Nothing needs tidying in the second case, because the sign-out has already closed
            // the windows and reset the search.
            if (!self || self->archiveCleanup()->generation != generation)
                return;
            self->stopIndicatorAnimation();
            self->orderOutFirstWindow();
            // The reset comes after the windows close. Their closing marks the search as
            // cancelled, which no longer matters as its job is over, and from here continueSync()
            // accepts a new one.
            self->archiveCleanup()->search.reset();
            const qint64 total = found->first;
            const qint64 candidates = found->second.size();
            switch (ArchiveCleanupLimit::verdict(candidates, total, limit)) {
            case ArchiveCleanupLimit::Verdict::NoItems:
                self->alertCleanup(ArchiveCleanupLimit::noItemsText());
                break;
            case ArchiveCleanupLimit::Verdict::Abort:
                self->alertCleanup(ArchiveCleanupLimit::abortText(total, candidates));
                break;
            case ArchiveCleanupLimit::Verdict::GoOn:
                // Legacy candidates go to the list window directly from memory; no list file is
                // involved, so shownListPath stays empty for them.
                self->performArchiveCleanup(found->second);
                break;
            }
        });
}

std::function<QStringList(const QString &)> BackupViewController::legacyEntriesSource()
{
    OrvaneDBManager *db = session() ? session()->state().dbManager() : nullptr;
    if (!db)
        return [](const QString &) { return QStringList(); };
    // The scan is captured by value when the source is made, so the function holds no pointer to
    // the database and can be called on the queue.
    return [scan = db->listingScan()](const QString &queryPath) { return scan.entriesForRsyncWithPathLike(queryPath); };
}

// --- The storage service's lists ---

void BackupViewController::fetchFilesAndDisplayForArchiveCleanup()
{
    ArchiveCleanupState *state = archiveCleanup();
    // A second call while lists are being prepared is ignored, as both jobs would work on the same
    // user's list files. The flag is cleared when the result returns to the main thread.
    if (mArchiveCleanupPreparing)
        return;
    mArchiveCleanupPreparing = true;
    // A cleanup whose window was closed still shows its lists; only the
    // older database is not searched.
    const std::shared_ptr<ArchiveCleanupSearch> search =
        state->search ? state->search : std::make_shared<ArchiveCleanupSearch>();
    // With no paths left from a search, the whole backup set is used as it stands now.
    const QStringList setPaths = state->searchPaths.isEmpty()
        ? ArchiveCleanupCandidates::setPaths(getBackupSetContents())
        : state->searchPaths;
    const QString mpcName = mpcNameForCleanup();
    const qint64 limit = state->totalPercentageOfFiles;
    // A selective cleanup lists nothing outside the chosen rows, whatever
    // the daemon's lists hold.
    const QStringList within = state->searchSelective ? setPaths : QStringList();
    const ArchiveCleanupPreparation::OlderSearch olderSearch = olderDatabaseSource(search);
    auto outcome = std::make_shared<ArchiveCleanupPreparation::Outcome>();
    // The file names are settled now, for the user signed in at this moment. Worked out later,
    // they could be those of the next account; the result handler keeps the list's path for the
    // same reason.
    const ArchiveCleanupPreparation::Lists lists =
        ArchiveCleanupPreparation::Lists::forUser(User::sharedUser()->UserName());
    QPointer<BackupViewController> self(this);
    const quint64 generation = state->generation;
    state->runOnQueue(
        [lists, setPaths, mpcName, olderSearch, search, outcome, within] {
            ArchiveCleanupPreparation preparation(lists);
            *outcome = preparation.prepare(setPaths, mpcName, olderSearch, search->cancelled, within);
        },
        [self, outcome, limit, generation, shown = lists.cleanupList] {
            if (!self)
                return;
            // The flag is cleared before the generation is compared. If it came after the early
            // return, one sign-out during a preparation would leave it set and block every later
            // list.
            self->mArchiveCleanupPreparing = false;
            // Signed out meanwhile: nothing of it is shown, or left to show.
            if (self->archiveCleanup()->generation != generation) {
                QFile::remove(shown);
                return;
            }
            self->archiveCleanupPrepared(outcome->prepared, outcome->failure, outcome->total, outcome->candidates,
                                         limit);
        });
}

std::function<void(const QString &)> BackupViewController::olderDatabaseSource(const std::shared_ptr<ArchiveCleanupSearch> &search)
{
    OrvaneDBManager *db = session() ? session()->state().dbManager() : nullptr;
    // An empty function, not one that finds nothing, tells the preparation that there is no older
    // database to search. Compare legacyEntriesSource(), whose caller always needs something to
    // call.
    if (!db)
        return {};
    // The lambda holds the search itself as well as the scan, because the address of its cancelled
    // flag is passed down and must stay valid while the scan runs, even after the state has
    // dropped the search.
    return [scan = db->listingScan(), search](const QString &queryPath) {
        scan.entriesWithPathLike(queryPath, &search->cancelled);
    };
}

void BackupViewController::archiveCleanupPrepared(bool prepared, const QString &failure, qint64 total,
                                                  qint64 candidates, qint64 limit)
{
    const ArchiveCleanupPreparation::Outcome outcome{prepared, failure, total, candidates};
    // The search windows are put away before the outcome is looked at, so a message or the list
    // never appears over a window still showing its spinner.
    orderOutFirstWindow();
    archiveCleanup()->search.reset();
    stopIndicatorAnimation();
    if (!outcome.prepared) {
        setIsArchiveCleanupRunning(false);
        trace(QStringLiteral("Preparing the archive cleanup list failed: %1").arg(outcome.failure));
        alertCleanup(HCLocalizedString(QStringLiteral("Unable to prepare the list of files to clean up. Try later.")));
        return;
    }
    // The share is worked out only for the trace; the decision itself rests with verdict().
    const qint64 share = ArchiveCleanupLimit::share(outcome.candidates, outcome.total);
    switch (ArchiveCleanupLimit::verdict(outcome.candidates, outcome.total, limit)) {
    case ArchiveCleanupLimit::Verdict::NoItems:
        setIsArchiveCleanupRunning(false);
        alertCleanup(ArchiveCleanupLimit::noItemsText());
        return;
    case ArchiveCleanupLimit::Verdict::Abort:
        trace(QStringLiteral("Delete percentage is %1").arg(share));
        setIsArchiveCleanupRunning(false);
        alertCleanup(ArchiveCleanupLimit::abortText(outcome.total, outcome.candidates));
        trace(QStringLiteral("Delete oepration aborted as deletePer: %1 is more than totalPercentage of files : %2")
                  .arg(share)
                  .arg(limit));
        return;
    case ArchiveCleanupLimit::Verdict::GoOn:
        trace(QStringLiteral("Delete percentage is %1").arg(share));
        // No candidates are passed, which makes performArchiveCleanup() load the prepared list
        // file. The running flag stays set on this path, unlike the failing ones, because the
        // cleanup goes on with the list.
        performArchiveCleanup(std::nullopt);
        return;
    }
}

// This undoes what continueSync() and checkForFilesToDelete() did to both windows, whichever one
// was used. Closing them also sets the cancelled flag of a search still held in the state, so
// callers must be finished with it.
void BackupViewController::orderOutFirstWindow()
{
    setCleanupNowButtonsEnabled(true);
    otlSyncMsgWindow()->otlPrepareSyncList->hide();
    mselectiveARC()->otlPrepareSelSyncList->hide();
    ArchiveCleanupToolWindow::setSpinning(otlSyncMsgWindow()->preparingFileListIndicator, false);
    ArchiveCleanupToolWindow::setSpinning(mselectiveARC()->selectiveArchiveCleanupProgressInd, false);
    otlSyncMsgWindow()->close();
    mselectiveARC()->close();
}

// --- The list ---

void BackupViewController::performArchiveCleanup(const std::optional<QStringList> &candidates)
{
    ArchiveCleanupState *state = archiveCleanup();
    CleanupListWindow *window = otlSyncDeleteListWindow();
    // The list can be reached without either search window having been opened in this run, so the
    // Delete button and the link are connected here too if that has not happened yet.
    connectCleanupControls();
    // All traces of the previous list go first. If the new one is missing or unreadable, neither
    // old candidates nor an old path and digest remain for a Delete to act on.
    state->shownCandidates.clear();
    state->shownListPath.clear();
    state->shownDigest.clear();
    if (candidates) {
        state->shownCandidates = *candidates;
        window->otlSyncListforDelete->setHtml(CleanupListText::htmlForPlainText(candidates->join(u'\n')));
    } else {
        const QString path = ArchiveCleanupPreparation::Lists::forUser(User::sharedUser()->UserName()).cleanupList;
        trace(QStringLiteral("Listed files to delete at path: %1 ").arg(path));
        if (!QFileInfo::exists(path)) {
            trace(QStringLiteral("Listed file doesnt exit at path%1 ").arg(path));
            // The window is not shown at all in this case, and with the path and digest cleared
            // there is no list to confirm.
            return;
        }
        loadTextView(path);
    }
    window->archiveCleanupDeleteButton->setEnabled(true);
    window->showAbove(cleanupParentWindow());
}

void BackupViewController::loadTextView(const QString &path)
{
    ArchiveCleanupState *state = archiveCleanup();
    const CleanupListText::Shown shown = CleanupListText::forListFile(path);
    otlSyncDeleteListWindow()->otlSyncListforDelete->setHtml(shown.read ? shown.html : QStringLiteral(" "));
    // The path is kept only if the file was really read. An empty path switches off the link and
    // makes readShownCleanupList() refuse, so a list the user could not see cannot be deleted
    // from. The digest records the content as it was shown.
    state->shownListPath = shown.read ? path : QString();
    state->shownDigest = shown.digest;
}

void BackupViewController::textViewClickedOnLink(const QUrl &link)
{
    // Only the list file shown opens, in the user's text editor.
    const QString shown = archiveCleanup()->shownListPath;
    // The test for an empty path is needed because fromLocalFile() of an empty string is an empty
    // URL, which an empty link would equal.
    if (!shown.isEmpty() && link == QUrl::fromLocalFile(shown))
        openPage(link);
}

// The paths of the list shown, exactly as shown: the list file must still
// be the one loaded, and every line a path a cleanup may delete. Reads a
// list of any length, so it runs on the cleanup's queue.
std::optional<QStringList> BackupViewController::readShownCleanupList(const QString &path, const QByteArray &digest)
{
    // A file changed since it was displayed has another digest and is refused, so the user's
    // consent covers exactly the lines that were on screen.
    if (path.isEmpty() || CleanupListText::digestOfFile(path) != digest)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // A closing newline leaves an empty last piece: "/a\n/b\n" splits into "/a", "/b" and "". Only
    // that one is dropped; a blank line further up stays and is put to the path check like any
    // other.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &line : lines) {
        if (const char *reason = UtilityListItems::deletePathRefusal(QStringView(line))) {
            ArchiveCleanupCandidates::traceRefused(line, reason);
            // One refused line rejects the entire list instead of being skipped, since deleting
            // the rest would no longer match what was shown.
            return std::nullopt;
        }
    }
    return lines;
}

// --- Settings ---

void BackupViewController::loadPrefrences()
{
    ArchiveCleanupState *state = archiveCleanup();
    ArchiveCleanupPreferences::Values values;
    QString error;
    // A failed load is traced and does not stop the window: the controls are then filled from
    // whatever the values hold.
    if (!ArchiveCleanupPreferences::load(User::sharedUser()->UserName(), &values, &error))
        trace(QStringLiteral("Archive cleanup settings not loaded: %1").arg(error));
    ArchiveCleanupWindow *window = otlSyncMsgWindow();
    // The blockers last until the function returns. Without them the first setChecked() could run
    // automaticSync(), which would save the number boxes before they are filled and so overwrite
    // the stored settings with old values.
    const QSignalBlocker fillingBox(window->automaticSyncButtonForZarn);
    const QSignalBlocker fillingDays(window->numberOfDayStepper);
    const QSignalBlocker fillingPercentage(window->percentageOfFilesStepper);
    window->automaticSyncButtonForZarn->setChecked(values.automaticSync);
    window->setAutomaticControlsEnabled(values.automaticSync);
    state->numberOfDays = values.numberOfDays;
    state->percentageOfFiles = values.percentageOfFiles;
    // This limit has no box in the cleanup window; it lives in the state alone. It must be set
    // before the save below, which takes it from there.
    state->totalPercentageOfFiles = values.totalPercentageOfFiles;
    window->numberOfDayStepper->setValue(int(values.numberOfDays));
    window->percentageOfFilesStepper->setValue(int(values.percentageOfFiles));
    mselectiveARC()->selectiveArchiveCleanupTextField->setText(QStringLiteral("%1%").arg(values.totalPercentageOfFiles));
    // A spin box clamps what it is given, and the save reads the boxes back. In a box ending at
    // 50, a stored 80 would be shown as 50, and 50 is then what the state and the file hold.
    // Passing false keeps a failure from raising a message.
    saveCleanupSettings(false);
    state->disableUI = true;
    emit checkFoBackupsetLockRequested();
}

void BackupViewController::savePreferences()
{
    saveCleanupSettings(true);
}

void BackupViewController::saveCleanupSettings(bool asked)
{
    ArchiveCleanupState *state = archiveCleanup();
    ArchiveCleanupWindow *window = otlSyncMsgWindow();
    ArchiveCleanupPreferences::Values values;
    // The controls are the source for these three values and the state is brought into line with
    // them, so a save always stores what the window shows.
    values.automaticSync = window->automaticSyncButtonForZarn->isChecked();
    values.numberOfDays = window->numberOfDayStepper->value();
    values.percentageOfFiles = window->percentageOfFilesStepper->value();
    state->numberOfDays = values.numberOfDays;
    state->percentageOfFiles = values.percentageOfFiles;
    values.totalPercentageOfFiles = state->totalPercentageOfFiles;
    QString error;
    if (!ArchiveCleanupPreferences::save(User::sharedUser()->UserName(), values, &error)) {
        trace(QStringLiteral("Archive cleanup settings not saved: %1").arg(error));
        // Once a run, and only to the user who changed something: the user
        // who heard it (at the start, say) is not held by it again, and a
        // save nobody asked for asks nothing, at an ending least of all.
        if (asked && SharedFileRefusals::firstTelling(ExclusionStore::path()))
            alertCleanup(HCLocalizedString(QStringLiteral("Unable to save the settings: the settings file cannot be read.")));
    }
}

void BackupViewController::updatePeriodicCleanupLock()
{
    ArchiveCleanupWindow *window = otlSyncMsgWindow();
    // A locked account loses the use of the checkbox and its boxes, but the tick itself is left
    // alone. Once unlocked, the controls follow that tick again.
    if (ArchiveCleanupPreferences::isAutomaticCleanupLocked()) {
        window->automaticSyncButtonForZarn->setEnabled(false);
        window->setAutomaticControlsEnabled(false);
        window->periodicCleanupLock->show();
    } else {
        window->automaticSyncButtonForZarn->setEnabled(true);
        window->setAutomaticControlsEnabled(window->automaticSyncButtonForZarn->isChecked());
        window->periodicCleanupLock->hide();
    }
}

void BackupViewController::automaticSync()
{
    ArchiveCleanupWindow *window = otlSyncMsgWindow();
    window->setAutomaticControlsEnabled(window->automaticSyncButtonForZarn->isChecked());
    savePreferences();
    emit updateDetailsServerRequested(QStringLiteral("archivecleanup"));
}

void BackupViewController::PercentageOfFilesDidChange()
{
    savePreferences();
    emit updateDetailsServerRequested(QStringLiteral("archivecleanup"));
}

void BackupViewController::NumberOfDaysDidChange()
{
    // Days and percentage need no separate handling, as savePreferences() writes every setting and
    // the signal is the same for both.
    PercentageOfFilesDidChange();
}

// The new limit must already be in the state, through setMTotalPercentageOfFiles(); this only
// displays and saves it. A limit of 25 appears as "25%". Unlike the two handlers above, it emits
// no signal for the server.
void BackupViewController::percentageDidChange()
{
    mselectiveARC()->selectiveArchiveCleanupTextField->setText(QStringLiteral("%1%").arg(mTotalPercentageOfFiles()));
    savePreferences();
}

// --- Closing ---

void BackupViewController::windowWillClose(ArchiveCleanupToolWindow *window)
{
    ArchiveCleanupState *state = archiveCleanup();
    if (window == state->cleanupWindow() || window == state->selectiveWindow()) {
        // Only the flag is set. The search object stays until its result arrives and resets it,
        // but it no longer counts as pending, so the user can start another one meanwhile.
        if (state->search)
            state->search->cancelled = true;
    } else if (window == state->listWindow()) {
        // A Delete whose list is still being read deletes nothing now.
        ++state->listGeneration;
        // The path is worked out from the user signed in at this moment, so the list window has to
        // close before another account takes over. With the file gone, a later digest check on it
        // fails as well.
        QFile::remove(ArchiveCleanupPreparation::Lists::forUser(User::sharedUser()->UserName()).cleanupList);
    }
}

// Sign-out: nothing of this account's cleanup may act in the next one's
// session. The search stops, what the queue still finds is dropped, the
// windows close (the list file goes with the list window), and a deletion
// under way is cancelled before its next batch runs with other credentials.
void BackupViewController::closeArchiveCleanupWindows()
{
    if (!mArchiveCleanup)
        return;
    ArchiveCleanupState *state = mArchiveCleanup;
    // The generation goes up before anything is closed, so any result that reaches the main thread
    // from now on already counts as outdated.
    ++state->generation;
    if (state->search)
        state->search->cancelled = true;
    // The job on the queue holds its own reference, so it still sees the cancelled flag set just
    // above after the state gives the search up.
    state->search.reset();
    setIsArchiveCleanupRunning(false);
    // Paths still in deletingPaths mean that this cleanup has a deletion in progress. Which
    // controller carries it out depends on the account, hence the two casts.
    if (!state->deletingPaths.isEmpty()) {
        QObject *controller = cleanupDeleteController();
        if (auto *zarn = qobject_cast<ZarnDeleteController *>(controller))
            zarn->cancelDelete();
        else if (auto *rsync = qobject_cast<RSyncDeleteController *>(controller))
            rsync->cancelDelete();
    }
    // The test keeps a sign-out from creating windows just to close them: orderOutFirstWindow()
    // asks for both and would bring them into being.
    if (state->hasCleanupWindow() || state->hasSelectiveWindow())
        orderOutFirstWindow();
    if (state->hasListWindow() && otlSyncDeleteListWindow()->isVisible())
        otlSyncDeleteListWindow()->close();
    // What the user chose and was shown is forgotten, so the next account cannot confirm this
    // one's list. The numbers for days and percentages may stay, as loadPrefrences() replaces them
    // at the next opening.
    state->selected.clear();
    state->searchPaths.clear();
    state->shownCandidates.clear();
    state->shownListPath.clear();
    state->shownDigest.clear();
}

void BackupViewController::clearArchiveCleanupSessionLog()
{
    // Only the remembered path is cleared; the log file on disk is not touched.
    if (mArchiveCleanup)
        mArchiveCleanup->sessionFilePath.clear();
}

