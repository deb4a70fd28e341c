// What the local backup view asks of the daemon (Backup Now, pause,
// resume, stop, the schedule's stop) and how it follows the daemon's
// "operationProgress" reports to the end and the summary.

#include "localbackup/LocalBackupViewController.h"

#include "backupset/BackupSetTableModel.h"
#include "daemonlink/CoreOperation.h"
#include "daemonlink/DaemonMessage.h"
#include "foundation/config/ApplicationFile.h"
#include "localbackup/LocalBackupLocationWindow.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/LogLines.h"
#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "localbackup/LocalBackupNowChecks.h"
#include "localbackup/LocalBackupProgress.h"
#include "platform/MountRoot.h"
#include "session/AccountFiles.h"
#include "session/DaemonClient.h"
#include "session/MonitorLogsRequest.h"
#include "session/OperationProgress.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "session/SessionValues.h"
#include "ui/BackupSummary.h"
#include "ui/BackupSummaryPanel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

namespace {

// HCLocalizedString takes a QString, so the plain C keys used here, such as kInProgress and
// kStopping, are wrapped as Latin-1 on the way. Keys must therefore stay within Latin-1.
QString text(const char *key)
{
    return HCLocalizedString(QLatin1String(key));
}

const char *const kInProgress = "Local backup is in progress...";
const char *const kStopping = "Stopping local backup operation...";

} // namespace

void LocalBackupViewController::trace(const QString &line) const
{
    SessionValues::trace(line);
}

// Gives a bare volume name, not a path. Callers that need the mount path pass the result through
// platform::MountRoot::volumePath, as both daemon messages below do.
QString LocalBackupViewController::currentDestinationDrive() const
{
    // The volume chosen here; else the drive the program remembers.
    if (!mLocalVolumeName.isEmpty())
        return mLocalVolumeName;
    return platform::MountRoot::volumeName(OVSupportFileManager::ovFileManager()->destinationDrive());
}

// mWritabilityTest, when set, replaces the file system check completely, so the answer can be
// supplied without a real drive.
bool LocalBackupViewController::isWritable(const QString &path) const
{
    if (mWritabilityTest)
        return mWritabilityTest(path);
    return HCUtility::isWritableFileAtPath(path);
}

// Looking up the remembered name also moves the location window's selection to row -1, even when
// the caller then ignores the name. An account without a remembered volume gives an empty string.
QString LocalBackupViewController::fetchVolumeName()
{
    if (mLocationWindow)
        mLocationWindow->selectRow(-1);
    return AccountFiles::of(session()).localBackupVolumeName(User::sharedUser()->UserName()).value_or(QString());
}

void LocalBackupViewController::scheduleLocalBackupNow()
{
    emit displaySchedulerViewRequested();
    emit scheduleLocalBackupNowRequested();
}

// --- Backup Now ---

void LocalBackupViewController::backupNow()
{
    Session *session = this->session();
    if (!session)
        return;
    // The ring goes back to 0 before the checks run, so it is reset even when they end without
    // starting a backup.
    mCustomProgressBtn.setProgress(0);
    mCustomProgressBtn.update();
    // The drive chosen in the pop-up or the location window; the account's
    // remembered one only when nothing was chosen.
    const QString remembered = fetchVolumeName();
    // This must come before the facts are gathered: currentDestinationDrive() prefers
    // mLocalVolumeName, and the checks and the later start message both take the destination from
    // it.
    if (mLocalVolumeName.isEmpty())
        mLocalVolumeName = remembered;
    // Marks the job as started by hand. initOperationStart reads this to decide whether it may
    // move the user to the Backup tab.
    mInteractiveOperationFlag = true;
    SessionState &state = session->state();
    state.flags.mIsDiskEjectedWhileBackupIsInprogress = false;

    // The checks get the view's help through two callbacks and everything else through a set of
    // facts read beforehand, so facts do not follow changes made while run() is under way.
    LocalBackupNowChecks checks;
    checks.isWritable = [this](const QString &path) { return isWritable(path); };
    checks.beforeSetCheck = [this] {
        setVolumesPopUpEnabled(true);
        mIsWifiDevice = false;
        // mkdir creates one level only, so the logs folder has to exist already. A Backup folder
        // that is already there makes mkdir return false, which does no harm because the result is
        // not used.
        const QString logs = SessionValues::applicationFile(ApplicationFile::SessionLogsNewFolderPath);
        // The parent is the account's; a failure here is the daemon's to report.
        QDir().mkdir(TextFormat::fill(QStringLiteral("%@/Backup"), {logs}));
    };
    LocalBackupNowChecks::Facts facts;
    facts.onlineBackupRunning = state.mBackupRunning() || state.isNetworkDriveBackupRunning();
    facts.reIndexInProgress = state.flags.mIsReIndexInProgress;
    facts.setEmpty = mSetModel->rowCount() == 0;
    facts.setLocked = mIsChangeButtonLocked;
    facts.destinationName = currentDestinationDrive();
    facts.popUpTitle = mVolumes.currentText();
    // Only the existence of the destination record is reported here, not its content. A missing or
    // unreadable set file likewise becomes an empty list in savedSet rather than an error.
    facts.destinationRecordExists =
        QFileInfo::exists(SessionValues::applicationFile(ApplicationFile::DestinationDrivePath));
    facts.savedSet = AccountFiles::of(session)
                         .readSet(SessionValues::applicationFile(ApplicationFile::LocalBackupsetPath))
                         .value_or(QStringList());

    const LocalBackupNowChecks::Result result = checks.run(facts, *session);
    // An accepted destination is kept whatever the outcome, so it also survives when the user is
    // sent to the scheduler or the start is called off.
    if (!result.acceptedDestination.isEmpty())
        mCurrentDestination = result.acceptedDestination;
    // The scheduler is opened in place of a start: nothing is sent to the daemon and the start
    // button is released from its pressed look.
    if (result.outcome == LocalBackupNowChecks::Outcome::ScheduleInstead) {
        scheduleLocalBackupNow();
        mLocalStartBackupImmdtly.setDown(false);
        return;
    }
    if (result.outcome != LocalBackupNowChecks::Outcome::Start)
        return;
    // From here the view shows a start before the daemon has confirmed it. mBackupRunningFlag is
    // not set yet; the Started report or the first progress data does that, and
    // didFailToSendCoreOperation undoes the display when the request cannot be sent.
    emit setBackupMiniPercentageRequested(QStringLiteral("0 %"));
    mIsPaused = false;
    // The status line stays empty until the Started report, when resetViewPreBackup fills in the
    // in-progress text.
    initOperationStart(QString());
    showBackupProgress();
    mTotalFileCount = 0;
    sendOperationToDaemonWithAction(CoreOperation::StartAction);
}

// Shared by start and stop, which differ only in actionType. The destination is worked out at the
// moment of sending, so a change of mLocalVolumeName between two requests changes the path they
// carry. Without a session nothing is sent and the caller is not told.
void LocalBackupViewController::sendOperationToDaemonWithAction(int action)
{
    Session *session = this->session();
    if (!session)
        return;
    const QVariantMap details{
        {QStringLiteral("operationType"), int(CoreOperation::LocalBackup)},
        {QStringLiteral("operationDetailedType"), int(CoreOperation::LocalBackupOp)},
        {QStringLiteral("actionType"), action},
        {QStringLiteral("operationData"),
         QVariantMap{{QStringLiteral("localBackupDestination"),
                      platform::MountRoot::volumePath(currentDestinationDrive())}}}};
    session->daemon().sendDataToDaemonForCoreOperationWithDetails(details);
}

// --- Pause, resume and stop ---

void LocalBackupViewController::pauseLocalBackup()
{
    // The button's title is the one record of what the next click asks.
    if (mPauseBtn.text().contains(text("Pause"))) {
        // State and button change before the daemon answers. If the request cannot be sent,
        // didFailToSendCoreOperation sets mIsPaused back; otherwise the Paused and Resumed reports
        // set the same values again, which changes nothing.
        mIsPaused = true;
        pauseToResume();
        mPauseBtn.setToolTip(text("Resume"));
        pauseProcess();
        return;
    }
    mIsPaused = false;
    resumeToPause();
    resumeProcess();
    mPauseBtn.setToolTip(text("Pause"));
}

// Asks for a stop but leaves the progress on screen, unlike stopLocalBackup, which hides it. The
// button returns to its pause form first, so a paused job that is being stopped no longer offers
// Resume.
void LocalBackupViewController::stopProcess()
{
    trace(QStringLiteral("Stop local backup process %1").arg(User::sharedUser()->UserName()));
    resumeToPause();
    mIsPaused = false;
    mProcessStatus.setText(text(kStopping));
    sendOperationToDaemonWithAction(CoreOperation::StopAction);
}

void LocalBackupViewController::stopLocalBackup()
{
    trace(QStringLiteral("StopLocalBackup local backup process %1").arg(User::sharedUser()->UserName()));
    trace(QStringLiteral("Stop local backup process Call Stack: %1").arg(LogLines::callStack()));
    resumeToPause();
    mIsPaused = false;
    mProcessStatus.setText(text(kStopping));
    // Hidden first: a stop that cannot be sent shows the progress again.
    // The job stays running until the daemon reports its end.
    hideLocalProgress();
    hideCircularProgress();
    sendOperationToDaemonWithAction(CoreOperation::StopAction);
}

// Builds the complete message itself instead of using sendOperationToDaemonWithAction, because the
// stop is for the named user and carries profile, user, start type and server type along with the
// usual fields.
void LocalBackupViewController::sendScheduleStopForUser(const QString &userName)
{
    trace(QStringLiteral("Sending Schedule Stop For OOperationType = ELocalBackup For User %1").arg(userName));
    Session *session = this->session();
    const QVariantMap data{
        {QStringLiteral("operationType"), int(CoreOperation::LocalBackup)},
        {QStringLiteral("operationDetailedType"), int(CoreOperation::LocalBackupOp)},
        {QStringLiteral("operationData"),
         QVariantMap{{QStringLiteral("localBackupDestination"),
                      platform::MountRoot::volumePath(currentDestinationDrive())}}},
        {QStringLiteral("actionType"), int(CoreOperation::StopAction)},
        {QStringLiteral("profileName"), HCUtility::currentConsoleUserName()},
        {QStringLiteral("userName"), userName},
        {QStringLiteral("operationStartType"), int(CoreOperation::InteractiveStart)},
        // Never 3: the schedule's stop has no legacy form.
        {QStringLiteral("serverType"), HCUtility::isDedupUser() != 0 ? 1 : 0}};
    const QString loginDetails = SessionValues::applicationFile(ApplicationFile::LoginDetailsFilePath);
    // The stop goes out only with a session and an existing sign-in details file. In the other
    // cases it is dropped with a trace line and no message to the user, and the view is left as it
    // was.
    if (!session || loginDetails.isEmpty() || !QFileInfo::exists(loginDetails)) {
        trace(QStringLiteral("Schedule stop for the local backup of %1 not sent: the sign-in details file is missing")
                  .arg(userName));
        return;
    }
    session->daemon().sendDataTag({{QStringLiteral("type"), CoreOperation::messageType()}, {QStringLiteral("data"), data}},
                                  DaemonClient::kCoreOperationTag);
}

void LocalBackupViewController::updateLocalSchedulerInBrowser()
{
    if (Session *session = this->session())
        session->daemon().sendDataTag(
            {{QStringLiteral("type"), QStringLiteral("RemoteManage")},
             {QStringLiteral("data"), QVariantMap{{QStringLiteral("Profile"), HCUtility::currentConsoleUserName()},
                                                  {QStringLiteral("UserName"), User::sharedUser()->UserName()},
                                                  {QStringLiteral("ChannelType"), QStringLiteral("Scheduler")},
                                                  {QStringLiteral("BackupType"), QStringLiteral("local")}}}},
            0);
}

void LocalBackupViewController::ViewLogClicked()
{
    // The callback captures nothing, so it does not depend on this controller still existing when
    // it runs. A monitor that fails to start is only traced, while the summary panel is closed in
    // either case.
    MonitorLogsRequest::ask([] {
        const QString monitor = SessionValues::keyPath(QStringLiteral("MonitorExecPath"));
        if (!QProcess::startDetached(monitor, {}))
            SessionValues::trace(QStringLiteral("Monitor application could not be opened from %1").arg(monitor));
    });
    CloseClicked();
}

void LocalBackupViewController::CloseClicked()
{
    mBackupCancelPanel()->hide();
}

// Takes back what the view showed ahead of the daemon's answer, then tells the user. Each action
// needs its own way back: pause and resume restore the button, stop brings the progress back, and
// a start returns the view to idle.
void LocalBackupViewController::didFailToSendCoreOperation(const QVariantMap &operation, const QString &message)
{
    setStatusMessage(message);
    // A request without a readable actionType is treated as a start, so it ends in the default
    // branch and resets the view.
    const int action =
        DaemonMessage::integerField(operation, QStringLiteral("actionType")).value_or(CoreOperation::StartAction);
    // This text stays in place for the default branch; the pause, resume and stop branches replace
    // it.
    const char *what = "The local backup could not be started.";
    switch (action) {
    case CoreOperation::PauseAction:
    case CoreOperation::ResumeAction:
        // The request never reached the daemon: the button offers again
        // what it offered before the press.
        mIsPaused = action == CoreOperation::ResumeAction;
        // mIsPaused has to be right before this call. A failed pause leaves it false, since the
        // job still runs, and a failed resume leaves it true, since the job is still paused.
        isBackupRunningOrPaused();
        what = action == CoreOperation::PauseAction ? "The local backup could not be paused."
                                                    : "The local backup could not be resumed.";
        break;
    case CoreOperation::StopAction:
        // The backup goes on: its progress shows again.
        mProcessStatus.setText(text(kInProgress));
        if (mBackupRunningFlag)
            showBackupProgress();
        what = "The local backup could not be stopped.";
        break;
    default:
        // Undoes what backupNow showed through initOperationStart, including the disabled controls
        // and the progress display.
        resetView();
        break;
    }
    if (Session *session = this->session())
        session->askUserWithTitle(text(what) + QLatin1Char(' ') + message, text("ApplicationFullName"), {text("OK")});
}

// --- Progress ---

void LocalBackupViewController::didReceiveOperationProgress(const QVariantMap &message)
{
    // The reports drive the view in sequence: Started builds the display, progress data fills it,
    // the end of enumeration switches spinner to bar, and Completed returns it to idle. Paused and
    // Resumed may change the button in between.
    const std::optional<int> type = DaemonMessage::integerField(message, QStringLiteral("progressType"));
    switch (type.value_or(-1)) {
    case CoreOperation::Started:
        resetViewPreBackup();
        break;
    case CoreOperation::ProgressData:
        operationReceivedProgressDataWithData(message.value(QStringLiteral("operationData")).toMap());
        break;
    case CoreOperation::EnumerationCompleted:
        operationEnumCompletedWithData();
        break;
    case CoreOperation::Paused:
        mIsPaused = true;
        pauseToResume();
        break;
    case CoreOperation::Resumed:
        mIsPaused = false;
        resumeToPause();
        break;
    case CoreOperation::Completed:
        didReceiveCompleteOperationProgress(message);
        break;
    default:
        // The whole message goes into the trace because the number alone may say little; it prints
        // as -1 when progressType was absent or unreadable. The view is left unchanged.
        trace(QStringLiteral("ProgressIssue Couldn't recognize progressType %1 %2")
                  .arg(type.value_or(-1))
                  .arg(OperationProgress::serialised(message)));
        break;
    }
}

// mIsProgressAnimating records that the spinner is up. applyProgressData relies on it to swap
// spinner for bar once, instead of on each report.
void LocalBackupViewController::showSpinner()
{
    mLevel.hide();
    mSpinner.show();
    mIsProgressAnimating = true;
}

void LocalBackupViewController::showFileCountKnown(bool known)
{
    // The same flag is later handed to LocalBackupProgress::read, so it governs both which widgets
    // appear and how the figures are read.
    mShouldDisplayBackupPercentage = known;
    if (known) {
        mEstimated.show();
        mPercentage.show();
    } else {
        showSpinner();
    }
}

// Leaves mIsProgressAnimating alone. applyProgressData clears it before calling here, whereas
// operationEnumCompletedWithData lets the next progress data do so.
void LocalBackupViewController::showLevelBar()
{
    mLevel.show();
    mSpinner.hide();
    mEstimated.show();
}

// The flag lives in the session state, not in this view. prepareProgressFields and
// applyProgressData raise it and backToIdleControls lowers it, so a job's end must pass through
// there.
void LocalBackupViewController::localDiskOperationActive(bool active)
{
    if (Session *session = this->session())
        session->state().flags.mBackupOrRestoreOperationIsActive = active;
}

// Builds the display of a running job from nothing. It always ends with the spinner up and the
// percentage off, so callers that already know the file count must say so after this call, not
// before it.
void LocalBackupViewController::resetViewPreBackup()
{
    emit mpcNameTextEnabledRequested(false);
    if (Session *session = this->session())
        session->state().flags.mIsDiskEjectedWhileBackupIsInprogress = false;
    mLocalBackupLocationButton.setEnabled(false);
    mLocalStartBackupImmdtly.setEnabled(false);
    // Set only once the daemon has reported the job. From now on refusesEdit in the set table
    // turns away changes to the set.
    mBackupRunningFlag = true;
    mIsLocalBackupRunningChkForRefreshGuide = true;
    initOperationStart(text(kInProgress));
    // Clearing this keeps the next progress report from building the start display a second time.
    mOtherClientFlag = false;
    mShouldDisplayBackupPercentage = false;
    showSpinner();
    emit loadTableViewsRequested();
}

void LocalBackupViewController::operationReceivedProgressDataWithData(const QVariantMap &data)
{
    if (mOtherClientFlag) {
        // The first report of a job started elsewhere, or before the
        // daemon answered: the start display is built from it.
        resetViewPreBackup();
        // What counts is that the key is present, not its value. With it, the percentage flag
        // becomes true while the spinner flag is still true from resetViewPreBackup, and
        // applyProgressData below therefore switches to the bar within the same report.
        showFileCountKnown(data.contains(QStringLiteral("enumCompleted")));
        mOtherClientFlag = false;
        mPauseBtn.show();
        mStopBtn.show();
    }
    mBackupRunningFlag = true;
    mIsLocalBackupRunningChkForRefreshGuide = true;
    // The presence of pauseState means paused. Its absence does not clear mIsPaused; that is left
    // to the Resumed report and to the view's own resume and stop.
    if (data.contains(QStringLiteral("pauseState"))) {
        mIsPaused = true;
        mPauseBtn.setToolTip(text("Resume"));
    }
    applyProgressData(data.value(QStringLiteral("progressData")).toMap());
}

void LocalBackupViewController::applyProgressData(const QVariantMap &progressData)
{
    // The spinner stays while the files are counted: a bar without a
    // count would stand still at 0.
    if (mIsProgressAnimating && mShouldDisplayBackupPercentage) {
        mIsProgressAnimating = false;
        showLevelBar();
    }
    localDiskOperationActive(true);
    // Each field of the result is optional, and one that is absent leaves its widget with the last
    // text shown. A report that carries only a new speed, for instance, does not blank the file
    // line.
    const LocalBackupProgress::Shown shown = LocalBackupProgress::read(progressData, mShouldDisplayBackupPercentage);
    // miniPercentage is read without a test here and in the level branch, so
    // LocalBackupProgress::read must fill it whenever it fills ring or level.
    if (shown.ring) {
        mBackupIsinProgressBtn.show();
        mCustomProgressBtn.show();
        mCustomProgressBtn.setProgress(*shown.ring);
        mCustomProgressBtn.update();
        mPercentage.setText(*shown.miniPercentage);
        mPercentage.show();
    }
    if (shown.level) {
        mLevel.show();
        // The bar takes whole numbers from 0 to 100: a level of 104 shows as 100 and one of -3 as
        // 0.
        mLevel.setValue(qBound(0, int(*shown.level), 100));
        emit setBackupMiniPercentageRequested(*shown.miniPercentage);
    }
    if (shown.estimatedTime)
        mEstimated.setText(*shown.estimatedTime);
    if (shown.elapsedTime)
        mElapsed.setText(*shown.elapsedTime);
    if (shown.speed)
        mSpeed.setText(*shown.speed);
    if (shown.fileLine) {
        // The total belongs to the file line. A line that comes without a total sets the count to
        // 0 instead of keeping the old one.
        mFilePath.setText(*shown.fileLine);
        mTotalFileCount = shown.totalFileCount.value_or(0);
    }
}

void LocalBackupViewController::operationEnumCompletedWithData()
{
    // For a job this view has not shown yet, the display is built first. resetViewPreBackup raises
    // the spinner and turns the percentage off, so both are put right after it.
    if (mOtherClientFlag)
        resetViewPreBackup();
    showLevelBar();
    // The spinner flag stays: the next progress data clears it.
    mShouldDisplayBackupPercentage = true;
}

// The summary is shown only when the job ran under the profile that is logged in and the daemon
// asks for it. A missing shouldShowDisplaySummary reads as false.
bool LocalBackupViewController::shouldDisplaySummaryForOperationWithDetails(const QVariantMap &message) const
{
    Session *session = this->session();
    return session && message.value(QStringLiteral("profileName")).toString() == session->state().loggedInProfileName
           && message.value(QStringLiteral("operationData"))
                  .toMap()
                  .value(QStringLiteral("shouldShowDisplaySummary"))
                  .toBool();
}

void LocalBackupViewController::didReceiveCompleteOperationProgress(const QVariantMap &message)
{
    trace(QStringLiteral("received version local backup completion with data %1")
              .arg(OperationProgress::serialised(message)));
    // A missing operationData or statsData gives an empty map, so the lookups below yield empty
    // values and need no tests of their own.
    const QVariantMap data = message.value(QStringLiteral("operationData")).toMap();
    const QVariantMap statistics = data.value(QStringLiteral("statsData")).toMap();
    const QVariant status = data.value(QStringLiteral("completionStatus"));
    switch (CoreOperation::completionOf(status)) {
    case CoreOperation::Completion::Cancelled:
        // Set before the fall-through so that displaySummaryWithStatistics can see it: a job
        // cancelled because the set changed ends without a summary. The other endings do not read
        // this key.
        mIsBackupSetChange = message.contains(QStringLiteral("IsBackupSetChange"));
        [[fallthrough]];
    case CoreOperation::Completion::Success:
        resetViewPostBackup();
        if (shouldDisplaySummaryForOperationWithDetails(message))
            displaySummaryWithStatistics(statistics);
        backupSummaryTextViewSettings();
        break;
    case CoreOperation::Completion::Failure:
        resetViewPostBackup();
        // An encryption failure raises its own alert in place of the summary, whether or not the
        // daemon asked for a summary.
        if (LocalBackupProgress::isEncryptionFailure(statistics.value(QStringLiteral("errorString")).toString()))
            emit ShowAlertForEncryptionVerificationRequested();
        else if (shouldDisplaySummaryForOperationWithDetails(message))
            displaySummaryWithStatistics(statistics);
        backupSummaryTextViewSettings();
        break;
    case CoreOperation::Completion::Unknown:
        // An unrecognised code leaves the progress display and mBackupRunningFlag as they are, yet
        // the job is still removed from the daemon client below.
        trace(QStringLiteral("ProgressIssue Couldn't recognize completionCode %1 %2")
                  .arg(status.toString(), OperationProgress::serialised(message)));
        break;
    }
    // A skipped summary must not hide the next job's.
    mIsBackupSetChange = false;
    if (Session *session = this->session()) {
        // A report without operationDetailedType is taken as an ordinary local backup, so the
        // matching job entry is still removed.
        const int kind = DaemonMessage::integerField(message, QStringLiteral("operationDetailedType"))
                             .value_or(CoreOperation::LocalBackupOp);
        session->daemon().removeJob(CoreOperation::operationKindName(kind));
    }
}

void LocalBackupViewController::displaySummaryWithStatistics(const QVariantMap &statistics)
{
    // The flag is used up here, so it suppresses a single summary.
    if (mIsBackupSetChange) {
        mIsBackupSetChange = false;
        return;
    }
    if (statistics.contains(QStringLiteral("fileCountSyncForEngine"))) {
        emit setDisplayRefreshGuideRequested(true);
        mIsLocalBackupRunningChkForRefreshGuide = false;
    }
    presentSummary(BackupSummary::localEngineSummary(statistics));
}

void LocalBackupViewController::presentSummary(const QString &summary)
{
    BackupSummaryPanel *panel = mBackupCancelPanel();
    panel->setSummaryText(summary);
    panel->presentWithoutFocus();
}

void LocalBackupViewController::setOnlineBackupLocationByPlan()
{
    emit backupLocationButtonEnabledRequested(User::sharedUser()->mAccountPlanType() != QLatin1String("Unlimited"));
}

// Refreshes what a finished job may have changed, after a delay. The guarded pointer is needed
// because the controller can be destroyed while a delayed call is waiting; the call then does
// nothing.
void LocalBackupViewController::refreshAfterJob(bool dedupShortDelay)
{
    Session *session = this->session();
    if (!session)
        return;
    const QPointer<LocalBackupViewController> guarded(this);
    session->afterDelay(40000, [guarded] {
        if (guarded)
            guarded->updateLocalBackupUsedSapce();
    });
    // A drive shown in the restore view has new content to list.
    if (session->state().restoreSourceIsOnlineAccount())
        return;
    // Both branches ask for the same refresh with a different argument and delay: 20000 for a
    // dedup server when the short delay was asked for, 40000 otherwise.
    if (dedupShortDelay && HCUtility::isDedupServer())
        session->afterDelay(20000, [guarded] {
            if (guarded)
                emit guarded->refreshRemoteViewRequested(QString());
        });
    else
        session->afterDelay(40000, [guarded] {
            if (guarded)
                emit guarded->refreshRemoteViewRequested(QVariant());
        });
}

// Reverses what resetViewPreBackup and prepareProgressFields disabled or raised. A control added
// to either of them has to be restored here too, or it stays disabled after the job ends.
void LocalBackupViewController::backToIdleControls()
{
    emit mpcNameTextEnabledRequested(true);
    mLocalBackupLocationButton.setEnabled(true);
    mLocalStartBackupImmdtly.setEnabled(true);
    emit setBackupMiniProgressHiddenRequested(true);
    setVolumesPopUpEnabled(true);
    localDiskOperationActive(false);
    hideFourthBoxCompletely();
    hideCircularProgress();
    setOnlineBackupLocationByPlan();
    mBackupRunningFlag = false;
    emit loadTableViewsRequested();
    mBackupNowButton.setEnabled(true);
}

// The common ending for successful, cancelled and failed jobs. It runs before any summary or
// alert, so the controls are already usable when those appear.
void LocalBackupViewController::resetViewPostBackup()
{
    backToIdleControls();
    refreshAfterJob(true);
    mIsWifiDevice = false;
    hideLocalProgress();
}

// Clears the previous job's figures and locks the controls that would change the destination or
// start a second job. backToIdleControls opens them again.
void LocalBackupViewController::prepareProgressFields(const QString &status)
{
    emit backupLocationButtonEnabledRequested(false);
    mBackupNowButton.setEnabled(false);
    mPauseBtn.setToolTip(text("Pause"));
    mLevel.setValue(0);
    mVolumes.setEnabled(false);
    mFilePath.clear();
    mSpeed.clear();
    mProcessStatus.setText(status);
    mPercentage.clear();
    localDiskOperationActive(true);
    emit setBackupMiniPercentageRequested(QStringLiteral("0 %"));
}

void LocalBackupViewController::initOperationStart(const QString &status)
{
    prepareProgressFields(status);
    mPercentage.hide();

    // The local pane comes forward; plan type 1 has the Backup tab on row 1.
    Session *session = this->session();
    // Without a session the pane counts as off screen and the row as -1, so the conditions below
    // take the path for a user who is looking elsewhere.
    const bool paneOnScreen = session && session->state().isLocalPaneOnScreen();
    const int selectedRow = session ? session->state().tabListSelectedRow() : -1;
    const bool backupTabOnRowOne = HCUtility::getTabViewPlanType() == 1;
    if (!backupTabOnRowOne) {
        // The mini progress is for a user who cannot see the pane. With row 0 selected and the
        // pane on screen nothing is emitted; with row 2 selected, hidden is set to false and it
        // appears.
        if (!(selectedRow == 0 && paneOnScreen))
            emit setBackupMiniProgressHiddenRequested(false);
    } else {
        // A scheduled job switches the pane but leaves the selected tab.
        if (mInteractiveOperationFlag && !(selectedRow == 1 && paneOnScreen))
            emit selectRowRequested(1);
        emit changeBackupTypeRequested(1);
    }
    mIsCustomBtnTap = true;
    showBackupProgress();
    // Must follow showBackupProgress, because it reads the box's resulting state. A visible box
    // gives hidden = true, a hidden box gives false, so one of the two displays is shown.
    if (backupTabOnRowOne && mInteractiveOperationFlag)
        emit setBackupMiniProgressHiddenRequested(!mProgressPathBox.isHidden());
    const QString zero = HCUtility::timeDisplayFormatHourMinuteSeconds(0, 0, 0);
    mElapsed.setText(TextFormat::fill(text("Elapsed Time: %@"), {zero}));
    mEstimated.setText(TextFormat::fill(text("Estimated Time: %@"), {zero}));
    // Filled in but kept hidden: an estimate means nothing until the files are counted.
    // showLevelBar and showFileCountKnown bring it back.
    mEstimated.hide();
}

// Returns the view to idle when no job ran, as after a start that could not be sent. Unlike
// resetViewPostBackup it plans no delayed refreshes, since nothing was written.
void LocalBackupViewController::resetView()
{
    emit mpcNameTextEnabledRequested(true);
    hideLocalProgress();
    mLocalBackupLocationButton.setEnabled(true);
    mInteractiveOperationFlag = true;
    mBackupRunningFlag = false;
    hideAndShowProgressBar(false);
    emit setBackupMiniProgressHiddenRequested(true);
    hideCircularProgress();
    Session *session = this->session();
    if (session)
        session->state().setBackupOrDeleteInProgress(false);
    // The account's disconnect file holds "1" once it was signed out.
    QFile disconnect(QDir::cleanPath(
        SessionValues::keyPath(QStringLiteral("DisconnectFilePath"), User::sharedUser()->UserName())));
    // The content must be exactly "1"; "1" followed by a line break does not match. A file that is
    // missing or cannot be opened counts as signed in, and the start button is enabled.
    const bool signedOut = disconnect.open(QIODevice::ReadOnly) && QString::fromUtf8(disconnect.readAll()) == QLatin1String("1");
    if (signedOut) {
        mLocalStartBackupImmdtly.setEnabled(false);
        mDisableUI = false;
    } else {
        mLocalStartBackupImmdtly.setEnabled(true);
    }
}
