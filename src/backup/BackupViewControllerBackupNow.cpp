// Backup Now with its checks, the start, pause, resume and stop of an online
// backup, the schedule stop and the busy queries.

#include "backup/BackupViewController.h"
#include "backupset/FileSystemController.h"

#include "daemonlink/CoreOperation.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/log/LogLines.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityParsers.h"
#include "session/AccountFiles.h"
#include "session/DaemonClient.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "session/SessionValues.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// These two are lookup keys, not finished labels: each use passes them through HCLocalizedString.
const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");
const QString kOperationData = QStringLiteral("operationData");
const QString kExtraOperationSetting = QStringLiteral("extraOperationSetting");

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

QString applicationFullName()
{
    return HCLocalizedString(QStringLiteral("ApplicationFullName"));
}

// The set files hold property-list arrays of paths; duplicates count once.
QStringList readSet(AccountFiles &files, const QString &path)
{
    // An empty path and an unreadable file both give an empty set, so callers cannot tell them
    // from a set with nothing selected. The first occurrence keeps its place: A, B, A becomes A,
    // B.
    QStringList set;
    if (path.isEmpty())
        return set;
    for (const QString &item : files.readSet(path).value_or(QStringList())) {
        if (!set.contains(item))
            set.append(item);
    }
    return set;
}

// The account's jobs in the daemon's running-jobs file.
QVariantList accountJobs()
{
    // The file is read anew on each call, so the busy queries see the jobs as last written. An
    // account without an entry gives an empty list.
    return SessionState::readCurrentJobs().value(User::sharedUser()->UserName()).toList();
}

bool deduplicationEnabled(AccountFiles &files)
{
    // A missing file or key ends as 0 and counts as disabled; a stored value other than 1 does
    // too.
    const QVariantMap settings =
        files
            .readDictionaryFile(
                SessionValues::keyPath(QStringLiteral("DeduplicationSettingFilePath"), User::sharedUser()->UserName()))
            .value_or(QVariantMap());
    return settings.value(QStringLiteral("deduplicationEnabled")).toInt() == 1;
}

// Tells a missing or unreadable number from a real 0, which a plain toInt would not. A job whose
// value is "2" gives 2, while one with no such key gives -1 or the fallback the caller names.
int number(const QVariantMap &job, const QString &key, int missing = -1)
{
    bool ok = false;
    const int value = job.value(key).toInt(&ok);
    return ok ? value : missing;
}

} // namespace

// --- Backup Now ---

void BackupViewController::backupNow()
{
    // The checks run from account to machine: quota, plan, a running backup, then a local or
    // scheduled one. Each may ask the user and return; startAfterChecks is reached when none of
    // them stops the start. offerDefaultSelection calls this method again, so the checks can run
    // twice for one press.
    if (!legacyQuotaAllowsBackup())
        return;
    if (User::sharedUser()->mAccountPlanType() == QLatin1String("MobileOnly")) {
        const qint64 answer = ask(HCLocalizedString(QStringLiteral(
                                      "Your current plan allows data backup only from mobiles. Upgrade your account "
                                      "to backup unlimited computers and devices.")),
                                  applicationFullName(),
                                  {HCLocalizedString(QStringLiteral("Upgrade")), HCLocalizedString(QStringLiteral("Close"))});
        // Either answer ends here, since this plan allows no computer backup; the button merely
        // decides whether the upgrade opens as well.
        if (answer == AlertAnswer::kFirstButton)
            upgrade();
        endWithoutStart();
        return;
    }
    // A running network-drive backup is let through on purpose of the branch below, which offers
    // scheduling instead of a plain refusal.
    if (mBackupRunningFlag && !mIsNetworkDriveBackup) {
        doNotAllowBackup();
        return;
    }
    if (isLocalBackupRunning()) {
        const qint64 answer = ask(HCLocalizedString(QStringLiteral(
                                      "Local Backup is in progress. Would you like to stop it and start Backup?")),
                                  applicationFullName(), {HCLocalizedString(kYes), HCLocalizedString(kNo)});
        // Assigned for both answers, so a No also clears a request left from earlier. On Yes
        // nothing is stopped here: operationData puts the request into the start message that
        // startBackupProcess sends.
        mIsStopLocalBackup = answer == AlertAnswer::kFirstButton;
        if (!mIsStopLocalBackup) {
            endWithoutStart();
            return;
        }
    } else if (isScheduleBackupInProgressForUserIrrespectiveOfProfile(User::sharedUser()->UserName())
               || (mBackupRunningFlag && mIsNetworkDriveBackup)) {
        // Whatever the answer, no backup starts from this branch. Yes opens the scheduler with the
        // immediate start unticked, so that choosing a schedule does not start one at once.
        if (mIsNetworkDriveBackup) {
            const qint64 answer = ask(HCLocalizedString(QStringLiteral(
                                          "Network and External drive backup is in progress. Would you like to "
                                          "schedule backup?")),
                                      applicationFullName(), {HCLocalizedString(kYes), HCLocalizedString(kNo)});
            if (answer == AlertAnswer::kFirstButton) {
                displaySchedulerView();
                SelectOnlineMenuItem(0);
                mStartBackupImmdtly.setChecked(false);
            }
            endWithoutStart();
            return;
        }
        const qint64 answer = ask(HCLocalizedString(QStringLiteral(
                                      "Online Scheduled Backup is in progress. Would you like to stop it and start "
                                      "Backup?")),
                                  applicationFullName(), {HCLocalizedString(kYes), HCLocalizedString(kNo)});
        // The same flag also carries the request to stop a scheduled backup, despite its name.
        mIsStopLocalBackup = answer == AlertAnswer::kFirstButton;
        // endWithoutStart is not needed on this return: the branch above has already left the
        // method whenever mIsNetworkDriveBackup was set, so there is nothing to put back.
        if (!mIsStopLocalBackup)
            return;
    }
    startAfterChecks();
}

// Returns true when the backup may go on. On false the user has been asked and endWithoutStart has
// run, so the caller just returns. Zarn users are not measured here at all.
bool BackupViewController::legacyQuotaAllowsBackup()
{
    if (User::sharedUser()->isZarnUser())
        return true;
    const QVariantMap quota = getQuotaDetails();
    // Missing values read as 0, and 0 of 0 passes. Using exactly the total passes too; the
    // question comes up only above it.
    const double used = quota.value(QStringLiteral("USEDQUOTASIZE")).toDouble();
    const double total = quota.value(QStringLiteral("TOTALQUOTASIZE")).toDouble();
    if (used <= total)
        return true;
    const qint64 answer = ask(HCLocalizedString(QStringLiteral(
                                  "You have utilized the allocated storage space. For further backups, upgrade your "
                                  "account.")),
                              HCLocalizedString(QStringLiteral("Quota Exceeded")),
                              {HCLocalizedString(QStringLiteral("Upgrade")), HCLocalizedString(QStringLiteral("Cancel"))});
    if (answer == AlertAnswer::kFirstButton) {
        // Every query value escaped: the server reads a bare "+" as a blank
        // and "&", "=" or "#" would change the query.
        const QByteArray user = QUrl::toPercentEncoding(User::sharedUser()->UserName());
        // The result is the used figure times 1048576 with the fraction cut off, so 2.5 is sent as
        // 2621440, whatever the variable's name suggests.
        const qint64 megabytes = qint64(used * 1048576.0);
        QString host = HCLocalizedString(QStringLiteral("WebApplicationHostURL"));
        // The page path brings its own leading slash, so the slashes at the end of the host are
        // removed, however many there are.
        while (host.endsWith(QLatin1Char('/')))
            host.chop(1);
        const QByteArray page = host.toUtf8() + "/rozudar/jsp/OVEUpgradeApp.jsp?username=" + user
                                + "&quota=" + QByteArray::number(megabytes);
        // The address is already percent-encoded, so it is parsed as encoded text; building it
        // from plain text could escape it differently from what was prepared above.
        openPage(QUrl::fromEncoded(page, QUrl::StrictMode));
    }
    endWithoutStart();
    return false;
}

// operationDetailedType reads the same flag for pause and stop messages. It must therefore stay
// set while a network-drive backup runs, or those messages would name the online backup instead.
void BackupViewController::endWithoutStart()
{
    // A network-drive Backup Now that asked and went no further leaves the
    // next Backup Now an online-set one.
    if (!mIsNetworkDriveBackupRunning)
        mIsNetworkDriveBackup = false;
}

// Reached once no check objects, yet a start is still not certain: with an empty set
// startBackupProcess turns to offerDefaultSelection. The timer displays are hidden after it
// returns in either case.
void BackupViewController::startAfterChecks()
{
    if (mProgressViewController)
        mProgressViewController->setHiddenPauseButton(false);
    setBackupMiniPercentage(QStringLiteral("0 %"));
    startBackupProcess();
    hideBackupTimerDisplays();
}

void BackupViewController::doNotAllowBackup()
{
    ask(HCLocalizedString(QStringLiteral("Unable to proceed as the backup operation is underway.")),
        applicationFullName(), {HCLocalizedString(QStringLiteral("OK"))});
}

// --- The start ---

void BackupViewController::startBackupProcess()
{
    // Checks the set, opens the logs, shows progress and sends the start message, in that order,
    // so the panel is ready before the daemon is asked. If the message cannot be sent,
    // didFailToSendCoreOperation resets the view.
    AccountFiles &files = AccountFiles::of(session());
    const QStringList online = readSet(files, mBackupSetFilePathValue);
    const QStringList networkDrive = readSet(
        files, OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::networkDriveBackupSetPath));
    const QStringList &set = mIsNetworkDriveBackup ? networkDrive : online;
    // With the Change button locked an empty set does not stop the start, and no default selection
    // is offered. Otherwise the offer takes over and this call ends; an accepted offer comes back
    // here through backupNow with the new selection.
    if (set.isEmpty() && !mIsChangeButtonLocked) {
        offerDefaultSelection();
        return;
    }
    openSessionLogFiles();
    if (mProgressViewController) {
        mProgressViewController->startIndeterminateProgressIndicator();
        mProgressViewController->onOperationStart();
        mProgressViewController->setHiddenStopButton(false);
    }
    showBackupProgress();
    if (mProgressViewController)
        mProgressViewController->setPercentage(QStringLiteral("0"));
    setBackupOrDeleteInProgress(true);
    sendOperationToDaemonWithDetails({}, CoreOperation::StartAction);
}

// Returns true once backupNow has been called again, which says nothing about whether that call
// started a backup. Each false return has gone through endWithoutStart first.
bool BackupViewController::offerDefaultSelection()
{
    const QString title = applicationFullName();
    const QString question =
        TextFormat::fill(HCLocalizedString(QStringLiteral("There are no files / folders selected for backup. Would you "
                                                          "like %@ to automatically select the files / folders for "
                                                          "backup?")),
                         {title});
    if (ask(question, title, {HCLocalizedString(kYes), HCLocalizedString(kNo)})
        != AlertAnswer::kFirstButton) {
        endWithoutStart();
        return false;
    }
    if (!addDefaultBackupset()) {
        ask(HCLocalizedString(QStringLiteral("The files / folders could not be selected automatically. Please "
                                             "select them with Change and try again.")),
            title, {HCLocalizedString(QStringLiteral("OK"))});
        endWithoutStart();
        return false;
    }
    if (mBackupsetViewController)
        mBackupsetViewController->reloadData();
    // Sent before the start question, as the selection has changed already and stays changed even
    // if the user does not start a backup.
    emit updateDetailsServerRequested(QStringLiteral("OnlineBackupSet"));
    QString startQuestion = HCLocalizedString(QStringLiteral("Would you like to start Backup Now?"));
    // A user folder the desktop names but the home lacks is not selected:
    // the user hears which, not only finds it missing from the set.
    const QStringList missing = fileSystemController() ? fileSystemController()->missingDefaultFolders() : QStringList();
    // The notice goes in front of the question on a line of its own. With Movies and Music
    // missing, the placeholder is filled with "Movies, Music".
    if (!missing.isEmpty())
        startQuestion.prepend(TextFormat::fill(HCLocalizedString(QStringLiteral("Not selected, as these folders do not "
                                                                                "exist: %@.")),
                                               {missing.join(QStringLiteral(", "))})
                              + QLatin1Char('\n'));
    const bool start = ask(startQuestion, title, {HCLocalizedString(kYes), HCLocalizedString(kNo)})
                       == AlertAnswer::kFirstButton;
    // Runs for both answers: the enumeration follows the new selection, not the decision to start.
    if (HCUtility::isDedupServer() && HCUtility::checkDedupStatusFromPlist())
        startEnumerationForFiles(QVariant());
    emit updateDetailsServerRequested(QStringLiteral("OnlineBackupSet"));
    if (!start) {
        endWithoutStart();
        return false;
    }
    // Both flags are cleared for the call below. A running flag left set would make backupNow
    // refuse, and the network-drive flag would make startBackupProcess read the other set,
    // although the defaults were added for the online one.
    mBackupRunningFlag = false;
    mIsNetworkDriveBackup = false;
    setBackupMiniProgressHidden(true);
    backupNow();
    return true;
}

// Sets the paths for one backup, so it must run before anything is logged for it. The error file
// is the session file's name with "_info" added, and the file count starts again from 0.
void BackupViewController::openSessionLogFiles()
{
    const QString folder =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::SessionLogsNewFolderPath)
        + QStringLiteral("/Backup");
    // A folder that cannot be made leaves the session log unwritten; the
    // backup itself goes on.
    QDir().mkdir(folder);
    mBackupSessionFilePath = folder + QLatin1Char('/') + HCUtility::getLogTime();
    mBackupSessionErrorsFilePath = mBackupSessionFilePath + QStringLiteral("_info");
    mTotalFileCount = 0;
}

// --- Operation messages ---

int BackupViewController::operationDetailedType() const
{
    // Worked out afresh for each message, so mIsNetworkDriveBackup has to keep its value from the
    // start of a backup to its end for the daemon to be addressed about the same kind.
    return mIsNetworkDriveBackup ? CoreOperation::OnlineBackupNetworkDriveOp : CoreOperation::OnlineBackupOp;
}

// With the stop request set, the result holds a list with the single number 0 under
// extraOperationSetting; without it, the map is empty. Passing true for consume makes the request
// count once, so a later pause or resume does not repeat it.
QVariantMap BackupViewController::operationData(bool consume)
{
    QVariantMap data;
    if (mIsStopLocalBackup)
        data.insert(kExtraOperationSetting, QVariantList{0});
    if (consume)
        mIsStopLocalBackup = false;
    return data;
}

// The common way out for start, pause, resume and stop. Building the details takes the pending
// stop request with it, so a caller that wants it in the message has to set mIsStopLocalBackup
// beforehand. With no session nothing is sent.
void BackupViewController::sendOperationToDaemonWithDetails(const QVariantMap &, int action)
{
    const QVariantMap details{{QStringLiteral("operationType"), int(CoreOperation::OnlineBackup)},
                              {QStringLiteral("operationDetailedType"), operationDetailedType()},
                              {QStringLiteral("actionType"), action},
                              {kOperationData, operationData(true)}};
    if (Session *current = session())
        current->daemon().sendDataToDaemonForCoreOperationWithDetails(details);
}

void BackupViewController::pauseProcess(ProgressViewController *)
{
    // The flag changes before the daemon has been reached. If sending fails,
    // didFailToSendCoreOperation turns it back; resumeProcess works the same way.
    mIsPaused = true;
    sendOperationToDaemonWithDetails({}, CoreOperation::PauseAction);
}

void BackupViewController::resumeProcess(ProgressViewController *)
{
    mIsPaused = false;
    sendOperationToDaemonWithDetails({}, CoreOperation::ResumeAction);
}

void BackupViewController::stopProcess(ProgressViewController *)
{
    // The progress display goes first, before the daemon has confirmed anything. A stop that
    // cannot be sent is undone in didFailToSendCoreOperation, which marks the panel as not
    // stopped.
    removeProgressUI();
    const QString user = User::sharedUser()->UserName();
    trace(QStringLiteral("Stop online backup process %1").arg(user));
    trace(QStringLiteral("Stop online backup process Call Stack: %1").arg(LogLines::callStack()));
    if (mProgressViewController) {
        mProgressViewController->setProgressStatus(HCLocalizedString(QStringLiteral("Stopping backup operation...")));
        mProgressViewController->refreshView();
    }
    sendOperationToDaemonWithDetails({}, CoreOperation::StopAction);
}

void BackupViewController::sendScheduleStopForUser(const QString &userName)
{
    trace(QStringLiteral("Sending Schedule Stop For OOperationType = EOnlineBackup For User %1").arg(userName));
    // The operation data is read without consuming it, so a stop request set by backupNow is still
    // there for the start message. The envelope is addressed to the user passed in, who need not
    // be the one signed in.
    const QVariantMap data{{QStringLiteral("operationType"), int(CoreOperation::OnlineBackup)},
                           {QStringLiteral("operationDetailedType"), operationDetailedType()},
                           {QStringLiteral("actionType"), int(CoreOperation::StopAction)},
                           {kOperationData, operationData(false)}};
    if (Session *current = session())
        current->daemon().sendDataTag(CoreOperation::envelope(data, consoleUserName(), userName),
                                      DaemonClient::kCoreOperationTag);
}

void BackupViewController::didFailToSendCoreOperation(const QVariantMap &operation, const QString &message)
{
    setStatusMessage(message);
    // A message without a readable action type is handled as a failed start, which resets the
    // whole view.
    const int action = number(operation, QStringLiteral("actionType"), CoreOperation::StartAction);
    QString what;
    switch (action) {
    case CoreOperation::PauseAction:
    case CoreOperation::ResumeAction:
        // The pause or resume never reached the daemon: the panel offers
        // what it offered before the press.
        mIsPaused = action == CoreOperation::ResumeAction;
        // The panel receives the restored value: false after a failed pause, true after a failed
        // resume.
        if (mProgressViewController)
            mProgressViewController->ongoingpause(mIsPaused);
        what = action == CoreOperation::PauseAction ? QStringLiteral("The backup could not be paused.")
                                                       : QStringLiteral("The backup could not be resumed.");
        break;
    case CoreOperation::StopAction:
        // Progress shows again: the backup goes on.
        if (mProgressViewController)
            mProgressViewController->setIsStopped(false);
        what = QStringLiteral("The backup could not be stopped.");
        break;
    default: {
        // Read before resetView, so the decision below rests on the state at the time of the
        // failure even if the reset changes the flag. While a network-drive backup is running its
        // kind is kept, as in endWithoutStart.
        const bool networkDriveRunning = mIsNetworkDriveBackupRunning;
        resetView();
        if (!networkDriveRunning)
            mIsNetworkDriveBackup = false;
        what = QStringLiteral("The backup could not be started.");
        break;
    }
    }
    // The sentence chosen above is a lookup key and is localized here; the message passed in is
    // appended as received.
    ask(HCLocalizedString(what) + QLatin1Char(' ') + message, applicationFullName(),
        {HCLocalizedString(QStringLiteral("OK"))});
}

// --- Busy queries ---

bool BackupViewController::isAnyBackupRinning() const
{
    // Looks for an online backup of this account under the current console profile. Jobs of other
    // profiles and network-drive jobs are passed over, so false does not mean that the account has
    // no job at all.
    const QString console = consoleUserName();
    for (const QVariant &entry : accountJobs()) {
        const QVariantMap job = entry.toMap();
        if (number(job, QStringLiteral("operationType")) != CoreOperation::OnlineBackup
            || job.value(QStringLiteral("profileName")).toString() != console
            || number(job, QStringLiteral("operationDetailedType")) != CoreOperation::OnlineBackupOp)
            continue;
        // A job with start type 2 counts only with deduplication enabled; other start types count
        // regardless, including a missing one, which reads as -1. The settings file is read just
        // for jobs of type 2, because the first test decides the rest.
        if (number(job, QStringLiteral("operationStartType")) != 2 || deduplicationEnabled(AccountFiles::of(session())))
            return true;
    }
    return false;
}

// Unlike isAnyBackupRinning, this compares neither profile nor operation type: one job of the
// account with start type 2 is enough. The settings are checked first, so the jobs file is not
// read when deduplication is off.
bool BackupViewController::isCDPOfDedup() const
{
    if (!deduplicationEnabled(AccountFiles::of(session())))
        return false;
    for (const QVariant &entry : accountJobs()) {
        if (number(entry.toMap(), QStringLiteral("operationStartType")) == 2)
            return true;
    }
    return false;
}

bool BackupViewController::isCDPOfNonDedup() const
{
    if (!HCUtility::isDedupUser())
        return false;
    for (const QVariant &entry : accountJobs()) {
        // A job without a start type reads as -1 and so cannot match.
        if (number(entry.toMap(), QStringLiteral("operationStartType")) == 2)
            return true;
    }
    return false;
}
