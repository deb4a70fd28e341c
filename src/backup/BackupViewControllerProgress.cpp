// The daemon's "operationProgress" of an online backup: start, progress,
// enumeration, pause and resume, completion and the summary.

#include "backup/BackupViewController.h"

#include "ui/BackupSummary.h"
#include "ui/BackupSummaryPanel.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/rules/AlertPanelRules.h"
#include "session/BackupProgressData.h"
#include "daemonlink/CoreOperation.h"
#include "session/DaemonClient.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "session/SessionValues.h"

#include <QJsonDocument>

#include <optional>

namespace {

const QString kOperationData = QStringLiteral("operationData");
const QString kEnumCompleted = QStringLiteral("enumCompleted");

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

// Compact JSON keeps a whole message on one line of the trace.
QString described(const QVariantMap &message)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(message).toJson(QJsonDocument::Compact));
}

// An integer field; nothing when absent or not a whole number.
std::optional<int> integerOf(const QVariant &value)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok || !value.isValid())
        return std::nullopt;
    return number;
}

} // namespace

// Entry point for each progress message. A usual run passes Started, EnumerationCompleted, a
// series of ProgressData and then Completed, but a client that joins a running backup may see any
// of them first. The handlers therefore call resetViewPreBackup() themselves when mOtherClientFlag
// is set.
void BackupViewController::didReceiveOperationProgress(const QVariantMap &message)
{
    const std::optional<int> type = integerOf(message.value(QStringLiteral("progressType")));
    // A type that is absent or cannot be read as a number is switched on as -1.
    switch (type.value_or(-1)) {
    case CoreOperation::Started:
        operationStartedWithData(message);
        return;
    case CoreOperation::ProgressData:
        // Stop was pressed: the tab is idle until the completion comes.
        if (mProgressViewController && mProgressViewController->isStopped())
            return;
        operationReceivedProgressDataWithData(message.value(kOperationData).toMap());
        return;
    case CoreOperation::EnumerationCompleted:
        operationEnumCompletedWithData(message);
        return;
    case CoreOperation::Retrying:
        if (mProgressViewController)
            mProgressViewController->setFilePath(HCLocalizedString(QStringLiteral("Retrying...")));
        return;
    case CoreOperation::Paused:
        // The flag is kept even without a panel, so the paused state does not depend on the view
        // being there.
        mIsPaused = true;
        if (mProgressViewController)
            mProgressViewController->ongoingpause(true);
        return;
    case CoreOperation::Resumed:
        mIsPaused = false;
        if (mProgressViewController)
            mProgressViewController->ongoingpause(false);
        return;
    case CoreOperation::Completed:
        didReceiveCompleteOperationProgress(message);
        return;
    default:
        trace(QStringLiteral("ProgressIssue Couldn't recognize progressType %1 %2")
                  .arg(message.value(QStringLiteral("progressType")).toString(), described(message)));
    }
}

void BackupViewController::operationStartedWithData(const QVariantMap &message)
{
    // Comes before resetViewPreBackup(), which needs both network drive flags set to treat the run
    // as one of the network drive.
    if (mIsNetworkDriveBackup)
        mIsNetworkDriveBackupRunning = true;
    mOperationStartType = message.value(QStringLiteral("operationStartType")).toInt();
    // Copied first because resetViewPreBackup() clears mOtherClientFlag; read afterwards, it would
    // be false for a run that was just joined.
    const bool otherClient = mOtherClientFlag;
    resetViewPreBackup();
    // The presence of the enumCompleted key counts, not its value. For a joined run it means the
    // enumeration is over, so percentages may show at once and the spinner started by the reset is
    // stopped again.
    if (otherClient && message.value(kOperationData).toMap().contains(kEnumCompleted)) {
        mShouldDisplayBackupPercentage = true;
        if (mProgressViewController) {
            mProgressViewController->setMessage(QString());
            mProgressViewController->stopIndeterminateProgressIndicator();
        }
    }
    // Cleared here as well, because resetViewPreBackup() returns before its own clearing when a
    // backup is already marked as running.
    mOtherClientFlag = false;
}

// Opens the gate for percentages: until mShouldDisplayBackupPercentage is true, showProgressData()
// ignores the percentage it is given. The message's contents are not needed.
void BackupViewController::operationEnumCompletedWithData(const QVariantMap &)
{
    if (mOtherClientFlag)
        resetViewPreBackup();
    mShouldDisplayBackupPercentage = true;
    if (mProgressViewController) {
        mProgressViewController->setMessage(QString());
        mProgressViewController->setProgressStatus(HCLocalizedString(QStringLiteral("Backup progress")));
    }
}

// Brings the view into the running state if need be, then hands the figures to showProgressData().
// The first data seen from another client's run does the work that Started would have done.
void BackupViewController::operationReceivedProgressDataWithData(const QVariantMap &operationData)
{
    ProgressViewController *panel = mProgressViewController;
    if (mOtherClientFlag) {
        resetViewPreBackup();
        if (operationData.contains(kEnumCompleted)) {
            mShouldDisplayBackupPercentage = true;
            if (panel) {
                panel->setMessage(QString());
                panel->stopIndeterminateProgressIndicator();
            }
        } else {
            mShouldDisplayBackupPercentage = false;
            if (panel)
                panel->startIndeterminateProgressIndicator();
            mIsProgressAnimating = true;
        }
        // The joining steps are for one message only; later data goes straight to the figures.
        mOtherClientFlag = false;
    }
    if (panel) {
        panel->setHiddenStopButton(false);
        panel->setHiddenPauseButton(false);
    }
    // Presence of the key marks a paused run, which lets a client that missed the Paused message
    // show the right state. This branch never clears the flag; that is left to the Resumed
    // message.
    if (operationData.contains(QStringLiteral("pauseState"))) {
        mIsPaused = true;
        if (panel)
            panel->ongoingpause(true);
    }
    // The spinner goes first: the panel keeps no status while it turns, and
    // the first data of a run would leave the panel without its heading.
    if (mIsProgressAnimating) {
        mIsProgressAnimating = false;
        if (panel)
            panel->stopIndeterminateProgressIndicator();
    }
    if (mBackupRunningFlag && panel)
        panel->setProgressStatus(HCLocalizedString(QStringLiteral("Backup progress")));
    // The immediate start button stays untouched for a network drive run, whether that run is only
    // requested or already reported as started.
    if (!mIsNetworkDriveBackup && !mIsNetworkDriveBackupRunning)
        mStartBackupImmdtly.setEnabled(false);
    mBackupRunningFlag = true;
    mIsBackupRunningChkForRefreshGuide = true;
    showProgressData(operationData.value(QStringLiteral("progressData")).toMap(), mIsNetworkDriveBackupRunning);
}

// Each optional figure is written only when the daemon sent it, so a message that lacks one leaves
// the last value on the panel. The ring and the mini percentage are served even without a panel.
void BackupViewController::showProgressData(const QVariantMap &progressData, bool ringOfNetworkDrive)
{
    ProgressViewController *panel = mProgressViewController;
    const BackupProgressData figures = BackupProgressData::read(progressData);
    if (panel)
        panel->setElapsedTime(figures.elapsedTime);
    if (figures.percentage && mShouldDisplayBackupPercentage) {
        const QString &text = *figures.percentage;
        // Text that is not a whole number gives 0 and is treated like zero below.
        const int value = text.toInt();
        // Zero never reaches the ring or the panel. With "45" the ring gets 45, the panel "45" and
        // the mini progress "45 %"; with "0" only the mini progress changes, to "0 %".
        if (value > 0) {
            showPaneProgress(ringOfNetworkDrive, value);
            if (panel)
                panel->setPercentage(text);
        }
        setBackupMiniPercentage(text + QStringLiteral(" %"));
        if (panel)
            panel->setMessage(QString());
    }
    if (!panel)
        return;
    if (figures.dedupCompletedFiles)
        panel->setCompletedFiles(*figures.dedupCompletedFiles);
    if (figures.dedupRemainingFiles)
        panel->setRemaingFiles(*figures.dedupRemainingFiles);
    if (figures.estimatedTime)
        panel->setEstimatedTime(*figures.estimatedTime);
    if (figures.fileName) {
        const QString &mode = figures.transferMode;
        // A mode containing "sync" in any letter case gets no label. Other modes are shown through
        // their localized text.
        const QString label = mode.toLower().contains(QLatin1String("sync")) ? QString() : HCLocalizedString(mode);
        // All three values go into one arg() call, which replaces the markers in a single pass.
        // Chained calls would also replace a "%2" that happened to stand in a file name. For a
        // sync of a.txt with size "2 KB" the result is " a.txt  (2 KB)".
        panel->setFilePath(QStringLiteral("%1 %2  (%3)").arg(label, *figures.fileName, figures.fileSize));
        // The total is taken over only together with a file name, and only while there is a panel,
        // because of the return above.
        mTotalFileCount = figures.totalFileCount;
    }
    if (figures.transferSpeed)
        panel->setSpeedtext(*figures.transferSpeed);
}

// Puts the tab into its running state once per run. Several messages may call it, and
// mBackupRunningFlag turns the later calls into no-ops until didReceiveCompleteOperationProgress()
// lowers it. resetViewPostBackup() is its counterpart.
void BackupViewController::resetViewPreBackup()
{
    if (mBackupRunningFlag)
        return;
    // The argument is true only when the network drive run was both requested here and reported as
    // started.
    disablePaneBackupNowButton(mIsNetworkDriveBackup && mIsNetworkDriveBackupRunning);
    mBackupRunningFlag = true;
    mIsBackupRunningChkForRefreshGuide = true;
    // Callers that still need this flag must copy or test it before the call.
    mOtherClientFlag = false;
    // Percentages stay closed until the enumeration is known to be complete. A caller that already
    // knows so sets this to true after the reset.
    mShouldDisplayBackupPercentage = false;
    setBackupMiniPercentage(QStringLiteral("0 %"));
    // The mini progress is left as it is in one case only: item 0 is selected and the local backup
    // radio is off. In every other combination it is shown.
    if (!(selectedItemIndex() == 0 && !isLocalBackupRadioSelected()))
        setBackupMiniProgressHidden(false);
    mIsCustomBtnTap = true;
    toggleProgressView(mProgressViewController, false);
    // Only an interactive run moves the selection to row 1, and only for plan type 1, so a run the
    // user did not start leaves the current row alone.
    if (HCUtility::getTabViewPlanType() == 1 && mInteractiveOperationFlag)
        selectTabListRow(1);
    if (mProgressViewController) {
        mProgressViewController->startIndeterminateProgressIndicator();
        mProgressViewController->onOperationStart();
        mProgressViewController->setHiddenStopButton(false);
    }
    // Tells operationReceivedProgressDataWithData() that there is a spinner to stop when the first
    // data comes.
    mIsProgressAnimating = true;
    mLegacyBackupButton.setEnabled(false);
    mBackupLocationButton.setEnabled(false);
    if (!mInteractiveOperationFlag)
        displayNextSchedule();
    setComputerNameFieldEnabled(false);
    reloadExclusionView(false);
    showCircularProgress();
    setNetworkDriveFieldsOfPanel(mIsNetworkDriveBackup);
}

// Ends a run: the handler for the completion status resets the view and reports, then the restore
// view is refreshed and the job removed from the daemon link. The message is traced first, so it
// is logged whatever its status.
void BackupViewController::didReceiveCompleteOperationProgress(const QVariantMap &message)
{
    trace(QStringLiteral("received online backup completion with data %1").arg(described(message)));
    // Lowered before the handlers run, so none of them sees the network drive backup as still
    // running. mIsNetworkDriveBackup stays set until resetViewPostBackup() has used it.
    mIsNetworkDriveBackupRunning = false;
    const QVariant status = message.value(kOperationData).toMap().value(QStringLiteral("completionStatus"));
    switch (CoreOperation::completionOf(status)) {
    case CoreOperation::Completion::Cancelled:
        // Presence of the key marks a cancellation caused by a change of the backup set.
        // displaySummaryWithStatistics() then drops one summary and lowers the flag.
        mIsBackupSetChange = message.contains(QStringLiteral("IsBackupSetChange"));
        operationCompletedWithCancelllationWithObject(message);
        break;
    case CoreOperation::Completion::Failure:
        operationCompletedWithFailureWithObject(message);
        break;
    case CoreOperation::Completion::Success:
        operationCompletedSuccessFullyWithObject(message);
        break;
    case CoreOperation::Completion::Unknown:
        trace(QStringLiteral("ProgressIssue Couldn't recognize completionCode %1 %2").arg(status.toString(), described(message)));
    }
    refreshRestoreOnlineView();
    if (Session *current = session())
        current->daemon().removeJob(CoreOperation::operationKindName(message.value(QStringLiteral("operationDetailedType")).toInt()));
    // Lowered last. From here on resetViewPreBackup() acts again, which the next run relies on.
    mBackupRunningFlag = false;
}

// The view is reset before the summary is shown, so the controls are already back in their idle
// state when the panel appears.
void BackupViewController::operationCompletedSuccessFullyWithObject(const QVariantMap &message)
{
    resetViewPostBackup();
    if (shouldDisplaySummaryForOperationWithDetails(message))
        displaySummaryWithStatistics(message.value(kOperationData).toMap().value(QStringLiteral("statsData")).toMap());
    else
        mBackupLocationButton.setEnabled(true);
    backupSummaryTextViewSettings();
}

// A cancelled run ends like a successful one. What can differ is the summary, which is held back
// when mIsBackupSetChange was set just before this call.
void BackupViewController::operationCompletedWithCancelllationWithObject(const QVariantMap &message)
{
    operationCompletedSuccessFullyWithObject(message);
}

// Chooses the reaction from the daemon's error text. The device, encryption and quota cases each
// replace the summary and return, so the first match wins; other errors fall through to the
// summary at the end.
void BackupViewController::operationCompletedWithFailureWithObject(const QVariantMap &message)
{
    resetViewPostBackup();
    const QString error =
        message.value(kOperationData).toMap().value(QStringLiteral("statsData")).toMap().value(QStringLiteral("errorString")).toString();
    const QString lower = error.toLower();
    // Does not return: the account status is updated and the checks below still run on the same
    // text. Unlike them, this match depends on letter case.
    if (error.contains(QLatin1String("Account has been cancelled")))
        updateUserInfoWthAccountStatus(QStringLiteral("C"));
    // Here the adoption check takes the place of the summary.
    if (lower.contains(QLatin1String("failed to get the device information"))
        || error.contains(QLatin1String("Invalid device id"), Qt::CaseInsensitive)) {
        checkForDevicesAndSHowAdoptWindowIsLoginTime(false);
        backupSummaryTextViewSettings();
        return;
    }
    if (lower.contains(QLatin1String("encryption verification failed"))) {
        ShowAlertForEncryptionVerification();
        backupSummaryTextViewSettings();
        return;
    }
    // A run with operationStartType 3 gets no quota question. Its "quota exceeded" error goes on
    // to the summary check instead.
    if (lower.contains(QLatin1String("quota exceeded")) && message.value(QStringLiteral("operationStartType")).toInt() != 3) {
        showQuotaExceedFailureForBackup();
        backupSummaryTextViewSettings();
        return;
    }
    if (shouldDisplaySummaryForOperationWithDetails(message))
        displaySummaryWithStatistics(message.value(kOperationData).toMap().value(QStringLiteral("statsData")).toMap());
    else
        mBackupLocationButton.setEnabled(true);
    backupSummaryTextViewSettings();
}

void BackupViewController::showQuotaExceedFailureForBackup()
{
    const qint64 answer = ask(HCLocalizedString(QStringLiteral(
                                  "You have utilized the allocated storage space. For further backups, upgrade your "
                                  "account.")),
                              HCLocalizedString(QStringLiteral("Quota Exceeded")),
                              {HCLocalizedString(QStringLiteral("Upgrade")), HCLocalizedString(QStringLiteral("Continue"))});
    // Any answer but Upgrade just closes the question.
    if (answer == AlertAnswer::kFirstButton)
        upgrade();
}

// A summary needs a session, a message for the signed-in profile and the daemon's own request for
// it. Runs of other profiles therefore reset the view without opening a panel here.
bool BackupViewController::shouldDisplaySummaryForOperationWithDetails(const QVariantMap &message) const
{
    Session *session = this->session();
    return session && message.value(QStringLiteral("profileName")).toString() == session->state().loggedInProfileName
           && SessionValues::isTrue(message.value(kOperationData).toMap().value(QStringLiteral("shouldShowDisplaySummary")));
}

void BackupViewController::displaySummaryWithStatistics(const QVariantMap &statistics)
{
    // Works once: the flag is lowered as it suppresses a summary, so that the next run's summary
    // appears again.
    if (mIsBackupSetChange) {
        mIsBackupSetChange = false;
        return;
    }
    // Only statistics that carry this count turn the refresh guide on. The running mark for the
    // guide is lowered in the same step, since the run it stood for is over.
    if (statistics.contains(QStringLiteral("fileCountSyncForEngine"))) {
        setDisplayRefreshGuide(true);
        mIsBackupRunningChkForRefreshGuide = false;
    }
    showSummaryPanel(BackupSummary::engineSummary(
        statistics, {HCUtility::isDedupServer(), HCUtility::checkDedupStatusFromPlist()}));
}

void BackupViewController::showSummaryPanel(const QString &text)
{
    BackupSummaryPanel *panel = mBackupCancelPanel();
    panel->setSummaryText(text);
    panel->present();
}

// Undoes resetViewPreBackup() and returns the tab to idle. It does not touch mBackupRunningFlag,
// which the completion handler lowers after it.
void BackupViewController::resetViewPostBackup()
{
    setComputerNameFieldEnabled(true);
    mOtherClientFlag = false;
    setBackupNowButtonsEnabled(true);
    setSideButtonsEnabled(true);
    reloadExclusionView(true);
    hideCircularProgress();
    // Both rings are hidden without asking which one was in use: mIsNetworkDriveBackupRunning is
    // already false when a completion gets here.
    hideCircularProgressForMappedDrive();
    toggleProgressView(mProgressViewController, true);
    setBackupMiniProgressHidden(true);
    setBackupOrDeleteInProgress(false);
    disconnectCheck();
    // Interactive is the resting state.
    mInteractiveOperationFlag = true;
    enableLocationButtonUnlessUnlimited();
    hideBackupProgress();
    // Tested before the flag is cleared below; the other way round, the container would never get
    // its main layout back after a network drive run.
    if (mIsNetworkDriveBackup)
        setMainUI();
    mIsNetworkDriveBackup = false;
}
