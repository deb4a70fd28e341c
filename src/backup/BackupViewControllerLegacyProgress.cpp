// The daemon's older "Progress" messages of an online backup, the bandwidth
// value of the panel, the log notification and the summary panel's buttons.

#include "backup/BackupViewController.h"

#include "ui/BackupSummary.h"
#include "ui/BackupSummaryPanel.h"
#include "foundation/config/BandwidthThrottleRule.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityParsers.h"
#include "platform/DistributedNotificationCenter.h"
#include "session/AccountFiles.h"
#include "session/MonitorLogsRequest.h"
#include "session/DaemonClient.h"
#include "session/Session.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "session/SessionValues.h"

#include <QFileInfo>
#include <QProcess>

namespace {

const QString kProfile = QStringLiteral("Profile");
const QString kIsRemoteStart = QStringLiteral("isRemoteStart");

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

} // namespace

// Dispatches one daemon message: element 0 is the payload, element 1 the state name, compared
// exactly and case-sensitively. QList::value yields an invalid QVariant for a missing element, so
// a short list ends with an empty state, matches no branch and does nothing.
void BackupViewController::didreceiveProgressMessage(const QVariantList &message)
{
    const QVariant data = message.value(0);
    const QString state = message.value(1).toString();
    Session *current = session();
    // Used by the four branches that end a run: Success, FailWithError, Cancel and
    // FailWithOverQuota. Each calls it before its handler, so the daemon client has been told to
    // drop the job by the time the handler shows alerts or a summary. Without a session there is
    // no client to tell and the handler still runs.
    const auto removeJob = [this, current] {
        if (current)
            current->daemon().removeJob(mJobType);
    };
    if (state == QLatin1String("Start")) {
        operationDidStart(QVariant());
    } else if (state == QLatin1String("SizeCalculated")) {
        backupsetSizeCalculationDidFinishSuccessfully();
    } else if (state == QLatin1String("InProgress")) {
        operationDidReceiveDataForObj(data.toMap(), QVariant());
    } else if (state == QLatin1String("Success")) {
        removeJob();
        // Set before the handler runs because displayBackupSummary() reads this flag to decide
        // whether to stay silent. Only the presence of the key counts, not its value, and
        // assigning the result also clears a flag left from an earlier run.
        mIsBackupSetChange = data.typeId() == QMetaType::QVariantMap && data.toMap().contains(QStringLiteral("IsBackupSetChange"));
        operationDidFinishSuccessfully(data);
    } else if (state == QLatin1String("FailWithError")) {
        removeJob();
        operationDidFailwithObject(data);
    } else if (state == QLatin1String("Cancel")) {
        removeJob();
        mIsBackupSetChange = data.toMap().contains(QStringLiteral("IsBackupSetChange"));
        operationDidCancel(data);
    } else if (state == QLatin1String("FailWithOverQuota")) {
        removeJob();
        operationDidFailWithOverQuota(data);
    } else if (state == QLatin1String("BandwidthChanged")) {
        // The payload is a pair in the order key, value, while the method takes value first, hence
        // the swapped indexes. A payload that is not a list gives an empty key and an invalid
        // value.
        const QVariantList pair = data.toList();
        bandwidthThrottleValueDidChangedForKey(pair.value(1), pair.value(0).toString());
    } else if (state == QLatin1String("Retry")) {
        operationStartedRetrying(data);
    } else if (state == QLatin1String("Resume")) {
        if (mIsPaused && mProgressViewController)
            mProgressViewController->ongoingpause(false);
    }
}

// Puts the tab into its running state. The percentage stays hidden and the indicator indeterminate
// until backupsetSizeCalculationDidFinishSuccessfully() allows a percentage and the first data
// message stops the animation.
void BackupViewController::operationDidStart(const QVariant &)
{
    // A repeated Start during a run must not reset the percentage to 0 or toggle the progress view
    // a second time. idleAfterCompletion() clears the flag, so the next run passes again.
    if (mBackupRunningFlag)
        return;
    disablePaneBackupNowButton(mIsNetworkDriveBackup);
    mBackupRunningFlag = true;
    mIsBackupRunningChkForRefreshGuide = true;
    // Start was seen here, so the catch-up block in operationDidReceiveDataForObj() is not needed
    // for this run.
    mOtherClientFlag = false;
    mShouldDisplayBackupPercentage = false;
    setBackupMiniPercentage(QStringLiteral("0 %"));
    setBackupMiniProgressHidden(false);
    if (mProgressViewController)
        mProgressViewController->startIndeterminateProgressIndicator();
    // Remembers that the indicator is turning; the first data message tests this to stop it once
    // instead of on every message.
    mIsProgressAnimating = true;
    if (mProgressViewController)
        mProgressViewController->onOperationStart();
    mLegacyBackupButton.setEnabled(false);
    mBackupLocationButton.setEnabled(false);
    if (mProgressViewController)
        mProgressViewController->setHiddenStopButton(false);
    // A run that is not interactive shows the next schedule at its start. The same flag later
    // makes the finish, failure and cancel handlers end without a summary.
    if (!mInteractiveOperationFlag)
        displayNextSchedule();
    setComputerNameFieldEnabled(false);
    reloadExclusionView(false);
    // The panel's Hide: the tab shows its set view with the ring.
    if (mProgressViewController) {
        mProgressViewController->toggle();
    } else {
        setIsCustomBtnTap(false);
        toggleProgressView(nullptr, true);
    }
    showCircularProgress();
}

void BackupViewController::backupsetSizeCalculationDidFinishSuccessfully()
{
    // The flag is still set when no Start was handled here before the size arrived. It is left set
    // on purpose of the data handler, which does the rest of the catch-up and clears it.
    if (mOtherClientFlag) {
        setComputerNameFieldEnabled(false);
        catchUp(false);
    }
    mShouldDisplayBackupPercentage = true;
    if (mProgressViewController) {
        mProgressViewController->setMessage(QString());
        mProgressViewController->setProgressStatus(HCLocalizedString(QStringLiteral("Backup progress")));
    }
}

// Handles one progress message. It also brings the tab into the running state when the run was not
// seen from its start, so it repeats much of operationDidStart() under mOtherClientFlag.
void BackupViewController::operationDidReceiveDataForObj(const QVariantMap &data, const QVariant &)
{
    ProgressViewController *panel = mProgressViewController;
    if (mOtherClientFlag) {
        setComputerNameFieldEnabled(false);
        disablePaneBackupNowButton(mIsNetworkDriveBackup);
        mBackupRunningFlag = true;
        mIsBackupRunningChkForRefreshGuide = true;
        setBackupMiniProgressHidden(false);
        setBackupMiniPercentage(QStringLiteral("0 %"));
        mLegacyBackupButton.setEnabled(false);
        mBackupLocationButton.setEnabled(false);
        if (panel)
            panel->setMessage(QString());
        // The presence of the key tells whether the run is already past its size calculation: with
        // it a percentage can be shown at once, without it the indicator starts as after a normal
        // Start.
        if (data.contains(QStringLiteral("showPercentage"))) {
            mShouldDisplayBackupPercentage = true;
            if (panel)
                panel->stopIndeterminateProgressIndicator();
        } else {
            mShouldDisplayBackupPercentage = false;
            if (panel)
                panel->startIndeterminateProgressIndicator();
            mIsProgressAnimating = true;
        }
        if (panel)
            panel->onOperationStart();
        showCircularProgress();
        // Cleared last so that this setup runs for the first data message only; otherwise each
        // message would set the mini percentage back to 0 %.
        mOtherClientFlag = false;
    }
    if (panel) {
        panel->setHiddenStopButton(false);
        panel->setHiddenPauseButton(false);
    }
    // Only the key's presence matters. The stored flag is what lets a later Resume message reach
    // the panel.
    if (data.contains(QStringLiteral("Pause"))) {
        mIsPaused = true;
        if (panel)
            panel->ongoingpause(true);
    }
    if (mBackupRunningFlag && panel)
        panel->setProgressStatus(HCLocalizedString(QStringLiteral("Backup progress")));
    if (mIsProgressAnimating) {
        mIsProgressAnimating = false;
        if (panel)
            panel->stopIndeterminateProgressIndicator();
    }
    disablePaneBackupNowButton(mIsNetworkDriveBackup);
    mBackupRunningFlag = true;
    mIsBackupRunningChkForRefreshGuide = true;
    // An empty map still marks the backup as running and updates the buttons above, but carries no
    // figures to draw.
    if (data.isEmpty())
        return;
    // The second argument is true only when the run is a network drive backup and that backup is
    // also marked as running.
    showProgressData(data, mIsNetworkDriveBackup && mIsNetworkDriveBackupRunning);
    setNetworkDriveFieldsOfPanel(mIsNetworkDriveBackup);
}

// Common step of the success, failure, cancel and over-quota handlers: it unlocks the controls and
// clears the running flag, which lets operationDidStart() accept the next Start.
void BackupViewController::idleAfterCompletion()
{
    setComputerNameFieldEnabled(true);
    setBackupNowButtonsEnabled(true);
    setSideButtonsEnabled(true);
    mBackupRunningFlag = false;
    // Tested before it is cleared just below; in the other order setMainUI() would not be reached.
    // After this method returns, callers can no longer tell from the flag that the run was a
    // network drive backup.
    if (mIsNetworkDriveBackup)
        setMainUI();
    mIsNetworkDriveBackup = false;
    reloadExclusionView(true);
}

// Ends a successful run. Resetting the view happens for every run; the refresh guide, the summary
// and the steps after them are for interactive runs only.
void BackupViewController::operationDidFinishSuccessfully(const QVariant &data)
{
    setComputerNameFieldEnabled(true);
    catchUp(true);
    idleAfterCompletion();
    hideCircularProgress();
    hideCircularProgressForMappedDrive();
    if (mProgressViewController)
        mProgressViewController->setProgressStatus(HCLocalizedString(QStringLiteral("Backup completed successfully")));
    toggleProgressView(mProgressViewController, true);
    setBackupMiniProgressHidden(true);
    setBackupOrDeleteInProgress(false);
    HCBackupProgressLogger::progressLogger()->logSyncInteractiveSessionFlush(
        HCLocalizedString(QStringLiteral("Backed up successfully")), true);
    disconnectCheck();
    // The flag is false for one run at most: a run that is not interactive ends here quietly and
    // sets it back to true, so the next run counts as interactive unless the flag is cleared
    // again.
    if (!mInteractiveOperationFlag) {
        mInteractiveOperationFlag = true;
        return;
    }
    const bool isDictionary = data.typeId() == QMetaType::QVariantMap;
    const QVariantMap details = data.toMap();
    // A missing or non-numeric count converts to 0, so the guide is requested only when the
    // message reports a non-zero number of files.
    if (isDictionary && details.value(QStringLiteral("succesFileCount")).toLongLong() != 0) {
        setDisplayRefreshGuide(true);
        mIsBackupRunningChkForRefreshGuide = false;
    }
    enableLocationButtonUnlessUnlimited();
    Session *session = this->session();
    // The summary is meant for the profile logged in to this session. A payload that is not a map,
    // a missing session or another profile takes the else branch, which just enables the location
    // button. A remotely started run of the same profile gets neither.
    if (isDictionary && session && details.value(kProfile).toString() == session->state().loggedInProfileName) {
        if (!SessionValues::isTrue(details.value(kIsRemoteStart)))
            displayBackupSummary(details, QString());
    } else {
        mBackupLocationButton.setEnabled(true);
    }
    hideBackupProgress();
    hideNetworkDriveBackupProgress();
    backupSummaryTextViewSettings();
}

// Ends a failed run, then picks one reaction from the error text: the device check, the encryption
// alert or the summary with a reason.
void BackupViewController::operationDidFailwithObject(const QVariant &data)
{
    hideCircularProgress();
    hideCircularProgressForMappedDrive();
    idleAfterCompletion();
    toggleProgressView(mProgressViewController, true);
    setBackupMiniProgressHidden(true);
    disconnectCheck();
    enableLocationButtonUnlessUnlimited();
    setBackupOrDeleteInProgress(false);
    // As after a success, a run that is not interactive stops here, so its error text is not
    // examined and no account status is changed.
    if (!mInteractiveOperationFlag) {
        mInteractiveOperationFlag = true;
        return;
    }
    const QVariantMap details = data.toMap();
    if (mTotalFileCount == 0)
        mTotalFileCount = details.value(QStringLiteral(" filesConsideredForBackup")).toLongLong();
    const QString error = details.value(QStringLiteral("ErrorString")).toString();
    QString reason;
    bool deviceReaction = false;
    bool encryptionReaction = false;
    // Error texts under six characters count as no usable reason: both reactions stay false and
    // the summary is shown with an empty reason.
    if (error.size() >= 6) {
        const QString text = QStringLiteral("\nUnable to continue the operation. \nReason: %1.").arg(error);
        const QString lower = text.toLower();
        // The order matters, since the first match wins. A text with "Account has been cancelled"
        // updates the account status and keeps its reason even if it also mentions a device. This
        // match is case-sensitive, while the device phrases are matched in any case.
        if (text.contains(QLatin1String("Account has been cancelled"))) {
            updateUserInfoWthAccountStatus(QStringLiteral("C"));
            reason = text;
        } else if (lower.contains(QLatin1String("failed to get the device information"))
                   || lower.contains(QLatin1String("device is deleted/removed."))
                   || text.contains(QLatin1String("Invalid device id"), Qt::CaseInsensitive)) {
            // The reason stays empty here because the device check replaces the summary.
            deviceReaction = true;
        } else {
            reason = text;
            encryptionReaction = text.contains(QLatin1String("encryption verification failed"));
        }
    }
    hideBackupProgress();
    hideNetworkDriveBackupProgress();
    // Alerts and summary are limited to the console user's own, locally started runs. The account
    // status update above has already happened by then, so it applies to other profiles and remote
    // starts too.
    if (details.value(kProfile).toString() != consoleUserName() || SessionValues::isTrue(details.value(kIsRemoteStart)))
        return;
    if (deviceReaction) {
        checkForDevicesAndSHowAdoptWindowIsLoginTime(false);
    } else if (encryptionReaction) {
        ShowAlertForEncryptionVerification();
    } else {
        displayBackupSummary(details, reason);
        backupSummaryTextViewSettings();
    }
}

// Ends a cancelled run. It follows the success path but also enables the mapped drive button, and
// its summary carries a fixed reason instead of text from the daemon.
void BackupViewController::operationDidCancel(const QVariant &data)
{
    setComputerNameFieldEnabled(true);
    catchUp(true);
    idleAfterCompletion();
    toggleProgressView(mProgressViewController, true);
    setBackupMiniProgressHidden(true);
    hideCircularProgress();
    hideCircularProgressForMappedDrive();
    mStartMappedDriveBackupNow.setEnabled(true);
    disconnectCheck();
    enableLocationButtonUnlessUnlimited();
    if (!mInteractiveOperationFlag) {
        mInteractiveOperationFlag = true;
        return;
    }
    hideBackupProgress();
    hideNetworkDriveBackupProgress();
    const QVariantMap details = data.toMap();
    Session *session = this->session();
    if (session && details.value(kProfile).toString() == session->state().loggedInProfileName
        && !SessionValues::isTrue(details.value(kIsRemoteStart)))
        displayBackupSummary(details, HCLocalizedString(QStringLiteral(
                                          "\nUnable to continue the operation. \nReason: Backup operation cancelled by "
                                          "the user.")));
    backupSummaryTextViewSettings();
}

// Ends a run stopped by the quota. It shows the quota message instead of a summary, and the notice
// is skipped when the payload has the isTimerBackup key, whatever its value.
void BackupViewController::operationDidFailWithOverQuota(const QVariant &data)
{
    hideCircularProgress();
    hideCircularProgressForMappedDrive();
    idleAfterCompletion();
    if (!data.toMap().contains(QStringLiteral("isTimerBackup")))
        showQuotaExceedFailureForBackup();
    toggleProgressView(mProgressViewController, true);
    setBackupMiniProgressHidden(true);
    disconnectCheck();
    mStartMappedDriveBackupNow.setEnabled(true);
    enableLocationButtonUnlessUnlimited();
    hideBackupProgress();
    hideNetworkDriveBackupProgress();
    // Set without a test, so the next run starts as interactive whichever kind this one was.
    mInteractiveOperationFlag = true;
}

void BackupViewController::operationStartedRetrying(const QVariant &)
{
    catchUp(false);
    if (mProgressViewController)
        mProgressViewController->setFilePath(HCLocalizedString(QStringLiteral("Retrying...")));
}

void BackupViewController::displayBackupSummary(const QVariant &data, const QString &reason)
{
    // A run flagged as a backup set change shows no summary. The flag is used up here, so it
    // silences one summary and not the following ones.
    if (mIsBackupSetChange) {
        mIsBackupSetChange = false;
        return;
    }
    showSummaryPanel(BackupSummary::legacySummary(data.toMap(), reason, HCUtility::getSessionLogTime(),
                                                  {HCUtility::isDedupServer(), HCUtility::checkDedupStatusFromPlist()}));
}

void BackupViewController::backupSummaryTextViewSettings()
{
    mBackupCancelPanel()->applyTextViewSettings();
}

// --- Bandwidth ---

namespace {

// Returns the settings stored under the current user name in the preference file. An unreadable
// file or an unknown user gives an empty map, which the rule functions then receive.
QVariantMap accountBandwidthSettings(AccountFiles &files)
{
    const QVariantMap preferences =
        files.readDictionaryFile(SessionValues::keyPath(QStringLiteral("DeamonPreferencePath"))).value_or(QVariantMap());
    return preferences.value(User::sharedUser()->UserName()).toMap();
}

} // namespace

// The key depends on the account's settings and on whether the idle state file exists at this
// moment, so two calls can give different keys.
QString BackupViewController::getCurrentBandwidthThrottleValKey() const
{
    return BandwidthThrottleRule::keyFor(accountBandwidthSettings(AccountFiles::of(session())),
                                         BandwidthThrottleRule::idleStateFileExists());
}

// Looks up the value under the key that getCurrentBandwidthThrottleValKey() picks now. The
// settings are read from the file on each call, not kept here, so a saved change shows at the next
// call.
QString BackupViewController::getBandwidthThrottleVal() const
{
    return BandwidthThrottleRule::valueFor(accountBandwidthSettings(AccountFiles::of(session())),
                                           getCurrentBandwidthThrottleValKey());
}

// Passes a new value on to the progress panel. Without a panel it is dropped, and a value that
// does not convert to a number arrives as 0.
void BackupViewController::bandwidthThrottleValueDidChangedForKey(const QVariant &value, const QString &key)
{
    if (mProgressViewController)
        mProgressViewController->setBandwidthTrottleForKey(value.toInt(), key);
}

// Tells the daemon about a new bandwidth value under the state name BandwidthChanged, the same
// name didreceiveProgressMessage() handles for incoming changes. Nothing is sent without a
// session.
void BackupViewController::sendBandwidthchaged(int value)
{
    Session *current = session();
    if (!current)
        return;
    current->daemon().sendDataTag({{QStringLiteral("type"), QStringLiteral("BackupRestore")},
                       {QStringLiteral("data"),
                        QVariantMap{{kProfile, consoleUserName()},
                                    {QStringLiteral("mpcName"), current->mpcName()},
                                    {QStringLiteral("UserName"), User::sharedUser()->UserName()},
                                    {QStringLiteral("JobType"), QStringLiteral("IntBackup")},
                                    {QStringLiteral("State"), QStringLiteral("BandwidthChanged")},
                                    {QStringLiteral("Bandwidthvalue"), value}}}},
                      0);
}

// --- Log notification ---

QVariantMap BackupViewController::logNotificationUserInfo(const QString &operation, const QString &status,
                                                          const QString &startTime, const QString &endTime) const
{
    // The backup's session file is preferred; the archive cleanup's file is used only when there
    // is none. With neither, the empty map tells postLogNotification() not to post.
    const QString path = !mBackupSessionFilePath.isEmpty() ? mBackupSessionFilePath : archiveCleanupSessionFilePath();
    if (path.isEmpty())
        return {};
    QStringList parts = QFileInfo(path).fileName().split(QLatin1Char('-'));
    // Padding to three parts keeps the at() calls below in range when the file name has fewer than
    // two hyphens.
    while (parts.size() < 3)
        parts.append(QString());
    // The logfile entry keeps the first three hyphen-separated parts: "a-b-c-d" becomes "a-b-c",
    // and a plain "a" becomes "a--". The three-argument arg() replaces all places in one pass, so
    // a percent sign in the file name is not taken for a placeholder.
    QVariantMap info{{QStringLiteral("opType"), operation},
                     {QStringLiteral("Status"), status},
                     {QStringLiteral("TotalFileCount"), QString::number(mTotalFileCount)},
                     {QStringLiteral("SyncFileCount"), QStringLiteral("0")},
                     {QStringLiteral("logFilePath"), path},
                     {QStringLiteral("logfile"), QStringLiteral("%1-%2-%3")
                                                     .arg(parts.at(0).trimmed(), parts.at(1).trimmed(), parts.at(2).trimmed())},
                     {QStringLiteral("StartTime"), startTime}};
    // The duration is measured from operationStartTime(), not from the startTime argument, which
    // is only passed through. When no start is known the key is left out instead of being sent
    // empty.
    const QString started = operationStartTime();
    if (!started.isEmpty())
        info.insert(QStringLiteral("duration"), HCUtility::getSessionDurationWithStartDateAndEndDate(started, endTime));
    const QString user = User::sharedUser()->UserName();
    if (!user.isEmpty())
        info.insert(QStringLiteral("username"), user);
    return info;
}

void BackupViewController::postLogNotification(const QString &operation, const QString &object, const QString &status,
                                               const QString &startTime, const QString &endTime)
{
    const QVariantMap info = logNotificationUserInfo(operation, status, startTime, endTime);
    if (info.isEmpty()) {
        trace(QStringLiteral("Log notification for %1 not posted: no session log is open").arg(operation));
        return;
    }
    postDistributedNotification(HCLocalizedString(QStringLiteral("logNotification")), object, info);
}

// A failed post is only written to the trace; callers get no result and carry on.
void BackupViewController::postDistributedNotification(const QString &name, const QString &object,
                                                       const QVariantMap &userInfo)
{
    QString error;
    if (!platform::DistributedNotificationCenter::post(name, object, userInfo, &error))
        trace(QStringLiteral("Distributed notification %1 not posted: %2").arg(name, error));
}

// --- The summary panel's buttons ---

void BackupViewController::ViewLogClicked()
{
    // The callback captures nothing, so it does not depend on this controller still existing when
    // it runs. startDetached() leaves the monitor running independently of this process, and a
    // failed launch is only traced.
    MonitorLogsRequest::ask([] {
        const QString monitor = SessionValues::keyPath(QStringLiteral("MonitorExecPath"));
        if (!QProcess::startDetached(monitor, {}))
            SessionValues::trace(QStringLiteral("Monitor application could not be opened from %1").arg(monitor));
    });
    // The panel is closed whatever the outcome of the request or the launch.
    CloseClicked();
}

void BackupViewController::CloseClicked()
{
    mBackupCancelPanel()->hide();
}
