// The daemon's older typed "Progress" of a local backup ("IntLocalBackup",
// "SchLocalBackup"): a state word and its data, turned into the same
// display, running state and summary as the operation reports.

#include "localbackup/LocalBackupViewController.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "localbackup/LocalBackupProgress.h"
#include "session/DaemonClient.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "ui/BackupSummary.h"

namespace {

// Drives the view through a typed local backup job, from its state words to the closing summary.
// didreceiveProgressMessage is the entry: Start, SizeCalculated and InProgress lead to the running
// display, while the four ending words first remove the job from the daemon and then run a handler
// that goes back to idle. mOtherClientFlag marks a job not yet shown as started, and the first
// handler that sets up its display clears it. mInteractiveOperationFlag, when false, lets one job
// end without a summary and is then set back to true.
QString text(const char *key)
{
    return HCLocalizedString(QLatin1String(key));
}

} // namespace

// Expects the data map at index 0 and the state word at index 1, and drops a shorter message. An
// unknown word changes nothing.
void LocalBackupViewController::didreceiveProgressMessage(const QVariantList &message)
{
    if (message.size() < 2)
        return;
    const QVariantMap data = message.at(0).toMap();
    const QString word = message.at(1).toString();
    const auto removeJob = [this] {
        if (Session *session = this->session())
            session->daemon().removeJob(mJobType);
    };
    // Stays true for the four ending words only, which is what limits the reset at the end to
    // finished jobs.
    bool completed = true;
    if (word == QLatin1String("Start")) {
        completed = false;
        operationDidStart();
    } else if (word == QLatin1String("SizeCalculated")) {
        completed = false;
        backupsetSizeCalculationDidFinishSuccessfully();
    } else if (word == QLatin1String("InProgress")) {
        completed = false;
        operationDidReceiveData(data);
    } else if (word == QLatin1String("Success")) {
        removeJob();
        operationDidFinishSuccessfully(data);
    } else if (word == QLatin1String("FailWithError")) {
        removeJob();
        operationDidFailWithObject(data);
    } else if (word == QLatin1String("Cancel")) {
        removeJob();
        // Has to be set before operationDidCancel, whose summary step reads it. The key counts by
        // its presence, whatever its value.
        mIsBackupSetChange = data.contains(QStringLiteral("IsBackupSetChange"));
        operationDidCancel(data);
    } else if (word == QLatin1String("FailWithOverQuota")) {
        removeJob();
        operationDidFailWithOverQuota();
    } else if (word == QLatin1String("Resume")) {
        // The title stays: only the flag and the tip follow.
        completed = false;
        mIsPaused = false;
        mPauseBtn.setToolTip(text("Pause"));
    } else {
        completed = false;
    }
    // A skipped summary must not hide the next job's.
    if (completed)
        mIsBackupSetChange = false;
}

void LocalBackupViewController::operationDidStart()
{
    resetViewPreBackup();
}

void LocalBackupViewController::backupsetSizeCalculationDidFinishSuccessfully()
{
    // Sets up the fields only for a job not yet shown. With the flag cleared, a following
    // InProgress report does not set them up again.
    if (mOtherClientFlag) {
        prepareProgressFields(QString());
        emit setBackupMiniProgressHiddenRequested(false);
        mOtherClientFlag = false;
    }
    showLevelBar();
    mShouldDisplayBackupPercentage = true;
}

void LocalBackupViewController::operationDidReceiveData(const QVariantMap &data)
{
    mBackupRunningFlag = true;
    mIsLocalBackupRunningChkForRefreshGuide = true;
    // When this is the first report of the job, the controls that would move or start a backup are
    // locked before the progress is filled in.
    if (mOtherClientFlag) {
        emit mpcNameTextEnabledRequested(false);
        mLocalBackupLocationButton.setEnabled(false);
        mLocalStartBackupImmdtly.setEnabled(false);
        initOperationStart(text("Local backup is in progress..."));
        mOtherClientFlag = false;
        showFileCountKnown(data.contains(QStringLiteral("showPercentage")));
    }
    // The key counts by its presence. A report without it does not end a pause; the Resume word
    // does.
    if (data.contains(QStringLiteral("Pause"))) {
        mIsPaused = true;
        mPauseBtn.setToolTip(text("Resume"));
    }
    mElapsed.setText(TextFormat::fill(text("Elapsed Time: %@"), {data.value(QStringLiteral("elapsedtime")).toString()}));
    applyProgressData(data);
}

// Shared by success and cancel; it undoes the locks that operationDidReceiveData sets on the name
// field and the location button.
void LocalBackupViewController::endTypedJob()
{
    emit mpcNameTextEnabledRequested(true);
    mLocalBackupLocationButton.setEnabled(true);
    // A job whose end is the first report seen is shown started first.
    if (mOtherClientFlag) {
        initOperationStart(QString());
        mOtherClientFlag = false;
    }
    backToIdleControls();
}

void LocalBackupViewController::operationDidFinishSuccessfully(const QVariantMap &data)
{
    endTypedJob();
    refreshAfterJob(true);
    mIsWifiDevice = false;
    if (!mInteractiveOperationFlag) {
        // A scheduled job ends without a summary; the next one is the user's.
        mInteractiveOperationFlag = true;
        return;
    }
    // A missing or zero count converts to 0, so the refresh guide is asked for only after a job
    // that reports files.
    if (data.value(QStringLiteral("succesFileCount")).toLongLong() != 0) {
        emit setDisplayRefreshGuideRequested(true);
        mIsLocalBackupRunningChkForRefreshGuide = false;
    }
    Session *session = this->session();
    // The summary is limited to jobs of the profile logged in here that were not started remotely.
    // For the others the progress is still hidden below.
    if (session && data.value(QStringLiteral("Profile")).toString() == session->state().loggedInProfileName
        && !data.value(QStringLiteral("isRemoteStart")).toBool())
        displayLocalBackupSummary(data, QString());
    hideLocalProgress();
    backupSummaryTextViewSettings();
}

// Shared by the two failure words. The controls go idle even without a session; only the session's
// progress mark needs one.
void LocalBackupViewController::failureReset()
{
    backToIdleControls();
    if (Session *session = this->session())
        session->state().setBackupOrDeleteInProgress(false);
    mIsWifiDevice = false;
}

void LocalBackupViewController::operationDidFailWithObject(const QVariantMap &data)
{
    failureReset();
    if (!mInteractiveOperationFlag) {
        mInteractiveOperationFlag = true;
        return;
    }
    // This text has two uses: isEncryptionFailure examines it, and the summary receives it as its
    // closing. It therefore has to be filled with the reported reason before either.
    const QString closing = TextFormat::fill(text("\nUnable to continue the operation. \nReason: %@."),
                                             {data.value(QStringLiteral("ErrorString")).toString()});
    refreshAfterJob(false);
    hideLocalProgress();
    if (LocalBackupProgress::isEncryptionFailure(closing)) {
        // Takes the place of the summary, after the progress has already been hidden.
        emit ShowAlertForEncryptionVerificationRequested();
        return;
    }
    // The failure compares with the console user, not the signed-in profile.
    if (data.value(QStringLiteral("Profile")).toString() == HCUtility::currentConsoleUserName()
        && !data.value(QStringLiteral("isRemoteStart")).toBool())
        displayLocalBackupSummary(data, closing);
    backupSummaryTextViewSettings();
}

void LocalBackupViewController::operationDidCancel(const QVariantMap &data)
{
    endTypedJob();
    mIsWifiDevice = false;
    if (!mInteractiveOperationFlag) {
        mInteractiveOperationFlag = true;
        return;
    }
    Session *session = this->session();
    // Chooses between the two closing texts. Without a session it is false, but then no summary is
    // shown either.
    const bool ejected = session && session->state().flags.mIsDiskEjectedWhileBackupIsInprogress;
    const QString closing =
        ejected ? text("\nBackup operation cancelled.\nReason: selected disk for local backup was ejected.\n")
                : text("\nUnable to continue the operation. \nReason: Backup operation cancelled by the user.");
    if (session && data.value(QStringLiteral("Profile")).toString() == session->state().loggedInProfileName
        && !data.value(QStringLiteral("isRemoteStart")).toBool())
        displayLocalBackupSummary(data, closing);
    refreshAfterJob(false);
    hideLocalProgress();
    backupSummaryTextViewSettings();
}

void LocalBackupViewController::operationDidFailWithOverQuota()
{
    // Back to idle as a failure is, without a summary.
    failureReset();
    // Treats the flag as the other endings do: false covers this one job and is set back to true
    // for the next, and the progress is hidden only for an interactive job.
    if (!mInteractiveOperationFlag)
        mInteractiveOperationFlag = true;
    else
        hideLocalProgress();
}

// A set mIsBackupSetChange drops one summary and is used up by it, so the next one is shown. The
// closing is empty after a success and holds the reason after a failure or a cancel.
void LocalBackupViewController::displayLocalBackupSummary(const QVariantMap &data, const QString &closing)
{
    if (mIsBackupSetChange) {
        mIsBackupSetChange = false;
        return;
    }
    presentSummary(BackupSummary::localLegacySummary(data, closing, HCUtility::getSessionLogTime(), mTotalFileCount));
}
