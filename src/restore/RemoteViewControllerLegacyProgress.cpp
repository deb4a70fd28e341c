// The older typed "Progress" messages of a restore: the states, the jobs a
// finished restore leaves the running list, the failure classes, the modal-
// free summary and the one elapsed-time timer.

#include "restore/RemoteViewController.h"

#include "restore/LegacyRestoreProgress.h"
#include "restore/RemoteViewControllerControls.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/log/HCLogger.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "session/DaemonClient.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "ui/ProgressViewController.h"

#include <QTimer>

#include <type_traits>

namespace {

// This is also the step that updateBackupRestoreScreenTime counts when it is called before the
// timer exists.
constexpr int kElapsedTickMs = 1000;

} // namespace

// Item 0 is the map of values and item 1 the state word. QVariantList::value gives an invalid
// value for a missing item, so a short message yields an empty map or an empty word instead of an
// index error.
void RemoteViewController::didreceiveProgressMessage(const QVariantList &message)
{
    const QVariantMap progress = message.value(0).toMap();
    const LegacyRestoreProgress::State state = LegacyRestoreProgress::stateOf(message.value(1).toString());
    using State = LegacyRestoreProgress::State;
    // The jobs are removed before the state is handled, because the choice depends on
    // isInteractive and operationDidFinishSuccessfully sets that flag back to true. Done
    // afterwards, a scheduled restore would have the interactive jobs removed.
    if (LegacyRestoreProgress::removesJobs(state)) {
        if (Session *session = this->session())
            for (const QString &job :
                 LegacyRestoreProgress::jobsToRemove(mProgressState.isInteractive, mIsLocalDiskRestoreFlag))
                session->daemon().removeJob(job);
    }
    switch (state) {
    case State::Start:
        operationDidStart(progress);
        break;
    case State::SizeCalculated:
        operationDidFinishFileListGeneration(progress);
        break;
    case State::InProgress:
        operationDidReceiveData(progress);
        break;
    case State::Success:
        operationDidFinishSuccessfully(progress);
        break;
    case State::FailWithError:
        operationDidFailWithError(progress.value(QStringLiteral("ErrorString")).toString(), progress);
        break;
    case State::Cancel:
        operationDidCancel(progress);
        break;
    case State::FailWithOverQuota:
        operationDidFailWithOverQuota(progress.value(QStringLiteral("ErrorString")).toString());
        break;
    case State::Elapsedtime:
        // One timer, counted again from 0: a second "Elapsedtime" must not
        // make the clock run twice as fast.
        mTimeElapsedSeconds = 0;
        // The connection is made together with the timer, once. Connecting on each message would
        // call the slot several times per tick.
        if (!mElapsedTimer) {
            mElapsedTimer = new QTimer(this);
            mElapsedTimer->setInterval(kElapsedTickMs);
            connect(mElapsedTimer, &QTimer::timeout, this, &RemoteViewController::updateBackupRestoreScreenTime);
        }
        mElapsedTimer->start();
        break;
    case State::Retry:
        operationStartedRetrying(progress);
        break;
    case State::BandwidthChanged:
    case State::Other:
        break;
    }
}

bool RemoteViewController::isElapsedTimerRunning() const
{
    return mElapsedTimer && mElapsedTimer->isActive();
}

// The clock stops itself: an ending only has to clear isRestoreRunning, and the next tick finds
// the flag down, stops the timer and leaves the shown time alone.
void RemoteViewController::updateBackupRestoreScreenTime()
{
    if (!mProgressState.isRestoreRunning) {
        if (mElapsedTimer)
            mElapsedTimer->stop();
        return;
    }
    // The interval is turned into seconds, so 1000 ms adds 1.0 and an interval of 250 ms would add
    // 0.25. The text uses whole seconds: a count of 2.75 is shown as 2.
    mTimeElapsedSeconds += (mElapsedTimer ? mElapsedTimer->interval() : kElapsedTickMs) / 1000.0;
    operationElapsedTimeString(LegacyRestoreProgress::elapsedText(qint64(mTimeElapsedSeconds)));
}

void RemoteViewController::operationElapsedTimeString(const QString &text)
{
    if (mProgressViewController)
        mProgressViewController->setElapsedTime(text);
}

// A restore met through another client: the display is set up first.
void RemoteViewController::legacySetUpForOtherClient(bool running)
{
    // mOtherClient works as a one-time mark. It is cleared at the end, so only the first message
    // of such a restore sets up the display and later calls return here.
    if (!mProgressState.mOtherClient)
        return;
    // Progress and retry messages pass true. Success and cancel pass false, so that an ending
    // which is the first message seen does not mark a restore as running.
    if (running) {
        mProgressState.isRestoreRunning = true;
        if (mIsLocalDiskRestoreFlag)
            showRestoreView();
    }
    ProgressViewController *panel = mProgressViewController;
    if (panel)
        panel->setHiddenPauseButton(false);
    emit setRestoreMiniProgressHiddenRequested(false);
    emit setRestoreMiniPercentageRequested(QStringLiteral("0 %"));
    if (panel) {
        panel->onOperationStart();
        panel->setMessage(QString());
    }
    // legacyEnded gives the button back, so an ending that calls this set-up has to call
    // legacyEnded after it.
    mRestoreButton()->setEnabled(false);
    mProgressState.shouldDisplayRestorePercentage = true;
    mProgressState.mOtherClient = false;
}

void RemoteViewController::operationDidStart(const QVariantMap &)
{
    // Does nothing for a restore that this client already displays. Otherwise it clears the mark,
    // so the first data message does not set up the display a second time.
    if (!mProgressState.mOtherClient)
        return;
    mProgressState.mOtherClient = false;
    // No percentage is shown until the file list is complete or a data message carries
    // "FileVersionRestore"; the indeterminate indicator runs meanwhile.
    mProgressState.shouldDisplayRestorePercentage = false;
    mProgressState.isRestoreRunning = true;
    emit setRestoreMiniProgressHiddenRequested(false);
    emit setRestoreMiniPercentageRequested(QStringLiteral("0 %"));
    if (ProgressViewController *panel = mProgressViewController) {
        panel->startIndeterminateProgressIndicator();
        panel->onOperationStart();
        panel->setHiddenStopButton(false);
    }
    mRestoreButton()->setEnabled(false);
    // The session-wide flag is raised here and lowered in legacyEnded, which each of the endings
    // calls.
    if (Session *session = this->session())
        session->state().flags.mBackupOrRestoreOperationIsActive = true;
    if (!mProgressState.isInteractive)
        emit displayNextScheduleRequested();
}

void RemoteViewController::operationDidFinishFileListGeneration(const QVariantMap &)
{
    // With the list complete there is a total to measure against, so the percentages of later data
    // messages are shown from here on.
    mProgressState.shouldDisplayRestorePercentage = true;
    if (mProgressViewController)
        mProgressViewController->stopIndeterminateProgressIndicator();
}

void RemoteViewController::operationDidReceiveData(const QVariantMap &progress)
{
    ProgressViewController *panel = mProgressViewController;
    if (mProgressState.mOtherClient) {
        // The set-up turns the percentage on, so the value taken from "showPercentage" must be
        // stored after it. Only the presence of that key counts, not its value.
        legacySetUpForOtherClient(true);
        const bool shown = progress.contains(QStringLiteral("showPercentage"));
        mProgressState.shouldDisplayRestorePercentage = shown;
        if (panel && !shown)
            panel->startIndeterminateProgressIndicator();
    }
    mProgressState.isRestoreRunning = true;
    // The presence of "FileVersionRestore" switches the percentage on even if no message about the
    // finished file list came first.
    if (!mProgressState.shouldDisplayRestorePercentage && progress.contains(QStringLiteral("FileVersionRestore"))) {
        mProgressState.shouldDisplayRestorePercentage = true;
        if (panel)
            panel->stopIndeterminateProgressIndicator();
    }
    if (panel) {
        panel->setHiddenStopButton(false);
        panel->setHiddenPauseButton(true);
        panel->setElapsedTime(progress.value(QStringLiteral("elapsedtime")).toString());
    }
    if (mProgressState.shouldDisplayRestorePercentage) {
        const QString percentage = progress.value(QStringLiteral("percentage")).toString();
        if (panel) {
            panel->setPercentage(percentage);
            // Estimated time and speed change only when the message carries them, so a message
            // without them leaves the earlier text. The percentage is set from every message while
            // it is displayed.
            if (progress.contains(QStringLiteral("estimatedTime")))
                panel->setEstimatedTime(progress.value(QStringLiteral("estimatedTime")).toString());
            if (progress.contains(QStringLiteral("transferSpeed")))
                panel->setSpeedtext(progress.value(QStringLiteral("transferSpeed")).toString());
        }
        emit setRestoreMiniPercentageRequested(QStringLiteral("%1 %").arg(percentage));
    }
    if (progress.contains(QStringLiteral("filename"))) {
        const QString word = progress.value(QStringLiteral("tansferMode")).toString();
        // A transfer word that contains "sync", in upper or lower case, is left out of the line;
        // other words are translated.
        const QString mode =
            word.contains(QLatin1String("sync"), Qt::CaseInsensitive) ? QString() : HCLocalizedString(word);
        // The three texts are filled in by one arg call, so a file name that itself contains "%3"
        // is not taken for a placeholder. "a.txt" of "2 KB" without a mode gives " a.txt  (2 KB)".
        if (panel)
            panel->setFilePath(QStringLiteral("%1 %2  (%3)")
                                   .arg(mode, progress.value(QStringLiteral("filename")).toString(),
                                        progress.value(QStringLiteral("filesize")).toString()));
        // Kept for later: the summary of the finished restore is made with this count, and the
        // ending message need not carry it.
        mTotalFileCountValue = progress.value(QStringLiteral("totalFileCount")).toLongLong();
    }
    // Until the file list is ready the size is not known: the bar is busy,
    // unless the spinner already says so.
    if (panel && !mProgressState.shouldDisplayRestorePercentage && !panel->isPreparingFileList())
        panel->showSizeUnknown();
    if (panel)
        panel->setProgressStatus(HCLocalizedString(QStringLiteral("Restore progress")));
}

// What every ending shares: idle again, the panels hidden, Restore Now back.
void RemoteViewController::legacyEnded()
{
    mProgressState.isRestoreRunning = false;
    mIsFolderVersionRestore = false;
    if (Session *session = this->session())
        session->state().flags.mBackupOrRestoreOperationIsActive = false;
    toggleProgressView(nullptr, true);
    emit setRestoreMiniProgressHiddenRequested(true);
    // For a disconnected account the button stays off after the restore has ended.
    mRestoreButton()->setEnabled(!isAccountDisconnected());
}

void RemoteViewController::operationDidFinishSuccessfully(const QVariantMap &progress)
{
    mIsSnapShotRestoreRunning = false;
    // If this is the first message seen of another client's restore, the set-up shows the panel
    // and clears the mark. legacyEnded then hides it again, so the order of the two calls matters.
    legacySetUpForOtherClient(false);
    if (mProgressViewController)
        mProgressViewController->setProgressStatus(HCLocalizedString(QStringLiteral("Restore completed successfully")));
    legacyEnded();
    searchXattributesIn(mRestoreFilesListValue);
    // A restore that was not interactive ends here, with the flag put back to true for the next
    // one. It shows no guide and no summary, and the origin is not told; the attribute search
    // above has still run.
    if (!mProgressState.isInteractive) {
        mProgressState.isInteractive = true;
        return;
    }
    // A missing count reads as 0, so the guide is asked for only when the message reports at least
    // one restored file.
    if (progress.value(QStringLiteral("succesFileCount")).toLongLong() != 0)
        emit setDisplayRefreshGuideRequested(true);
    tellRestoreOrigin([&](auto *origin) { origin->operationDidFinishSuccessfully(progress); });
    // The origin was told in any case; the summary appears only if the message counts as a local
    // start by the current console user.
    if (LegacyRestoreProgress::isOwnLocalStart(progress, HCUtility::currentConsoleUserName()))
        displayRestoreSummary(progress, QString());
}

void RemoteViewController::displayRestoreSummary(const QVariantMap &progress, const QString &operation)
{
    mIsSnapShotRestoreRunning = false;
    const QString text = LegacyRestoreProgress::summaryText(progress, mTotalFileCountValue, now(), operation);
    // The panel is also the context object of the timer below, so the deferred call is dropped if
    // the panel is destroyed first.
    BackupSummaryPanel *panel = mRestoreSummaryPanel();
    panel->setSummaryText(text);
    // Shown once the daemon message's handler has returned.
    QTimer::singleShot(0, panel, [panel] { panel->present(); });
}

void RemoteViewController::operationDidFailWithError(const QString &error, const QVariantMap &progress)
{
    // Remembered before the flag is cleared, because the last step needs to know whether to leave
    // the snapshot view.
    const bool snapshotRestoreRan = mIsSnapShotRestoreRunning;
    mIsSnapShotRestoreRunning = false;
    legacyEnded();
    // Replaces the count kept from the data messages with the one in the failure message; a
    // missing entry gives 0.
    mTotalFileCountValue = progress.value(QStringLiteral("filesConsideredForBackup")).toLongLong();
    const LegacyRestoreProgress::Failure failure = LegacyRestoreProgress::classify(error);
    // The origin gets the error text as it came, whatever its class. The alerts and the device
    // check below are only for a restore started here by the console user.
    tellRestoreOrigin([&](auto *origin) { origin->operationDidFailWithError(error, progress); });
    if (!LegacyRestoreProgress::isOwnLocalStart(progress, HCUtility::currentConsoleUserName()))
        return;
    switch (failure.kind) {
    // An ordinary failure is logged and returns at once. Only the encryption and device classes
    // reach the last step, which goes back to the restore view after a snapshot restore.
    case LegacyRestoreProgress::ErrorKind::Ordinary:
        HCLogger::logAppInterfaceTrace(QStringLiteral("Restore operationDidFailWithError==%1").arg(failure.message));
        return;
    case LegacyRestoreProgress::ErrorKind::Encryption:
        emit ShowAlertForEncryptionVerificationRequested();
        break;
    case LegacyRestoreProgress::ErrorKind::Device:
        checkForDevicesAndSHowAdoptWindowIsLoginTime(false);
        break;
    }
    if (snapshotRestoreRan)
        backButtonAction(QStringLiteral("backToRestore"));
}

void RemoteViewController::operationDidCancel(const QVariantMap &progress)
{
    mIsSnapShotRestoreRunning = false;
    legacySetUpForOtherClient(false);
    legacyEnded();
    // The generic lambda is compiled once for each origin type. With if constexpr the branch that
    // does not fit is discarded, so a type needs only the overload it is really called with.
    tellRestoreOrigin([&](auto *origin) {
        // The deduplicated trash hears which view ended it.
        if constexpr (std::is_same_v<std::remove_pointer_t<decltype(origin)>, TrashDeduplicationViewController>)
            origin->operationDidCancel(QVariant::fromValue<QObject *>(this));
        else
            origin->operationDidCancel(progress);
    });
}

void RemoteViewController::operationDidFailWithOverQuota(const QString &error)
{
    mIsSnapShotRestoreRunning = false;
    legacyEnded();
    // Overrides the test in legacyEnded: after an over-quota ending the button is on even if the
    // account is disconnected.
    mRestoreButton()->setEnabled(true);
    // The search view has a call of its own for this ending, without the error text. The other
    // origins hear of an ordinary failure with an empty progress map.
    tellRestoreOrigin([&](auto *origin) {
        if constexpr (std::is_same_v<std::remove_pointer_t<decltype(origin)>, SearchViewController>)
            origin->operationDidFailWithOverQuota();
        else
            origin->operationDidFailWithError(error, QVariantMap());
    });
}

void RemoteViewController::operationStartedRetrying(const QVariantMap &)
{
    // Passing true marks the restore as running, so a retry can be the first message seen of
    // another client's restore and still bring up the display.
    legacySetUpForOtherClient(true);
    if (mProgressViewController)
        mProgressViewController->setFilePath(HCLocalizedString(QStringLiteral("Retrying...")));
}
