// Closing the main window ends the application; the daemon goes on with the
// user's jobs unless the user asks to stop them.

#include "shell/OVMainController.h"

#include "account/LoginViewController.h"
#include "backup/BackupViewController.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/net/RequestAttempt.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/widgets/AlertPaneWindowController.h"
#include "localbackup/LocalBackupViewController.h"
#include "platform/AtomicFile.h"
#include "restore/RemoteViewController.h"
#include "settings/SchedulerController.h"
#include "settings/SettingsViewController.h"
#include "session/SessionValues.h"
#include "storage/operations/ZarnDeleteController.h"
#include "storage/sqlcipher/LocalOrvaneDBManager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace {

using SessionValues::trace;

// Length of each of the two waits in closeAfterAnswers, in milliseconds before settle multiplies
// it by mDelayScale. With a scale of 1, a close that takes both waits spends about two seconds in
// them.
const int kSettleMs = 1000;

// Tells a missing or non-numeric field from a real 0, which toInt alone would return for both. An
// empty result compares unequal to any number, so callers can write start == 1 without testing
// first.
std::optional<int> number(const QVariantMap &job, const char *key)
{
    bool ok = false;
    const int value = job.value(QLatin1String(key)).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// Judges by the stored job list, not by what the views believe is running. With no user name, with
// the user's disconnect file present or without a job file, it returns before reading any entry,
// and the close then asks nothing about jobs.
OVMainController::ClosingJobs OVMainController::runningJobsAtClose() const
{
    ClosingJobs noted;
    const QString userName = User::sharedUser()->UserName();
    if (userName.isEmpty() || QFileInfo::exists(SessionValues::keyPath(QStringLiteral("DisconnectFilePath"), userName))
        || !QFileInfo::exists(TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("CurrentJobs")))))
        return noted;
    const QString profile = consoleUserName();
    for (const QVariant &entry : readCurrentJobs().value(userName).toList()) {
        const QVariantMap job = entry.toMap();
        // The list is kept per user name and can hold entries of several profiles; a job of
        // another profile must not raise the question here.
        if (job.value(QStringLiteral("profileName")).toString() != profile)
            continue;
        const std::optional<int> start = number(job, "operationStartType");
        const std::optional<int> type = number(job, "operationType");
        const std::optional<int> kind = number(job, "operationDetailedType");
        // An entry without a type cannot be sorted and is skipped. One without a start type still
        // counts, since an empty optional never equals 1.
        if (!type || start == 1)
            continue;
        // Start type 2 is left out for online backups only: such an entry matches no branch below
        // and sets nothing, while a restore or local backup with start type 2 is still noted.
        if (*type == OnlineBackup && start != 2) {
            if (kind == OnlineBackupNetworkDriveOp)
                noted.networkDriveBackup = true;
            else
                noted.onlineBackup = true;
        } else if (*type == OnlineRestore || *type == LocalRestore) {
            noted.restore = true;
        } else if (*type == LocalBackup) {
            noted.localBackup = true;
        }
    }
    return noted;
}

bool OVMainController::windowShouldClose()
{
    // The session's end has closed already.
    if (mSessionEnding)
        return true;
    // The answer is held back until the notification details are written, so they are written
    // whether the window closes or the user cancels.
    const bool answer = closeAfterQuestions();
    if (mScheduler)
        mScheduler->writeNotificationDetails();
    return answer;
}

// Returns false when the window must stay open. True means closeAfterAnswers has already run and
// the end of the application has been requested, so a caller must not treat it as a mere
// permission.
bool OVMainController::closeAfterQuestions()
{
    // Asked before the jobs are read, so the list reflects what runs once this question is
    // answered. Changes saved here stay saved even if the close is cancelled at a later question.
    askToSaveUnsavedSettings();

    const ClosingJobs jobs = runningJobsAtClose();
    bool asked = false;
    if (jobs.restore || jobs.onlineBackup || jobs.networkDriveBackup || jobs.localBackup) {
        // A restore together with any backup gives "Backup/Restore", a restore alone "Restore",
        // and backups of whatever kind without a restore "Backup".
        const QString word = jobs.restore ? (jobs.onlineBackup || jobs.networkDriveBackup || jobs.localBackup
                                                 ? QStringLiteral("Backup/Restore")
                                                 : QStringLiteral("Restore"))
                                          : QStringLiteral("Backup");
        // The word is put in after the lookup, so one localized sentence serves all three words.
        const qint64 answer = askUser(
            HCLocalizedString(QStringLiteral("%@ operation is in progress. Would you like to close the application "
                                             "and continue the job in background?"))
                .replace(QStringLiteral("%@"), word),
            {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")});
        // Any answer but the first two keeps the window open. This test comes before the stop
        // requests, so cancelling leaves the jobs untouched.
        if (answer != AlertAnswer::kFirstButton && answer != AlertAnswer::kSecondButton)
            return false;
        // Only "No" stops jobs; "Yes" sends no stop request and lets them go on in the background.
        if (answer == AlertAnswer::kSecondButton) {
            if ((jobs.onlineBackup || jobs.networkDriveBackup) && mBackupView) {
                emit stepTaken(QStringLiteral("backup.stopProcess"));
                mBackupView->stopProcess(nullptr);
            }
            if (jobs.restore && mRemoteView)
                mRemoteView->stopProcess();
            if (jobs.localBackup && mLocalBackupView) {
                emit stepTaken(QStringLiteral("local.stopLocalBackup"));
                mLocalBackupView->stopLocalBackup();
            }
        }
        // Set for "Yes" as well as "No", so closeAfterAnswers takes its waits in both cases.
        asked = true;
    } else if (mState.mIsReIndexInProgress) {
        const qint64 answer = askUser(HCLocalizedString(QStringLiteral(
                                          "This action will stop the re-indexing operation which is currently in "
                                          "progress. Would you like to proceed?")),
                                      {QStringLiteral("Yes"), QStringLiteral("No")});
        if (answer != AlertAnswer::kFirstButton)
            return false;
    }

    // Tested last, so a window that came up while a question was open also holds the close.
    if (mRemoteView && mRemoteView->isTrustedDeviceWindowVisible())
        return false;
    closeAfterAnswers(asked);
    return true;
}

// Closes without any question: the session is going away and nobody may be there to answer.
// Passing false means closeAfterAnswers waits only if re-indexing is in progress.
void OVMainController::endWithSession()
{
    if (mSessionEnding)
        return;
    // Must be set before the closing steps: it makes windowShouldClose agree at once, turns a
    // second call of this method away, and makes terminateApplication choose exit over quit.
    mSessionEnding = true;
    trace(QStringLiteral("The session ends: the application closes"));
    AlertPaneWindowController::putAwayWaitingPanels();
    closeAfterAnswers(false);
    // Written here because windowShouldClose returns before its own write once the session is
    // ending.
    if (mScheduler)
        mScheduler->writeNotificationDetails();
}

// The part shared by a close by the user and the session's end. The order matters: database work,
// deletion and re-indexing are stopped first, the second wait lets those stops take effect, and
// only then is termination requested.
void OVMainController::closeAfterAnswers(bool asked)
{
    // A sign-in waiting for the service below this close stops where it is,
    // before anything of it is written; nothing the run still had to tell
    // is asked from here on.
    beginEnding(Ending::Application);
    LocalOrvaneDBManager *localDatabase = localDBManager();
    if (localDatabase)
        localDatabase->updaterTimer();
    // Gives stop requests made by the answers time to go out before database work is stopped.
    if (asked || mState.mIsReIndexInProgress)
        settle(kSettleMs);
    if (localDatabase)
        localDatabase->stopDBOperation();
    if (isStorageAccount()) {
        // The cast gives null both when there is no delete controller and when it is of another
        // class, so only a ZarnDeleteController is cancelled.
        if (auto *deletion = qobject_cast<ZarnDeleteController *>(mDeleteController.data()))
            deletion->cancelDelete();
    }
    // The flag is read afresh, since events delivered during the first wait may have changed it.
    if (mState.mIsReIndexInProgress && mRemoteView)
        mRemoteView->stopReIndexing();
    if (asked || mState.mIsReIndexInProgress)
        settle(kSettleMs);
    if (mLoginView) {
        QString error;
        // A failed write is only traced; it must not keep the application from ending.
        if (!platform::AtomicFile::write(
                TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("LastAccountName"))),
                mLoginView->mLastLoggedInUser().toUtf8(), platform::FileAccess::Shared, &error))
            trace(QStringLiteral("Could not remember the last account: %1").arg(error));
    }
    terminateApplication();
}

void OVMainController::beginEnding(Ending ending)
{
    if (ending == Ending::Application)
        mApplicationEnding = true;
    RequestAttempt::endWaits();
    // A sign-in waiting for the utility's encodings stops there: their
    // answers are dropped, and the hand-over they held never runs.
    ++mEndingsBegun;
    mSignInEncodingsPending = false;
    mSignInEncodings.clear();
    mAfterSignInHandOver.clear();
    // A notice with an answer to act on stays for a sign-out; at the
    // application's end none is answered.
    QList<DaemonAlert> kept;
    // The exchange empties the member before the loop, which then walks its own list. At a
    // sign-out a Yes/No alert is kept, while one with a single button and no follow-up action is
    // traced and dropped.
    for (const DaemonAlert &alert : std::exchange(mDaemonAlerts, {})) {
        if (ending == Ending::SignOut && (alert.afterAnswer || alert.buttons.size() > 1)) {
            kept << alert;
            continue;
        }
        trace(QStringLiteral("Not told as the run ends: %1").arg(alert.message.simplified()));
    }
    mDaemonAlerts = kept;
}

void OVMainController::askToSaveUnsavedSettings()
{
    // Archive cleanup that is not marked done counts as an unsaved change too. One question covers
    // both views, and "Yes" saves both even if only one of them is dirty.
    const bool dirty = (mSettingsView && (mSettingsView->isDirtyWindow() || !mSettingsView->isArchiveCleanupNowDone()))
                       || (mScheduler && mScheduler->isDirtyWindow());
    if (!dirty)
        return;
    const qint64 answer = askUser(HCLocalizedString(QStringLiteral("Do you want to save the changes?")),
                                  {QStringLiteral("Yes"), QStringLiteral("No")});
    if (answer == AlertAnswer::kFirstButton) {
        if (mSettingsView)
            mSettingsView->savePreferences();
        if (mScheduler)
            mScheduler->saveChanges();
    }
    // The marks are cleared after either answer, so a close that is cancelled later and tried
    // again does not ask about the same changes twice.
    if (mScheduler)
        mScheduler->setIsDirtyWindow(false);
    if (mSettingsView) {
        mSettingsView->setIsDirtyWindow(false);
        mSettingsView->setIsArchiveCleanupNowDone(true);
    }
}

void OVMainController::settle(int milliseconds)
{
    // Stop requests and database work go on meanwhile: the loop delivers
    // sockets and timers.
    QEventLoop loop;
    // The scaled time is cut to whole milliseconds: 1000 with a scale of 0.25 waits 250. The
    // caller stays blocked until the timer quits the loop.
    QTimer::singleShot(int(milliseconds * mDelayScale), &loop, &QEventLoop::quit);
    loop.exec();
}

void OVMainController::terminateApplication()
{
    // A quit function set here replaces both ways of ending below, and runs at once instead of
    // being queued.
    if (neighbours.quit)
        return neighbours.quit();
    // At the session's end no window may hold the end (a quit asks each to
    // close first): every loop ends, an open dialog's too.
    if (mSessionEnding) {
        // Queued, so the callers finish first; endWithSession, for one, still has notification
        // details to write after this returns.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void OVMainController::applicationWillTerminate()
{
    // Set saves still on the worker land before the application ends.
    mAccountFiles.flush();
    // Must be sent before the flush below, which is what gives it a chance to reach the daemon.
    sendSizeCalculationMessage(QStringLiteral("StopSizeCalculation"));
    if (mState.mIsReIndexInProgress && mRemoteView)
        mRemoteView->stopReIndexing();
    // The wait is bounded, so an unresponsive daemon cannot hold up the end; what was left
    // unwritten is only noted in the trace.
    if (!flushDaemonMessages(kTerminationFlushMs))
        trace(QStringLiteral("Some messages for the daemon were not written before the application ended"));
}
