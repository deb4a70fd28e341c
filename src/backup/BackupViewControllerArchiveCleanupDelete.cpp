// Deleting the listed files of an archive cleanup through the account's
// delete controller: the session log, the daemon's "deleted" messages and
// the ending.

#include "backup/BackupViewController.h"

#include "backup/ArchiveCleanupDeleteDelegate.h"
#include "backup/ArchiveCleanupPreparation.h"
#include "backup/ArchiveCleanupState.h"
#include "backup/CleanupListWindow.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityParsers.h"
#include "session/OnlineLogController.h"
#include "platform/MainBundle.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "session/DaemonClient.h"
#include "session/Session.h"
#include "storage/legacy/RSyncDeleteController.h"
#include "storage/operations/UtilityListItems.h"
#include "storage/operations/ZarnDeleteController.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QSet>

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

// The C locale keeps digits and separators the same whatever the system's region. 9 March 2025 at
// five past two in the afternoon comes out as "03-09-2025 14:05:00". The operation's start and its
// end both come from here and go together into the duration calculation, so the two must keep one
// pattern.
QString nowText()
{
    return QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("MM-dd-yyyy HH:mm:ss"));
}

OnlineLogController *sessionRecord()
{
    return OnlineLogController::SharedOnlineLogController();
}

// The user is asked for at each call, so the path follows whoever is signed in at that moment.
QString cleanupListPath()
{
    return ArchiveCleanupPreparation::Lists::forUser(User::sharedUser()->UserName()).cleanupList;
}

} // namespace

// A line written before openCleanupSessionLog has set a path is dropped without notice.
void BackupViewController::writeCleanupSessionLine(const QString &line, bool flush)
{
    ArchiveCleanupState *state = archiveCleanup();
    if (!state->sessionFilePath.isEmpty())
        state->logger.writeSessionLogToFileFlush(line, state->sessionFilePath, flush);
}

// Gives the deletion its own log path and resets the state that later callbacks share:
// deleteDidStart reads sessionRecordStarted, and the endings pass totalFileCount and
// sessionFilePath to recordCleanupSession. It has to run before the deletion's first
// writeCleanupSessionLine, or that line would go to the previous deletion's file.
void BackupViewController::openCleanupSessionLog()
{
    ArchiveCleanupState *state = archiveCleanup();
    const QString folder =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::SessionLogsNewFolderPath)
        + QStringLiteral("/Archive Cleanup");
    // A folder that cannot be made leaves the log unwritten; the deletion
    // itself goes on.
    QDir().mkpath(folder);
    // Named by the second it starts; a second deletion within that second
    // gets a name of its own (the log list reads the time from the front).
    const QString named = folder + u'/' + HCUtility::getLogTime();
    QString path = named;
    // With the plain name taken, the loop tries the same name with "-2", then "-3", and keeps the
    // first that does not exist.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = named + QStringLiteral("-%1").arg(n);
    state->sessionFilePath = path;
    // Lets deleteDidStart prepare the session record again; it sets this flag on its first call
    // and skips the preparation on later ones.
    state->sessionRecordStarted = false;
    // Until the list is read this deletion has considered nothing: a
    // refusal records none of an earlier deletion's files.
    state->totalFileCount = 0;
    // The deletion's start, for its duration and its record; every batch
    // after the first belongs to the same operation.
    sessionRecord()->setOperationStartTime(nowText());
    writeCleanupSessionLine(QStringLiteral("%1 Version: %2")
                                .arg(HCLocalizedString(QStringLiteral("ApplicationName")),
                                     platform::MainBundle::infoValue(QStringLiteral("CFBundleVersion")).toString()),
                            true);
    writeCleanupSessionLine(QStringLiteral("Username: %1\n").arg(User::sharedUser()->UserName()), true);
    writeCleanupSessionLine(QStringLiteral("Start Time: %1\n").arg(HCUtility::getSessionLogTime()), true);
}

// The controls are locked and a log is opened first. The paths then come from memory or, for a
// Zarn user, from the list file, and both ways meet in startCleanupDeletion. From there the
// controller reports back through the deleteDid methods, and endCleanupDeletion unlocks what is
// locked here. A new exit added after deletionUnderway is set has to reach endCleanupDeletion, or
// the Delete button stays disabled.
void BackupViewController::sync()
{
    if (refuseCleanupWhileDeleting())
        return;
    ArchiveCleanupState *state = archiveCleanup();
    state->deletionUnderway = true;
    CleanupListWindow *window = otlSyncDeleteListWindow();
    ArchiveCleanupToolWindow::setSpinning(window->mArchieveCleanUpIndicator, true);
    window->archiveCleanupDeleteButton->setEnabled(false);
    // Even a refused Delete writes to a log of its own, never to the one of
    // an earlier cleanup.
    openCleanupSessionLog();
    if (!User::sharedUser()->isZarnUser()) {
        startCleanupDeletion(state->shownCandidates);
        return;
    }
    // A list of a million lines is read, checked and split on the queue.
    const QString path = state->shownListPath;
    // Path and digest are copied now, so the work on the queue touches neither the state nor the
    // controller.
    const QByteArray digest = state->shownDigest;
    // Shared by both callbacks: the first fills it, the second reads it. An empty optional stands
    // for a list that was not accepted, which differs from an accepted list with no lines; the
    // latter goes on to startCleanupDeletion.
    auto paths = std::make_shared<std::optional<QStringList>>();
    // The controller can be destroyed while the queue is reading. The pointer then turns null and
    // the second callback does nothing.
    QPointer<BackupViewController> self(this);
    const quint64 generation = state->generation;
    const quint64 listGeneration = state->listGeneration;
    state->runOnQueue([paths, path, digest] { *paths = readShownCleanupList(path, digest); },
                      [self, paths, generation, listGeneration] {
                          if (!self)
                              return;
                          ArchiveCleanupState *state = self->archiveCleanup();
                          // Either number having moved since the press means the state no longer
                          // belongs to the list that was confirmed. The deletion then ends without
                          // an alert or a session record, because deleteDidFailWithError is
                          // bypassed.
                          if (state->generation != generation || state->listGeneration != listGeneration) {
                              trace(QStringLiteral("The archive cleanup list was closed before its deletion started"));
                              self->endCleanupDeletion();
                              return;
                          }
                          if (!*paths) {
                              trace(QStringLiteral("The archive cleanup list changed after it was shown"));
                              self->deleteDidFailWithError(
                                  HCLocalizedString(QStringLiteral("Unable to perform the delete operation.")));
                              return;
                          }
                          self->startCleanupDeletion(**paths);
                      });
}

// The two controllers take different calls, so the object is cast to each type and the cast that
// succeeds picks the branch. If neither does, which includes a null controller, the deletion fails
// before anything is handed over.
void BackupViewController::startCleanupDeletion(const QStringList &paths)
{
    ArchiveCleanupState *state = archiveCleanup();
    CleanupListWindow *window = otlSyncDeleteListWindow();
    QObject *controller = cleanupDeleteController();
    auto *zarn = qobject_cast<ZarnDeleteController *>(controller);
    auto *rsync = qobject_cast<RSyncDeleteController *>(controller);
    if (!zarn && !rsync) {
        trace(QStringLiteral("No delete controller for the archive cleanup"));
        deleteDidFailWithError(HCLocalizedString(QStringLiteral("Unable to perform the delete operation.")));
        return;
    }
    // Kept for the callbacks: deleteFilesForRenamedmpc replays these paths, and deleteDidCancel
    // takes a non-empty list as a deletion still open. As this comes after the controller check, a
    // refusal above is recorded with the count of 0 set by openCleanupSessionLog.
    state->deletingPaths = paths;
    state->totalFileCount = paths.size();
    trace(QStringLiteral("Archive cleanup total files considered : %1").arg(paths.size()));
    const QString mpc = mpcNameForCleanup();
    // The condition spans both tests: a missing name or a deduplicating server gives an empty
    // destination, otherwise the name itself is passed. It is set on each start, so no value of an
    // earlier deletion stays behind.
    if (zarn)
        zarn->setDestinationPath(mpc.isEmpty() || HCUtility::isDedupServer() ? QString() : mpc);
    trace(QStringLiteral("Delete Operation for files: %1").arg(paths.size()));
    // deleteDidStart swaps these two labels once the controller reports that it has begun.
    window->preparingText->show();
    window->otlSyncDeleting->hide();
    if (zarn) {
        // Delegate and mode go in before startDelete, so a callback raised from within that call
        // already finds its receiver.
        zarn->setDelegate(state->deleteDelegate());
        zarn->setIsArchiveCleanup(true);
        zarn->startDelete(paths, ZarnDeleteController::Kind::ArchiveCleanup);
    } else {
        rsync->setDelegate(state->deleteDelegate());
        rsync->startDelete(paths);
    }
}

// Can arrive once per batch. The labels and the busy flag are set again each time, while the
// operation record is prepared on the first call alone.
void BackupViewController::deleteDidStart()
{
    CleanupListWindow *window = otlSyncDeleteListWindow();
    window->preparingText->hide();
    window->otlSyncDeleting->show();
    setBackupOrDeleteInProgress(true);
    // Once per deletion: a new session file for each batch would leave the
    // upload only the last batch's lines.
    ArchiveCleanupState *state = archiveCleanup();
    if (state->sessionRecordStarted)
        return;
    state->sessionRecordStarted = true;
    OnlineLogController *record = sessionRecord();
    record->setOperationStatus(QStringLiteral("InProgress"));
    record->SetOperationSessionFile(QString());
    record->SetSessionPath(QStringLiteral("%1/SessionUpload/Int")
                               .arg(OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::RootUserFolder)));
}

// Writes one line to the cleanup's session file and to the interactive session log, and returns it
// so that deleteDidReceiveData can add the same text to the operation record. Neither write asks
// for a flush, as there is a line for each deleted file.
QString BackupViewController::logDeletedPath(const QString &path)
{
    // Both values go in with a single arg call, so a path that itself contains "%1" or "%2" is
    // left as it is.
    const QString line = QStringLiteral("Deleted [%1] File: %2").arg(HCUtility::getSessionLogTime().toUpper(), path);
    writeCleanupSessionLine(line, false);
    HCBackupProgressLogger::progressLogger()->logSyncInteractiveSessionFlush(line, false);
    return line;
}

// The first character is dropped for the log. On a deduplicating server the first folder goes too:
// "/Office/docs/a.txt" becomes "Office/docs/a.txt" and then "/docs/a.txt", where other servers log
// "Office/docs/a.txt". With no further slash, "/Office" is logged there as "/".
void BackupViewController::deleteDidReceiveData(const QString &text)
{
    QString path = text.mid(1);
    // A deduplicated account's paths start with the device folder.
    if (HCUtility::isDedupServer())
        path = u'/' + path.section(u'/', 1);
    sessionRecord()->AppendOperationMessage(logDeletedPath(path));
    // The untrimmed text is passed on, leading character and device folder included; the shortened
    // form is for the log.
    addFileToDelete(text);
}

void BackupViewController::deleteDidReceiveDataRows(const QVariantList &rows)
{
    for (const QVariant &row : rows) {
        // A row without a FilePath yields an empty string and is still logged, with no name after
        // "File:".
        const QString path = row.toMap().value(QStringLiteral("FilePath")).toString().mid(1);
        logDeletedPath(path);
        if (!User::sharedUser()->isZarnUser())
            addFileToDelete(path);
    }
}

// A path that could not be deleted is still in the account: its listing
// row stays.
void BackupViewController::deleteDidReceiveErrors(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString line = QStringLiteral("\nFailed deleting file: %1").arg(path);
    writeCleanupSessionLine(line, true);
    // The error line itself becomes the status and stays so until a later error or an ending
    // replaces it.
    sessionRecord()->setOperationStatus(line);
    postLogNotification(QStringLiteral("Delete"), QStringLiteral("DeleteOperationDidReceiveError"),
                        QStringLiteral("Error"), sessionRecord()->operationStartTime(), nowText());
}

void BackupViewController::deleteFilesFromCleanupTablesForFilePath(const QString &batchFilePath)
{
    trace(QStringLiteral("Sending delete msg for file: %1").arg(batchFilePath));
    QString profile = consoleUserName();
    // With the screen locked the console user can read as "loginwindow", which is no user's
    // profile, so the name remembered from before the lock is sent instead. Without a session
    // there is no such name, but then no message goes out either.
    if (profile == QLatin1String("loginwindow") && session()) {
        profile = session()->state().profileNameBeforeLockingScreen();
        trace(QStringLiteral("Profile name during screen lock: %1").arg(profile));
    }
    if (Session *current = session())
        current->daemon().sendDataTag({{QStringLiteral("type"), QStringLiteral("ArchiveCleanup")},
                                       {QStringLiteral("data"), QVariantMap{{QStringLiteral("state"), QStringLiteral("deleted")},
                                                                            {QStringLiteral("Profile"), profile},
                                                                            {QStringLiteral("UserName"), User::sharedUser()->UserName()},
                                                                            {QStringLiteral("filePath"), batchFilePath}}}},
                                      0);
}

// Treats the kept paths as if the controller had reported them deleted: each remaining line gets
// the prefix and runs through deleteDidReceiveData, which logs it and calls addFileToDelete. That
// method drops one character, so with the prefix "/" the line "Office/a.txt" keeps its full name.
void BackupViewController::deleteFilesForRenamedmpc(const QString &text)
{
    const QStringList kept = archiveCleanup()->deletingPaths;
    if (kept.isEmpty()) {
        // Cancelling first is harmless to the ending: with deletingPaths empty, a deleteDidCancel
        // raised by it clears the running flag and leaves the rest to the failure call below.
        if (auto *zarn = qobject_cast<ZarnDeleteController *>(cleanupDeleteController()))
            zarn->cancelDelete();
        deleteDidFailWithError(HCLocalizedString(QStringLiteral("Unable to perform the delete operation.")));
        return;
    }
    // The thumbnails listed with their files are no rows of the listing.
    const QSet<QString> listed(kept.begin(), kept.end());
    for (const QString &line : kept) {
        // thumbnailOwner returns a view, which owns no bytes, so the encoded line is held in a
        // variable for as long as the view is used.
        const QByteArray bytes = line.toUtf8();
        const QByteArrayView owner = UtilityListItems::thumbnailOwner(bytes);
        // A line is skipped when it has an owner and that owner is listed too. A thumbnail listed
        // without its file is still reported.
        if (owner.isEmpty() || !listed.contains(QString::fromUtf8(owner)))
            deleteDidReceiveData(text + line);
    }
    notifyDaemonOfBackupSet(std::nullopt);
}

// The common last step of success, failure, cancel and a list closed early. It reverses the locks
// set in sync, and emptying deletingPaths is what tells a late deleteDidCancel that nothing is
// left to end.
void BackupViewController::endCleanupDeletion()
{
    CleanupListWindow *window = otlSyncDeleteListWindow();
    window->otlSyncDeleting->hide();
    window->close();
    ArchiveCleanupToolWindow::setSpinning(window->mArchieveCleanUpIndicator, false);
    window->archiveCleanupDeleteButton->setEnabled(true);
    archiveCleanup()->deletingPaths.clear();
    archiveCleanup()->deletionUnderway = false;
    setBackupOrDeleteInProgress(false);
}

// Cancelled at sign-out, or when the utility renamed the computer's folder
// and the list was refused: whatever told the user has done so.
void BackupViewController::deleteDidCancel()
{
    trace(QStringLiteral("Archive cleanup deletion cancelled"));
    setIsArchiveCleanupRunning(false);
    if (!archiveCleanup()->deletingPaths.isEmpty())
        endCleanupDeletion();
}

void BackupViewController::deleteDidFinishSuccessfully()
{
    ArchiveCleanupState *state = archiveCleanup();
    trace(QStringLiteral("deleteDidFinishSuccessfully"));
    setIsArchiveCleanupRunning(false);
    QFile::remove(cleanupListPath());
    notifyDaemonOfBackupSet(std::nullopt);
    // Taken before the log lines and the upload call, so their time does not count towards the
    // recorded duration.
    const QString end = nowText();
    writeCleanupSessionLine(QStringLiteral("\nEnd Time: %1").arg(HCUtility::getSessionLogTime()), true);
    writeCleanupSessionLine(QStringLiteral("\nDeleted successfully"), true);
    writeCleanupSessionLine(QStringLiteral("--------------------------------------------------\n"), true);
    trace(QStringLiteral("Deleted successfully"));
    sessionRecord()->AppendOperationMessage(QStringLiteral("Deleted successfully"));
    // Set before the upload is requested, so the record no longer reads as in progress at that
    // point.
    sessionRecord()->setOperationStatus(QStringLiteral("Success"));
    if (session())
        session()->sessionLogsUploadWithOperationsDetails({{QStringLiteral("opType"), QStringLiteral("Delete")}});
    // The count is that of the files considered at the start, so paths reported through
    // deleteDidReceiveErrors are included in it.
    recordCleanupSession(state->totalFileCount, state->sessionFilePath,
                         HCUtility::getSessionDurationWithStartDateAndEndDate(sessionRecord()->operationStartTime(), end));
    endCleanupDeletion();
}

// The error text alone decides the ending. Three account or device conditions lead to a sign-out
// and write no failure line or session record; other texts are logged, uploaded, recorded and
// shown. An empty error skips all of that, and the cleanup is merely closed.
void BackupViewController::deleteDidFailWithError(const QString &error)
{
    ArchiveCleanupState *state = archiveCleanup();
    trace(QStringLiteral("deleteDidFailWithError = %1\n").arg(error));
    setIsArchiveCleanupRunning(false);
    QFile::remove(cleanupListPath());
    notifyDaemonOfBackupSet(std::nullopt);
    // The conditions are found by substring, and the first match in the order cancelled, adopted,
    // deleted wins. Most phrases are localized before the comparison, so they match an error in
    // the user's language; rewording a key here breaks the recognition.
    const bool cancelled = HCUtility::isStringContainsKeyString(error, HCLocalizedString(QStringLiteral("account has been cancelled")));
    const bool adopted =
        HCUtility::isStringContainsKeyString(error, HCLocalizedString(QStringLiteral("failed to get the device information")))
        || HCUtility::isStringContainsKeyString(error, HCLocalizedString(QStringLiteral("Invalid device id")));
    const bool deleted = HCUtility::isStringContainsKeyString(error, QStringLiteral("device is deleted/removed."));
    if (!error.isEmpty()) {
        if (cancelled) {
            performLogOutOnAccountCancel();
        } else if (adopted) {
            logoutOnMachineAdopt();
        } else if (deleted) {
            performLogoutOnComputerDelete();
        } else {
            const QString line = QStringLiteral("\nDelete operation failed with error: %1").arg(error);
            writeCleanupSessionLine(line, true);
            HCBackupProgressLogger::progressLogger()->logSyncInteractiveSessionFlush(line, true);
            sessionRecord()->AppendOperationMessage(line);
            sessionRecord()->setOperationStatus(QStringLiteral("Failure"));
            if (session())
                session()->sessionLogsUploadWithOperationsDetails({{QStringLiteral("opType"), QStringLiteral("Delete")}});
            const QString end = nowText();
            writeCleanupSessionLine(QStringLiteral("\nEnd Time: %1").arg(HCUtility::getSessionLogTime()), true);
            recordCleanupSession(state->totalFileCount, state->sessionFilePath,
                                 HCUtility::getSessionDurationWithStartDateAndEndDate(sessionRecord()->operationStartTime(),
                                                                                      end));
            // This error has an alert of its own, shown at the end of the method once the window
            // is closed and the flags are reset. Without the test the user would be told twice.
            if (!HCUtility::isStringContainsKeyString(error, QStringLiteral("encryption verification failed")))
                alertCleanup(error);
        }
    }
    endCleanupDeletion();
    if (HCUtility::isStringContainsKeyString(error, QStringLiteral("encryption verification failed")))
        ShowAlertForEncryptionVerification();
}
