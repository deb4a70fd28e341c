// Deleting backed-up items from the account or from a backup drive.

#include "restore/RemoteViewController.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/core/ListLine.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/log/HCLogger.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/MainBundle.h"
#include "platform/MountRoot.h"
#include "restore/RemoteFileCommands.h"
#include "restore/RestoreDeletion.h"
#include "restore/RestoreSourceVolume.h"
#include "session/AccountFiles.h"
#include "session/DaemonClient.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "storage/legacy/RSyncDeleteController.h"
#include "storage/operations/ZarnDeleteController.h"
#include "storage/sqlcipher/LocalOrvaneDBManager.h"
#include "storage/sqlcipher/OrvaneDBManager.h"

#include <QPushButton>

namespace {

// Held as the lookup key and passed through HCLocalizedString where it is shown, so the text
// follows the language in force at that moment.
const QString kTryLater = QStringLiteral("Unable to delete. Try later.");

QString deleteQuestion()
{
    return HCLocalizedString(QStringLiteral("Would you like to delete the selected item(s)?"));
}

// Lets the failure handler test controller messages against plain literals. Those literals are
// matched against message wording, so a reworded message changes which branch
// deleteDidFailWithError takes.
bool containsText(const QString &text, const char *key)
{
    return HCUtility::isStringContainsKeyString(text, QLatin1String(key));
}

// One item to delete, as the drive's size list has it: its node path and
// whether it is a folder (drives delete folders and files apart).
QVariantMap deleteItem(const QString &path, bool folder)
{
    return {{QStringLiteral("FileName"), path},
            {QStringLiteral("FileType"), folder ? QStringLiteral("Folder") : QStringLiteral("File")}};
}

} // namespace

// Creates the deletion state on first use, so callers need no null check. Even the const getters
// below can trigger this, and the const_cast is there because the new object takes a non-const
// view.
RemoteFileCommands *RemoteViewController::fileCommands() const
{
    if (!mFileCommands)
        mFileCommands = new RemoteFileCommands(const_cast<RemoteViewController *>(this));
    return mFileCommands;
}

bool RemoteViewController::isDeleteRunning() const { return fileCommands()->deleteRunning; }
// Holds the mode of the deletion started last. endDeletion does not reset it, so read it together
// with deleteRunning to learn whether a drive deletion is going on now.
bool RemoteViewController::isLocalOperationInProgress() const { return fileCommands()->isLocalOperationInProgress; }
// Counts the selected items, not the files removed: one folder with 500 files in it counts as 1.
quint64 RemoteViewController::mTotalDeleteFileCount() const { return fileCommands()->totalDeleteFileCount; }
// Turned on by deleteDidFinishSuccessfully, on dedup and other servers alike, and changed from
// outside through the setter.
bool RemoteViewController::shouldDisplayDedupTrashRfreshGuide() const
{
    return fileCommands()->shouldDisplayDedupTrashRfreshGuide;
}
void RemoteViewController::setShouldDisplayDedupTrashRfreshGuide(bool value)
{
    fileCommands()->shouldDisplayDedupTrashRfreshGuide = value;
}

// Empty until a first deletion has created a log. After that it gives the latest deletion's file,
// also once that deletion has ended, because endDeletion keeps the log.
QString RemoteViewController::mDeleteSessionFilePath() const
{
    const RemoteFileCommands *commands = fileCommands();
    return commands->deleteLog ? commands->deleteLog->sessionFilePath() : QString();
}

void RemoteViewController::deleteFileFromTreeView(const QString &path)
{
    // Does nothing without a tree controller or with an empty path, so the report handlers can
    // pass on whatever the path conversion gives them.
    if (mController && !path.isEmpty())
        mController->deleteNodeFromTreeWithPath(path);
}

// --- Starting a deletion

void RemoteViewController::deleteFileFromServer()
{
    // Without a restore set view the list stays empty, and startDeletion answers with "No items
    // selected" once its earlier checks have passed. Every entry is marked as a file because the
    // set yields bare paths; an account deletion reads just the names, and a drive deletion takes
    // its rows from the size list.
    QVariantList items;
    if (mRestoresetViewController) {
        for (const QString &path : mRestoresetViewController->restoreFiles())
            items << deleteItem(path, false);
    }
    startDeletion(items, true);
}

void RemoteViewController::delteFile(const TreeViewNodePtr &clicked)
{
    // The guide is hidden before the node is checked, so it goes away even when the click leads to
    // no deletion.
    displayRefreshGuide(false);
    if (!clicked || !mController || clicked == mController->mDummyNode())
        return;
    // The node knows its own kind, so a drive deletion can use this row directly; hence fromSet is
    // false.
    startDeletion({deleteItem(clicked->fullPath(), !clicked->isAFile())}, false);
}

// Both ways to delete go through here: the same refusals, mode, flags and
// session-log header. fromSet: the items are the restore set's (a drive
// deletion reads their kinds from the drive's size list).
void RemoteViewController::startDeletion(const QVariantList &items, bool fromSet)
{
    Session *session = this->session();
    const bool drive = mIsLocalDiskRestoreFlag;
    // Asked for drives alone, since an account deletion needs no mounted volume.
    if (drive && sourceVolumeEjected()) {
        alert(QStringLiteral("Unable to proceed as destination volume ejected."),
              QStringLiteral("ApplicationFullName"));
        return;
    }
    if (reindexRefused())
        return;
    // The session keeps its controller as a plain QObject, and its class decides how the job is
    // run. One of the two casts succeeds, or neither when there is no session or the controller is
    // of another class.
    QObject *shared = session ? session->state().deleteController() : nullptr;
    auto *zarn = qobject_cast<ZarnDeleteController *>(shared);
    auto *rsync = qobject_cast<RSyncDeleteController *>(shared);
    // The controller is shared with the search and trash views; a new start
    // would silently replace the job another view is waiting on.
    const bool busy = (zarn && zarn->isRunning()) || (rsync && rsync->isRunning()) || fileCommands()->deleteRunning;
    // This also covers a null session: shared is then null, both casts fail and the method returns
    // here. The unchecked uses of session further down depend on it.
    if ((!zarn && !rsync) || busy) {
        DisplayMessage(HCLocalizedString(kTryLater));
        return;
    }
    if (items.isEmpty()) {
        DisplayMessage(HCLocalizedString(QStringLiteral("No items selected")));
        return;
    }
    // The bare names serve the snapshot check, the log header and the controllers' start calls;
    // the kinds stay behind in items.
    QStringList paths;
    for (const QVariant &item : items)
        paths << item.toMap().value(QStringLiteral("FileName")).toString();
    // One snapshot path refuses the whole selection. With three items of which one lies under
    // "BackUp_nightly.0", nothing is deleted and the user is not asked.
    if (!User::sharedUser()->isZarnUser()) {
        for (const QString &path : paths) {
            if (path.contains(QLatin1String("BackUp_nightly."))) {
                alert(QStringLiteral("The snapshot files selected cannot be deleted."),
                      QStringLiteral("ApplicationFullName"));
                return;
            }
        }
    }
    // Comes after the refusals, so the user is not asked about a deletion that cannot start. The
    // log and the flags are still untouched, so any answer but Yes can return without cleaning up.
    const qint64 answer = session->askUserWithTitle(
        deleteQuestion(), HCLocalizedString(QStringLiteral("ApplicationFullName")),
        {HCLocalizedString(QStringLiteral("Yes")), HCLocalizedString(QStringLiteral("No"))});
    if (answer != AlertAnswer::kFirstButton)
        return;

    RemoteFileCommands *commands = fileCommands();
    // A new log for each deletion replaces the former one, so a failure marked in the last run
    // does not carry over to this one.
    commands->deleteLog = std::make_unique<RemoteFileCommandLog>(RemoteFileCommandLog::deletion());
    RemoteFileCommandLog &log = *commands->deleteLog;
    log.openSessionLog();
    // Records the mode at the start. The report handlers read it next to mIsLocalDiskRestoreFlag,
    // which belongs to the view and not to this job.
    commands->isLocalOperationInProgress = drive;
    commands->totalDeleteFileCount = quint64(items.size());

    // The header, before the controller can report anything.
    const QString volume = getLocalRestoreSourceVolume();
    log.writeHeader(QStringLiteral("%1 Version: %2")
                        .arg(HCLocalizedString(QStringLiteral("ApplicationName")), platform::MainBundle::bundleVersion()),
                    true);
    log.writeHeader(drive ? QStringLiteral("Local Delete Operation") : QStringLiteral("Delete Operation"), false);
    log.writeHeader(QStringLiteral("Username: %1").arg(User::sharedUser()->UserName()), false);
    if (drive)
        log.writeHeader(QStringLiteral("Delete From: /Volumes/%1").arg(volume), false);
    log.writeHeader(QStringLiteral("Start Time: %1").arg(HCUtility::getSessionLogTime()), false);
    // One quoted entry a name: a name cannot add lines of its own to the log.
    log.writeHeader(QStringLiteral("\nDelete Content:\n%1\n").arg(ListLine::arrayText(paths)), true);

    // The busy state is set before the controller starts. Were it set afterwards, a job that ended
    // during the start call would have its endDeletion undone, leaving the button disabled and
    // deleteRunning true.
    startAnimation();
    setOperationName(HCLocalizedString(QStringLiteral("Deleting...")));
    DisplayMessage(QString());
    mDeleteFileFromServerButton()->setEnabled(false);
    commands->deleteRunning = true;

    // This controller takes the plain paths and no sets, so the job is complete here.
    if (rsync) {
        rsync->setDelegate(commands);
        rsync->startDelete(paths);
        return;
    }
    // The controller may still hold the sets of an earlier job. They are emptied because
    // deleteDidFinishSuccessfully reads them back to remove tree nodes, and old ones would take
    // out nodes this job did not delete.
    zarn->setDelegate(commands);
    zarn->setMFolderSetFordelete({});
    zarn->setMFileSetForDelete({});
    // The local flag and the destination are written for account deletions too, so values from an
    // earlier drive deletion cannot steer this one.
    if (!drive) {
        zarn->setMIsLocalDelete(false);
        zarn->setDestinationPath(QString());
        zarn->startDelete(paths);
        return;
    }
    zarn->setMIsLocalDelete(true);
    // With the application name "App" and the user "ann" this gives the volume's path followed by
    // "/AppLocal/ann".
    zarn->setDestinationPath(QStringLiteral("%1/%2Local/%3")
                                 .arg(platform::MountRoot::volumePath(volume),
                                      HCLocalizedString(QStringLiteral("ApplicationName")), User::sharedUser()->UserName()));
    // Items from the restore set all claim to be files, so their rows are replaced by the size
    // list, which tells folders from files. If that list cannot be read, no rows are left and the
    // selected items do not reach driveSets.
    QVariantList rows = items;
    if (fromSet) {
        AccountFiles &files = AccountFiles::of(session);
        rows = files.readArray(files.pathOf(ApplicationFile::LocalRestoreSetSizePath)).value_or(QVariantList());
    }
    // Splits the rows into folders and files grouped by parent. Both sets must be in the
    // controller before startLocalDelete, which is given no paths of its own.
    const RestoreDeletion::DriveSets sets =
        RestoreDeletion::driveSets(rows, HCUtility::isDedupServer(), mRestoreDeviceIdValue);
    zarn->setMFolderSetFordelete(sets.folders);
    zarn->setMFileSetForDelete(sets.fileGroups);
    zarn->startLocalDelete(ZarnDeleteController::FoundFolders::RestoreTree);
}

// --- What the controller reports

void RemoteViewController::deleteDidStart()
{
    // A deletion that failed or was cancelled leaves its gathered paths behind. Clearing them here
    // keeps them out of the list this run writes for the daemon.
    RemoteFileCommands *commands = fileCommands();
    commands->deletedContents.clear();
    commands->deletedContentsDictionary.clear();
    // The session-wide flag goes up when the controller reports its start, later than
    // deleteRunning, which startDeletion sets. endDeletion lowers both.
    if (Session *session = this->session())
        session->state().setBackupOrDeleteInProgress(true);
    if (commands->deleteLog)
        commands->deleteLog->startRecord();
}

// Handles one deleted item: it is logged first, then taken from the tree, the listing database and
// the list for the daemon. A drive deletion stops after the logging.
void RemoteViewController::deleteDidReceiveData(const QString &item)
{
    RemoteFileCommands *commands = fileCommands();
    const bool dedup = HCUtility::isDedupServer();
    // Two forms of the path are in use from here on. The converted one goes to the log, the tree
    // and the gathered lists, while the database gets the item as it was reported.
    const QString path = RestoreDeletion::treePathOfReported(item, dedup);
    const QString line = QStringLiteral("Deleted [%1] File: %2").arg(HCUtility::getSessionLogTime().toUpper(), path);
    if (commands->deleteLog)
        commands->deleteLog->write(line, false);
    HCBackupProgressLogger::progressLogger()->logSyncInteractiveSessionFlush(line, false);
    RemoteFileCommandLog::message(line);
    // A drive deletion changes the tree and the drive database at its end,
    // from the sets it was given.
    if (mIsLocalDiskRestoreFlag && commands->isLocalOperationInProgress)
        return;
    deleteFileFromTreeView(path);
    if (Session *session = this->session(); session && session->state().dbManager())
        session->state().dbManager()->addFileToDelete(item);
    // Stored with a slash in front, so the tree path "docs/a.txt" becomes "/docs/a.txt". This list
    // is written out for dedup servers; for the others the dictionary filled below is used.
    commands->deletedContents << QLatin1Char('/') + path;
    if (!dedup)
        RestoreDeletion::addDeletedPath(commands->deletedContentsDictionary, path);
}

// The batch form of the report. It converts paths as for a non-dedup server whatever the server
// is, and changes the tree at once with no drive check. It adds nothing to the gathered lists, so
// these items do not lead to a message to the daemon.
void RemoteViewController::deleteDidReceiveData(const QVariantList &items)
{
    RemoteFileCommands *commands = fileCommands();
    OrvaneDBManager *listing = session() ? session()->state().dbManager() : nullptr;
    for (const QVariant &entry : items) {
        const QString reported = entry.toMap().value(QStringLiteral("FilePath")).toString();
        // An entry without a "FilePath" gives an empty string and is skipped, so it leaves no
        // blank "Deleted" line.
        if (reported.isEmpty())
            continue;
        const QString path = RestoreDeletion::treePathOfReported(reported, false);
        const QString line = QStringLiteral("Deleted [%1] File: %2").arg(HCUtility::getSessionLogTime().toUpper(), path);
        if (commands->deleteLog)
            commands->deleteLog->write(line, false);
        HCBackupProgressLogger::progressLogger()->logSyncInteractiveSessionFlush(line, false);
        deleteFileFromTreeView(path);
        if (listing)
            listing->addFileToDelete(reported);
    }
}

// An item that could not be deleted: the deletion goes on, and ends
// "Failure". Delete stays disabled until the end: a second deletion would
// replace this one's sets.
void RemoteViewController::deleteDidReceiveErrors(const QString &text)
{
    // An empty report is no failure: marking it would turn the result of the whole deletion.
    if (text.isEmpty())
        return;
    RemoteFileCommands *commands = fileCommands();
    if (commands->deleteLog) {
        // The mark is what counts later: deleteDidFinishSuccessfully reads the status and then
        // shows the "Try later" message in place of the success trace.
        commands->deleteLog->write(text, true);
        commands->deleteLog->markFailure();
    }
}

// Runs when the job reaches its end, even if single items failed on the way. The order matters:
// the controller's sets are applied and the gathered paths written before they are cleared, and
// the log is closed before endDeletion makes the view idle.
void RemoteViewController::deleteDidFinishSuccessfully()
{
    RemoteFileCommands *commands = fileCommands();
    Session *session = this->session();
    const bool dedup = HCUtility::isDedupServer();
    commands->shouldDisplayDedupTrashRfreshGuide = true;
    if (session)
        session->notifyDaemonWithOpCodeForbackupset(QStringLiteral("bckp"));

    // Drive deletions were only logged while they ran, so the tree and the drive database catch up
    // here from the sets still held by the controller. Either flag is enough to enter.
    if (mIsLocalDiskRestoreFlag || commands->isLocalOperationInProgress) {
        LocalOrvaneDBManager *drive = session ? session->state().localDBManager() : nullptr;
        auto *zarn = qobject_cast<ZarnDeleteController *>(session ? session->state().deleteController() : nullptr);
        if (drive)
            drive->setMIsWifiDevice(false);
        // For a folder "docs" the database gets "/docs/" and the path conversion gets "/docs".
        // Without a database the tree is still updated.
        const QStringList folders = zarn ? zarn->mFolderSetFordelete() : QStringList();
        for (const QString &folder : folders) {
            if (drive)
                drive->addFileToDelete(QStringLiteral("/%1/").arg(folder));
            deleteFileFromTreeView(RestoreDeletion::treePathOfReported(QLatin1Char('/') + folder, dedup));
        }
        const QVariantList groups = zarn ? zarn->mFileSetForDelete() : QVariantList();
        // Each group maps a parent folder to its file names. The key "docs" with the names "a.txt"
        // and "b.txt" gives "/docs/a.txt" and "/docs/b.txt".
        for (const QVariant &group : groups) {
            const QVariantMap byParent = group.toMap();
            for (auto it = byParent.begin(); it != byParent.end(); ++it) {
                for (const QVariant &name : it.value().toList()) {
                    const QString file = it.key() + QLatin1Char('/') + name.toString();
                    deleteFileFromTreeView(RestoreDeletion::treePathOfReported(QLatin1Char('/') + file, dedup));
                    if (drive)
                        drive->addFileToDelete(QLatin1Char('/') + file);
                }
            }
        }
        emit updateLocalBackupUsedSapceRequested();
    }

    const QString userName = User::sharedUser()->UserName();
    QString file;
    // Two flags keep apart "nothing to record", which passes silently, and "something to record
    // but not written", which leaves a trace. An empty file path counts as not written.
    bool recorded = false;
    bool written = false;
    // The server type picks the collection, the file name and the format together. All three have
    // to change as one, since the daemon's message names neither file nor format.
    if (dedup && !commands->deletedContents.isEmpty()) {
        recorded = true;
        file = RestoreDeletion::deletedPathsFile(QStringLiteral("RestoreDeletedFilesList"), userName);
        written = !file.isEmpty() && RestoreDeletion::writeDeletedPathsText(file, commands->deletedContents);
    } else if (!dedup && !commands->deletedContentsDictionary.isEmpty()) {
        recorded = true;
        file = RestoreDeletion::deletedPathsFile(QStringLiteral("RestoreDeletedFilesProductionList"), userName);
        written = !file.isEmpty() && RestoreDeletion::writeDeletedPathsList(file, commands->deletedContentsDictionary);
    }
    // The daemon is told only of a list it can read.
    if (written && session)
        session->daemon().sendDataTag(
            {{QStringLiteral("type"), QStringLiteral("DeleteFilesFromDB")},
             {QStringLiteral("data"), QVariantMap{{QStringLiteral("Profile"), HCUtility::currentConsoleUserName()},
                                                  {QStringLiteral("UserName"), userName},
                                                  {QStringLiteral("Location"), QStringLiteral("Online")}}}},
            0);
    else if (recorded)
        HCLogger::logAppInterfaceTrace(QStringLiteral("Deleted paths not written for the daemon: %1").arg(file));
    // Cleared whether or not the write worked, so paths that could not be written are not tried
    // again by a later deletion.
    commands->deletedContents.clear();
    commands->deletedContentsDictionary.clear();

    const QString opType =
        mIsLocalDiskRestoreFlag && commands->isLocalOperationInProgress ? QStringLiteral("Local Delete") : QStringLiteral("Delete");
    RemoteFileCommandLog *log = commands->deleteLog.get();
    // Without a log there is no status to read, and the deletion counts as successful.
    const bool failed = log && log->status() == RemoteFileCommandLog::Status::Failure;
    if (!failed)
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(QStringLiteral("Deleted successfully"), true);
    stopAnimation();
    if (log)
        log->end(session, opType, qint64(commands->totalDeleteFileCount));
    // The message follows after the view is idle again. startDeletion blanked the message, so a
    // failed item has to be announced here to be noticed.
    endDeletion();
    if (failed)
        DisplayMessage(HCLocalizedString(kTryLater));
}

// The failures the controller reports. A cancelled account and a replaced
// computer sign out without a failure line; a deleted computer signs out
// after its line and record, and nothing follows.
void RemoteViewController::deleteDidFailWithError(const QString &error)
{
    RemoteFileCommands *commands = fileCommands();
    Session *session = this->session();
    RemoteFileCommandLog *log = commands->deleteLog.get();
    // Decides whether the error is written as a failure line. The branches below test the texts
    // again, because each case asks for a different signal.
    const bool signsOut = containsText(error, "account has been cancelled")
                          || containsText(error, "failed to get the device information")
                          || containsText(error, "Invalid device id")
                          || containsText(error, "Unable to perform the delete operation.\nReason: Device is deleted/removed.");
    // Marked before anything is recorded or reported, so the day's record and the final report see
    // the failure.
    if (log)
        log->markFailure();
    // An empty error writes no line, yet the rest still runs: the view becomes idle, the user is
    // told to try later and the log reports.
    if (!error.isEmpty() && !signsOut) {
        // The "unauthorized user" text is replaced by a general one. Other errors are quoted, so
        // "disk full" gives "Delete operation failed with error: disk full".
        const QString line = containsText(error, "unauthorized user")
                                 ? QStringLiteral("\nUnable to continue the delete operation.\n Reason : Unexpected error.")
                                 : QStringLiteral("\nDelete operation failed with error: %1").arg(error);
        HCBackupProgressLogger::progressLogger()->logSyncInteractiveSessionFlush(line, true);
        RemoteFileCommandLog::message(line);
        if (log) {
            log->write(line, true);
            const QString opType = mIsLocalDiskRestoreFlag && commands->isLocalOperationInProgress
                                       ? QStringLiteral("Local Delete")
                                       : QStringLiteral("Delete");
            RemoteFileCommandLog::upload(session, opType);
            log->writeEnd();
            log->recordDay(session, opType, qint64(commands->totalDeleteFileCount));
        }
    } else if (containsText(error, "account has been cancelled")) {
        emit performLogOutOnAccountCancelRequested();
    } else if (containsText(error, "failed to get the device information") || containsText(error, "Invalid device id")) {
        emit logoutOnMachineAdoptRequested(true);
    }
    // Comes before the return below, so that a sign-out for a deleted computer also leaves the
    // view idle and the button enabled.
    stopAnimation();
    endDeletion();
    if (containsText(error, "device is deleted/removed")) {
        emit performLogoutOnComputerDeleteRequested();
        return;
    }
    DisplayMessage(HCLocalizedString(kTryLater));
    // Compared in lower case, so the capitals of the controller's text do not matter. The alert is
    // asked for in addition to the message above.
    if (error.toLower().contains(QLatin1String("encryption verification failed")))
        emit ShowAlertForEncryptionVerificationRequested();
    if (log)
        log->report(session);
}

// Cancelled at sign-out: back to idle, the session log ended.
void RemoteViewController::deleteDidCancel()
{
    // Writes the end line alone: no failure mark, no daily record and no list for the daemon.
    // Paths gathered so far stay until deleteDidStart clears them.
    RemoteFileCommands *commands = fileCommands();
    if (commands->deleteLog)
        commands->deleteLog->write(commands->deleteLog->command().endTimeLine.arg(HCUtility::getSessionLogTime()), true);
    stopAnimation();
    endDeletion();
}

// The common end of finishing, failing and cancelling. It takes back what startDeletion and
// deleteDidStart switched on, and leaves the log, the mode and the item count for later readers.
// An outcome that skipped it would leave deleteRunning set, and startDeletion would refuse every
// later deletion as busy.
void RemoteViewController::endDeletion()
{
    RemoteFileCommands *commands = fileCommands();
    commands->deleteRunning = false;
    if (Session *session = this->session())
        session->state().setBackupOrDeleteInProgress(false);
    mDeleteFileFromServerButton()->setEnabled(true);
}
