// A restore while the daemon runs it: the split view's panels, the
// "operationProgress" steps, pause, resume and stop, the end of a restore
// handed to the view that started it, and the summary window.

#include "restore/RemoteViewController.h"

#include "restore/RemoteViewControllerControls.h"
#include "restore/RestoreProgressState.h"
#include "restore/SearchViewController.h"
#include "restore/TrashDeduplicationViewController.h"
#include "restore/TrashViewController.h"

#include "daemonlink/CoreOperation.h"
#include "daemonlink/DaemonMessage.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/log/HCLogger.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "session/AccountFiles.h"
#include "session/DaemonClient.h"
#include "session/MonitorLogsRequest.h"
#include "session/OnlineLogController.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "session/SessionValues.h"
#include "ui/BackupSummaryPanel.h"
#include "ui/OVSplitView.h"
#include "ui/ProgressViewController.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

#include <type_traits>

namespace {

// Incoming messages nest their payload under this key, and sendScheduleStopForUser sends an empty
// map under the same key, so both directions share one spelling.
const QString kOperationData = QStringLiteral("operationData");

void trace(const QString &text)
{
    HCLogger::logAppInterfaceTrace(text);
}

// Compact JSON keeps a whole message on one trace line; the result is used for logging and is
// never parsed again here.
QString serialised(const QVariantMap &message)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(message).toJson(QJsonDocument::Compact));
}

// Width in pixels given to the first pane of the split view; the next pane takes what is left, so
// a splitter 1000 wide is divided into 340 and 660.
constexpr int kRestoreSetDivider = 340;

} // namespace

// --- Layout

void RemoteViewController::setRestoreControlsShown(bool shown)
{
    // The order matters: showDestinationLine reads the hidden state of the destination button, so
    // both buttons must be set before it runs.
    mRestoreButton()->setVisible(shown);
    mrRestoreDestinationButton()->setVisible(shown);
    showDestinationLine();
    updateBusyIndicator();
}

void RemoteViewController::showDestinationLine()
{
    ensureControls();
    // isHidden reports only an explicit hide, whereas isVisible would also be false while the
    // window itself is not on screen yet. The title and label therefore follow the button even
    // before the first show, and stay out when there is no destination to name.
    const bool shown = !mControls->mrRestoreDestinationButton->isHidden() && !restoreDestination().isEmpty();
    mControls->mRestoreDestinationTitle->setVisible(shown);
    mControls->mRestoreDestinationLabel->setVisible(shown);
}

// A local-disk restore needs a set that has entries as well as a file, because a file with nothing
// for the chosen volume would bring up an empty panel. For the other modes an existing file is
// enough, even if its set is empty. Without a session there are no account files to look in, so
// the answer is false.
bool RemoteViewController::restoreSetFileExists() const
{
    Session *session = this->session();
    if (!session)
        return false;
    const RestoreSetFiles::Pair pair = RestoreSetFiles::pairFor(restoreMode(), AccountFiles::of(session));
    bool exists = false;
    const QVariantMap set = RestoreSetFiles::readSet(AccountFiles::of(session), pair.setFile, mIsLocalDiskRestoreFlag,
                                                     getLocalRestoreSourceVolume(), &exists);
    return exists && (!mIsLocalDiskRestoreFlag || !set.isEmpty());
}

void RemoteViewController::showRestoresetView()
{
    // A deduplicated account's panel stays out, as set-up leaves it; on the
    // others it returns once nothing else holds its place.
    if (HCUtility::isDedupServer() || mShouldRestoreSetViewHidden || !restoreSetFileExists())
        return;
    mRestoresetViewShown = true;
    ensureControls();
    // The indexOf test makes repeated calls harmless to the layout: adding a widget the splitter
    // already holds would move it to the end, and setSizes would undo a divider position the user
    // has dragged.
    if (mRestoresetViewController && mControls->mSplitView->indexOf(mRestoresetViewController->view()) < 0) {
        mControls->mSplitView->addWidget(mRestoresetViewController->view());
        mControls->mSplitView->setSizes({kRestoreSetDivider, mControls->mSplitView->width() - kRestoreSetDivider});
    }
}

void RemoteViewController::removeRestoresetView()
{
    mRestoresetViewShown = false;
    // showRestoresetView loads the view in order to add it, so a panel whose view is not loaded
    // cannot be in the splitter and there is nothing to take out.
    if (mControls && mRestoresetViewController && mRestoresetViewController->isViewLoaded()) {
        QWidget *panel = mRestoresetViewController->view();
        if (mControls->mSplitView->indexOf(panel) >= 0) {
            panel->hide();
            // A QSplitter gives up a widget when that widget gets another parent. The panel is not
            // deleted, so showRestoresetView can add the same widget again later.
            panel->setParent(nullptr);
        }
    }
}

void RemoteViewController::showAndHideRestoreSetView()
{
    // The file decides which way this goes, but showRestoresetView may still decline, for a
    // deduplicated account or while mShouldRestoreSetViewHidden is set. In that case the panel is
    // left as it is, not removed.
    if (restoreSetFileExists())
        showRestoresetView();
    else
        removeRestoresetView();
}

void RemoteViewController::showVersionView()
{
    removeRestoresetView();
    // The flag makes showRestoresetView return early, so a later showAndHideRestoreSetView cannot
    // put the restore-set panel back beside the version table.
    mShouldRestoreSetViewHidden = true;
    emit setRestoreMiniProgressHiddenRequested(!isRestoreRunning());
    ensureControls();
    if (mVersionViewController && mControls->mSplitView->indexOf(mVersionViewController->view()) < 0) {
        mControls->mSplitView->addWidget(mVersionViewController->view());
        mVersionViewController->view()->show();
    }
    mVersionViewShown = true;
    setRestoreControlsShown(true);
}

void RemoteViewController::removeVersionView()
{
    if (Session *session = this->session(); session && session->state().isLoginCompleted())
        showAndHideRestoreSetView();
    if (mControls && mVersionViewController && mVersionViewController->isViewLoaded()) {
        // The table leaves the splitter the same way the restore-set panel does: hidden, then
        // detached from its parent, and kept for the next showVersionView.
        QWidget *table = mVersionViewController->view();
        if (mControls->mSplitView->indexOf(table) >= 0) {
            table->hide();
            table->setParent(nullptr);
        }
    }
    mVersionViewShown = false;
    setRestoreControlsShown(true);
}

void RemoteViewController::showProgressView()
{
    emit stepTaken(QStringLiteral("remote.showProgressView"));
    // While this is set the restore-set panel stays out. toggleProgressView with hidden true, or
    // removeProgressView, clears it again.
    mShouldRestoreSetViewHidden = true;
    ensureControls();
    if (mProgressViewController) {
        // The delegate is set before the panel is shown, so its pause, resume, stop and toggle
        // calls reach this object from the first click.
        mProgressViewController->setDelegate(this);
        QWidget *panel = mProgressViewController->view();
        if (mControls->mainContainerBox->layout()->indexOf(panel) < 0)
            mControls->mainContainerBox->layout()->addWidget(panel);
        panel->show();
    }
    mProgressViewShown = true;
    setRestoreControlsShown(false);
    // The full panel and the mini progress show the same restore, so the small one is put away
    // while the large one is up.
    emit setRestoreMiniProgressHiddenRequested(true);
}

// Takes only the panel out. The restore controls, the mini progress and
// mShouldRestoreSetViewHidden are left to the callers, which want different things from them.
void RemoteViewController::takeProgressViewOut()
{
    if (mControls && mProgressViewController && mProgressViewController->isViewLoaded()) {
        QWidget *panel = mProgressViewController->view();
        mControls->mainContainerBox->layout()->removeWidget(panel);
        // Removing a widget from a layout does not change its parent, so without the hide it would
        // stay painted at its last position in the container.
        panel->hide();
    }
    mProgressViewShown = false;
}

void RemoteViewController::toggleProgressView(ProgressViewController *, bool hidden)
{
    if (hidden) {
        // The flag has to be cleared first, since showRestoresetView returns at once while it is
        // set and the restore-set panel would not come back. With hidden false nothing is shown
        // here; only the flag is set, and showProgressView does the showing.
        mShouldRestoreSetViewHidden = false;
        showAndHideRestoreSetView();
        takeProgressViewOut();
        emit setRestoreMiniProgressHiddenRequested(false);
        setRestoreControlsShown(true);
        // With a single pane there is nothing to divide. Otherwise the 340-pixel split is applied
        // again, because showRestoresetView sets it only when it actually adds the panel.
        if (mControls && mControls->mSplitView->count() > 1 && restoreSetFileExists())
            mControls->mSplitView->setSizes({kRestoreSetDivider, mControls->mSplitView->width() - kRestoreSetDivider});
    } else {
        mShouldRestoreSetViewHidden = true;
    }
    // The deduplicated trash follows along only while the flag marks the restore as its own, so
    // whoever ends a restore must call this before clearing the flag.
    if (mIsTrashTreeViewRestoreRunning && mDedupTrashView)
        mDedupTrashView->toggleProgressView(hidden);
}

void RemoteViewController::toggleProgressView(bool hidden)
{
    toggleProgressView(nullptr, hidden);
}

void RemoteViewController::removeProgressView()
{
    // Differs from toggleProgressView with hidden true: neither the restore-set panel nor the mini
    // progress is brought back. The flag is merely cleared so that a later
    // showAndHideRestoreSetView may do it.
    takeProgressViewOut();
    setRestoreControlsShown(true);
    mShouldRestoreSetViewHidden = false;
    if (mIsTrashTreeViewRestoreRunning && mDedupTrashView)
        mDedupTrashView->removeProgressView();
}

// --- Progress

void RemoteViewController::resetProgressUI()
{
    emit setRestoreMiniPercentageRequested(QStringLiteral("0 %"));
    if (mProgressViewController)
        mProgressViewController->onOperationStart();
}

// Shared entry to the running display, reached from a started step, from a finished enumeration
// and from progress data that asks for it. It can therefore run more than once in one restore and
// sets everything from scratch each time.
void RemoteViewController::showRunningRestore()
{
    emit setRestoreMiniProgressHiddenRequested(true);
    emit showRestoreProgressRequested();
    emit setRestoreMiniPercentageRequested(QStringLiteral("0 %"));
    if (mProgressViewController) {
        mProgressViewController->startIndeterminateProgressIndicator();
        mProgressViewController->onOperationStart();
        mProgressViewController->setHiddenStopButton(false);
    }
    // Disabled until the restore ends: resetViewPostBackup enables it again for an ordinary
    // restore, endVersionRestoreDisplay for a version restore.
    mRestoreButton()->setEnabled(false);
    // A drive restore is a local-disk operation until it ends.
    if (Session *session = this->session(); session && mIsLocalDiskRestoreFlag)
        session->state().flags.mBackupOrRestoreOperationIsActive = true;
    if (!mProgressState.isInteractive)
        emit displayNextScheduleRequested();
}

void RemoteViewController::resetViewPreBackup()
{
    // The state is prepared first because showRunningRestore reads isInteractive from it.
    mProgressState.preBackup();
    showRunningRestore();
}

void RemoteViewController::didReceiveOperationProgress(const QVariantMap &message)
{
    switch (RestoreProgressState::stepOf(message)) {
    case RestoreProgressState::Step::Started:
        resetViewPreBackup();
        break;
    case RestoreProgressState::Step::ProgressData:
        operationReceivedProgressDataWithData(message.value(kOperationData).toMap());
        break;
    case RestoreProgressState::Step::EnumerationCompleted:
        // The state decides whether the end of the enumeration still has to open the running
        // display; if it says no, the display is left alone so that it does not fall back to 0 %.
        if (mProgressState.enumerationCompleted())
            showRunningRestore();
        break;
    case RestoreProgressState::Step::Retrying:
        if (mProgressViewController)
            mProgressViewController->setFilePath(HCLocalizedString(QStringLiteral("Retrying...")));
        break;
    case RestoreProgressState::Step::Completed:
        didReceiveCompleteOperationProgress(message);
        break;
    case RestoreProgressState::Step::Ignored:
        // An unrecognised step is only traced, with the whole message, and changes neither the
        // state nor the display.
        trace(QStringLiteral("ProgressIssue Couldn't recognize progressType %1 %2")
                  .arg(message.value(QStringLiteral("progressType")).toString(), serialised(message)));
        break;
    }
}

void RemoteViewController::operationReceivedProgressDataWithData(const QVariantMap &data)
{
    // The state turns the raw map into ready texts, most of them optional. Ordinary and version
    // restores both pass through here, so a change to this method affects both.
    const RestoreProgressState::Display display = mProgressState.progressData(data);
    ProgressViewController *panel = mProgressViewController;
    // Set when this data has to open the running display itself; that must happen before the
    // values below are written, because showRunningRestore resets the percentage.
    if (display.startFirst) {
        showRunningRestore();
        if (panel) {
            if (display.indeterminate.value_or(false))
                panel->startIndeterminateProgressIndicator();
            else
                panel->stopIndeterminateProgressIndicator();
            panel->setHiddenStopButton(false);
            panel->setHiddenPauseButton(false);
        }
    }
    if (panel) {
        panel->stopIndeterminateProgressIndicator();
        panel->setHiddenStopButton(false);
        panel->setHiddenPauseButton(true);
        panel->setElapsedTime(display.elapsed);
        // A missing percentage is shown as an unknown size. The other optional values work
        // differently: when one is missing the panel keeps the text it already has.
        if (display.percentage)
            panel->setPercentage(*display.percentage);
        else
            panel->showSizeUnknown();
        if (display.estimated)
            panel->setEstimatedTime(*display.estimated);
        if (display.speed)
            panel->setSpeedtext(*display.speed);
        if (display.fileLine)
            panel->setFilePath(*display.fileLine);
        panel->setProgressStatus(HCLocalizedString(QStringLiteral("Restore progress")));
    }
    // Outside the panel test on purpose of effect: the mini percentage and the file total are
    // updated even when there is no progress panel.
    if (display.miniPercentage)
        emit setRestoreMiniPercentageRequested(*display.miniPercentage);
    if (display.totalFileCount)
        mTotalFileCountValue = *display.totalFileCount;
}

void RemoteViewController::resetViewPostBackup(const QString &status)
{
    mProgressState.postBackup();
    mIsFolderVersionRestore = false;
    Session *session = this->session();
    if (session)
        session->state().flags.mBackupOrRestoreOperationIsActive = false;
    if (mProgressViewController)
        mProgressViewController->setProgressStatus(status);
    toggleProgressView(nullptr, true);
    // Must come after toggleProgressView, which asks for the mini progress to be shown; in the
    // other order it would stay up after the restore has ended.
    emit setRestoreMiniProgressHiddenRequested(true);
    emit setRestoreMiniPercentageRequested(QStringLiteral("0 %"));
    if (mProgressViewController)
        mProgressViewController->setPercentage(QStringLiteral("0"));
    // A disconnected account keeps its restore button disabled after the restore is over.
    mRestoreButton()->setEnabled(!isAccountDisconnected());
}

bool RemoteViewController::isAccountDisconnected() const
{
    // Only a file holding exactly the single byte 1 means disconnected. A missing or unreadable
    // file counts as connected, and so does "1" followed by a newline, because the content is
    // compared without trimming.
    QFile file(SessionValues::keyPath(QStringLiteral("DisconnectFilePath"), User::sharedUser()->UserName()));
    return file.open(QIODevice::ReadOnly) && file.readAll() == "1";
}

void RemoteViewController::didReceiveCompleteOperationProgress(const QVariantMap &message)
{
    trace(QStringLiteral("received restore completion with data %1").arg(serialised(message)));
    if (mProgressViewController)
        mProgressViewController->stopIndeterminateProgressIndicator();
    const RestoreProgressState::Completion completion = RestoreProgressState::completionOf(message);
    const QVariantMap data = message.value(kOperationData).toMap();
    // With an unknown code the running display and the origin flags are left as they are, yet the
    // job is still removed at the end of the method.
    if (completion == RestoreProgressState::Completion::Unknown) {
        trace(QStringLiteral("ProgressIssue Couldn't recognize completionCode %1 %2")
                  .arg(data.value(QStringLiteral("completionStatus")).toString(), serialised(message)));
    } else {
        // The display is put back before the outcome is handed on, since the handlers may open a
        // summary or a message. The origin flags are cleared only after them, because the failure
        // handler chooses its receiver by those flags.
        resetViewPostBackup(RestoreProgressState::completionText(completion));
        mIsSnapShotRestoreRunning = false;
        if (completion == RestoreProgressState::Completion::Success)
            operationCompletedSuccessFullyWithObject(message);
        else if (completion == RestoreProgressState::Completion::Failure)
            operationCompletedWithFailureWithObject(message);
        else
            operationCompletedWithCancelllationWithObject(message);
        // The restore has been handed to the view that started it.
        mIsSearchRestore = false;
        mIsTrashSearchRestore = false;
    }
    removeJobOfKind(DaemonMessage::integerField(message, QStringLiteral("operationDetailedType")));
}

void RemoteViewController::removeJobOfKind(std::optional<int> kind)
{
    // A missing kind and a kind without a name both end up as an empty string, so one test covers
    // the two cases.
    const QString name = kind ? CoreOperation::operationKindName(*kind) : QString();
    if (name.isEmpty()) {
        // No job of that name was ever listed.
        trace(QStringLiteral("ProgressIssue completion names no operation kind"));
        return;
    }
    if (Session *session = this->session())
        session->daemon().removeJob(name);
}

void RemoteViewController::operationCompletedSuccessFullyWithObject(const QVariantMap &message)
{
    // The lambda is generic because the originating views are of different classes; each class it
    // is used with must offer operationDidFinishSuccessfully taking the message.
    tellRestoreOrigin([&](auto *origin) { origin->operationDidFinishSuccessfully(message); });
    if (RestoreProgressState::shouldDisplaySummary(message, HCUtility::currentConsoleUserName()))
        displaySummaryWithStatistics(message.value(kOperationData).toMap().value(QStringLiteral("statsData")).toMap());
}

void RemoteViewController::operationCompletedWithFailureWithObject(const QVariantMap &message)
{
    const QVariantMap data = message.value(kOperationData).toMap();
    // The error text is looked up in two places: directly in the operation data first, then inside
    // its statsData. If both are empty the text stays empty, and only the message of this view's
    // own restore substitutes a general sentence.
    QString errorText = data.value(QStringLiteral("errorString")).toString();
    if (errorText.isEmpty())
        errorText = data.value(QStringLiteral("statsData")).toMap().value(QStringLiteral("errorString")).toString();
    // The flags are tested in a fixed order and the first one set wins, even if its view is gone,
    // in which case no one is told. Only when none is set does this view show the message, and
    // then only if the restore ran under the current console user's name.
    if (mIsSearchRestore) {
        if (mSearchView)
            mSearchView->operationDidFailWithError(errorText, message);
    } else if (mIsTrashSearchRestore) {
        if (mTrashView)
            mTrashView->operationDidFailWithError(errorText, message);
    } else if (mIsTrashTreeViewRestoreRunning) {
        if (mDedupTrashView)
            mDedupTrashView->operationDidFailWithError(errorText, message);
    } else if (message.value(QStringLiteral("profileName")).toString() == HCUtility::currentConsoleUserName()) {
        // This view's own restore: say why it failed.
        DisplayMessage(errorText.isEmpty() ? HCLocalizedString(QStringLiteral("Restore failed.")) : errorText);
    }
    // This runs whichever view was told above, so a restore started from search or trash can also
    // lead to the device check or the encryption alert.
    switch (RestoreProgressState::failureActionFor(errorText)) {
    case RestoreProgressState::FailureAction::DeviceCheck:
        checkForDevicesAndSHowAdoptWindowIsLoginTime(false);
        break;
    case RestoreProgressState::FailureAction::EncryptionAlert:
        emit ShowAlertForEncryptionVerificationRequested();
        break;
    case RestoreProgressState::FailureAction::None:
        break;
    }
}

void RemoteViewController::operationCompletedWithCancelllationWithObject(const QVariantMap &message)
{
    // The receivers take different arguments in operationDidCancel. The choice must be made with
    // if constexpr, as an ordinary if would have to compile both calls for every class.
    tellRestoreOrigin([&](auto *origin) {
        // The deduplicated trash hears which view ended it.
        if constexpr (std::is_same_v<std::remove_pointer_t<decltype(origin)>, TrashDeduplicationViewController>)
            origin->operationDidCancel(QVariant::fromValue<QObject *>(this));
        else
            origin->operationDidCancel(message);
    });
}

// --- Summary

BackupSummaryPanel *RemoteViewController::mRestoreSummaryPanel()
{
    // Built on first use and kept, so the three connections are made once; connecting on every
    // call would run each handler several times per click.
    if (!mSummaryPanel) {
        mSummaryPanel = new BackupSummaryPanel;
        mSummaryPanel->setTitleText(HCLocalizedString(QStringLiteral("Restore Summary")));
        mSummaryPanel->setLocateButtonShown(true);
        connect(mSummaryPanel, &BackupSummaryPanel::closeClicked, this, &RemoteViewController::CloseClicked);
        connect(mSummaryPanel, &BackupSummaryPanel::viewLogClicked, this, &RemoteViewController::ViewLogClicked);
        connect(mSummaryPanel, &BackupSummaryPanel::locateClicked, this, &RemoteViewController::LocateClicked);
    }
    return mSummaryPanel;
}

void RemoteViewController::displaySummaryWithStatistics(const QVariantMap &statistics)
{
    BackupSummaryPanel *panel = mRestoreSummaryPanel();
    panel->setSummaryText(RestoreProgressState::summaryText(statistics));
    panel->present();
}

void RemoteViewController::CloseClicked()
{
    // Dropping the flag sends the next LocateClicked to the ordinary destination instead of the
    // folder of an earlier drag.
    mIsDragDropRestore = false;
    if (mSummaryPanel)
        mSummaryPanel->close();
}

void RemoteViewController::ViewLogClicked()
{
    mIsDragDropRestore = false;
    // The callback captures nothing, so it does not depend on this object still existing when it
    // runs. CloseClicked below does not wait for it to report a result.
    MonitorLogsRequest::ask([] {
        const QString monitor = SessionValues::keyPath(QStringLiteral("MonitorExecPath"));
        if (!QProcess::startDetached(monitor, {}))
            trace(QStringLiteral("Monitor application could not be opened from %1").arg(monitor));
    });
    CloseClicked();
}

void RemoteViewController::LocateClicked()
{
    // The ordinary destination is only the default. After a drag-and-drop restore the drop folder
    // replaces it, once: flag and folder are cleared as they are used. With an empty folder no
    // page is opened and the summary just closes.
    QString folder = restoreDestination();
    if (mIsDragDropRestore) {
        folder = mDragDropRestoreLocation;
        mIsDragDropRestore = false;
        mDragDropRestoreLocation.clear();
    }
    if (Session *session = this->session(); session && !folder.isEmpty())
        session->openPage(QUrl::fromLocalFile(folder));
    if (mSummaryPanel)
        mSummaryPanel->close();
}

// --- Version restores

void RemoteViewController::willStartVersionRestore(const QVariant &)
{
    emit setRestoreMiniProgressHiddenRequested(false);
    resetProgressUI();
    resetViewPreBackup();
}

void RemoteViewController::didReceiveOperationProgressForVersion(const QVariantMap &message)
{
    // The fields sit at different levels: restoreLocation and operationDetailedType come from the
    // nested data, profileName from the message itself. didReceiveCompleteOperationProgress, by
    // contrast, reads operationDetailedType from the outer level.
    const QVariantMap data = message.value(kOperationData).toMap();
    switch (RestoreProgressState::stepOf(message)) {
    case RestoreProgressState::Step::Started:
        willStartVersionRestore(data.value(QStringLiteral("restoreLocation")));
        break;
    case RestoreProgressState::Step::ProgressData:
        operationReceivedProgressDataWithData(data);
        break;
    case RestoreProgressState::Step::EnumerationCompleted:
        if (mProgressState.enumerationCompleted())
            showRunningRestore();
        break;
    case RestoreProgressState::Step::Completed:
        finishVersionRestore(data.value(QStringLiteral("restoreLocation")).toString(),
                             message.value(QStringLiteral("profileName")).toString(), data);
        removeJobOfKind(DaemonMessage::integerField(data, QStringLiteral("operationDetailedType")));
        break;
    // Retrying and unrecognised steps are passed over silently for a version restore, without the
    // trace or the status text of the ordinary path.
    default:
        break;
    }
}

void RemoteViewController::endVersionRestoreDisplay(bool resetPercentages)
{
    // Called before mIsTrashTreeViewRestoreRunning is cleared below, since it uses that flag to
    // pass the change on to the deduplicated trash. It also asks for the mini progress to be
    // shown, which the later request to hide it has to override.
    toggleProgressView(nullptr, true);
    mRestoreButton()->setEnabled(true);
    mrRestoreDestinationButton()->setEnabled(true);
    emit setRestoreMiniProgressHiddenRequested(true);
    if (resetPercentages) {
        emit setRestoreMiniPercentageRequested(QStringLiteral("0 %"));
        if (mProgressViewController)
            mProgressViewController->setPercentage(QStringLiteral("0"));
    }
    mProgressState.isRestoreRunning = false;
    mIsTrashTreeViewRestoreRunning = false;
    if (mSearchView)
        mSearchView->removeProgressView();
}

void RemoteViewController::didFinishVersionRestore(const QVariant &destination, const QVariant &details)
{
    // The older message names the profile, or gives the operation itself.
    if (details.typeId() == QMetaType::QVariantMap) {
        // A map carries a completion status that finishVersionRestore will check. Anything else is
        // read as the profile name and passed without an operation, which counts as success.
        const QVariantMap operation = details.toMap();
        finishVersionRestore(destination.toString(), operation.value(QStringLiteral("profileName")).toString(), operation);
    } else {
        finishVersionRestore(destination.toString(), details.toString(), std::nullopt);
    }
}

void RemoteViewController::finishVersionRestore(const QString &destination, const QString &profile,
                                                const std::optional<QVariantMap> &operation)
{
    trace(QStringLiteral("received version restore completion"));
    Session *session = this->session();
    if (session)
        session->daemon().removeJob(QStringLiteral("IntRestore"));
    // The display is reset before the question below, so the user does not answer it over a
    // restore that still looks active.
    endVersionRestoreDisplay(true);
    // No operation at all counts as success. With one, completionStatus must be present and 0: a
    // missing status becomes -1 through value_or and is treated as not succeeded, so no offer to
    // view the items is made.
    const bool succeeded =
        !operation || DaemonMessage::integerField(*operation, QStringLiteral("completionStatus")).value_or(-1) == 0;
    if (succeeded && session && !profile.isEmpty() && profile == HCUtility::currentConsoleUserName()) {
        const qint64 answer = session->askUser(
            HCLocalizedString(QStringLiteral(
                "Restore operation has been completed successfully. Click the 'View' button to view the restored item(s).")),
            {HCLocalizedString(QStringLiteral("View")), HCLocalizedString(QStringLiteral("Cancel"))});
        // The first button is View, so the order of the labels passed to askUser and this
        // comparison must change together.
        if (answer == AlertAnswer::kFirstButton && !destination.isEmpty())
            session->openPage(QUrl::fromLocalFile(destination));
    }
    // Comes after the question, since askUser returns the user's answer: the local-disk operation
    // remains marked active until that has been given.
    if (mIsLocalDiskRestoreFlag && session)
        session->state().flags.mBackupOrRestoreOperationIsActive = false;
}

void RemoteViewController::didDownloadLatestVersionForFile()
{
    // Passing false leaves the percentages as they stand; only finishVersionRestore asks for them
    // to go back to zero.
    endVersionRestoreDisplay(false);
}

void RemoteViewController::versionRestoreDidCancel()
{
    endVersionRestoreDisplay(false);
    OnlineLogController::SharedOnlineLogController()->AppendOperationMessage(
        HCLocalizedString(QStringLiteral("Version restore cancelled by the user")));
}

// --- Pause, resume, stop

void RemoteViewController::sendPauseOrResume(const QString &state)
{
    Session *session = this->session();
    if (!session)
        return;
    // The job type is fixed, so pause and resume differ only in State. Nothing is changed in the
    // progress state or the panel here, and without a session the request is dropped.
    const QVariantMap data{{QStringLiteral("Profile"), HCUtility::currentConsoleUserName()},
                           {QStringLiteral("mpcName"), session->mpcName()},
                           {QStringLiteral("UserName"), User::sharedUser()->UserName()},
                           {QStringLiteral("JobType"), QStringLiteral("IntRestore")},
                           {QStringLiteral("State"), state},
                           {QStringLiteral("isLocalRestore"), mIsLocalDiskRestoreFlag},
                           {QStringLiteral("isWifiRestore"), false}};
    session->daemon().sendDataTag({{QStringLiteral("type"), QStringLiteral("BackupRestore")}, {QStringLiteral("data"), data}},
                                  0);
}

void RemoteViewController::pauseProcess(ProgressViewController *)
{
    sendPauseOrResume(QStringLiteral("Pause"));
}

void RemoteViewController::resumeProcess(ProgressViewController *)
{
    sendPauseOrResume(QStringLiteral("Resume"));
}

void RemoteViewController::stopProcess(ProgressViewController *)
{
    stopProcess();
}

void RemoteViewController::stopProcess()
{
    emit stepTaken(QStringLiteral("remote.stopProcess"));
    Session *session = this->session();
    const bool thinClient = session && session->state().isThinClient();
    // Without a running restore there is nothing to stop, except on a thin client, where the
    // request is sent regardless of the local state.
    if (!mProgressState.isRestoreRunning && !thinClient)
        return;
    trace(QStringLiteral("Stop restore process %1").arg(User::sharedUser()->UserName()));
    if (mProgressViewController)
        mProgressViewController->setProgressStatus(HCLocalizedString(QStringLiteral("Stopping restore operation...")));
    // Cleared when the stop is sent, not when it is confirmed, so a second click returns early
    // unless this is a thin client. The display is reset later, when the completion arrives.
    mProgressState.isRestoreRunning = false;
    sendOperationToDaemonWithDetails(std::nullopt, CoreOperation::StopAction);
}

void RemoteViewController::sendScheduleStopForUser(const QString &userName)
{
    emit stepTaken(QStringLiteral("remote.sendScheduleStopForUser:") + userName);
    trace(QStringLiteral("Sending Schedule Stop For OOperationType = EOnlineBackup For User %1").arg(userName));
    const QString loginDetails =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LoginDetailsFilePath);
    Session *session = this->session();
    // Without a session there is no daemon link to use, and without the login details file the
    // stop is not sent; all these cases leave the same trace.
    if (!session || loginDetails.isEmpty() || !QFileInfo::exists(loginDetails)) {
        trace(QStringLiteral("Sending Schedule Stop For OOperationType = EOnlineBackup For User %1 faield as log in "
                             "plist is missing")
                  .arg(userName));
        return;
    }
    // The user to stop comes from the argument, while profileName is the current console user, so
    // the two can differ. operationData is present but empty, and serverType is 1 for a
    // deduplicated server and 0 otherwise.
    const QVariantMap data{{QStringLiteral("operationType"), int(CoreOperation::OnlineRestore)},
                           {QStringLiteral("operationDetailedType"), int(CoreOperation::OnlineRestoreOp)},
                           {QStringLiteral("actionType"), int(CoreOperation::StopAction)},
                           {kOperationData, QVariantMap()},
                           {QStringLiteral("profileName"), HCUtility::currentConsoleUserName()},
                           {QStringLiteral("userName"), userName},
                           {QStringLiteral("operationStartType"), int(CoreOperation::InteractiveStart)},
                           {QStringLiteral("serverType"), HCUtility::isDedupServer() ? 1 : 0}};
    session->daemon().sendDataTag({{QStringLiteral("type"), CoreOperation::messageType()}, {QStringLiteral("data"), data}},
                                  DaemonClient::kCoreOperationTag);
}

// --- Text fields

QString RemoteViewController::cellNameAfterEdit(const QString &text, const QString &previous)
{
    // The edit is taken whole or not at all: with "ab" as the previous name, "a:b" gives "ab" back
    // instead of having the colon stripped. An empty text contains nothing refused and is
    // accepted.
    static const QString refused = QStringLiteral("/\\:*<>|");
    for (const QChar c : text) {
        if (refused.contains(c))
            return previous;
    }
    return text;
}

void RemoteViewController::controlTextDidBeginEditing(const QString &text)
{
    // Sets the name to fall back on, so it has to run before the first controlTextDidChange of an
    // edit; otherwise a refused character would bring back the name of another cell.
    mOldCellName = text;
}

QString RemoteViewController::controlTextDidChange(const QString &text)
{
    // The fallback moves along with every accepted change. Typing "a", "ab", "ab*" returns "a",
    // "ab" and "ab", so a refused character costs only the last change and not the whole edit.
    const QString kept = cellNameAfterEdit(text, mOldCellName);
    mOldCellName = kept;
    return kept;
}
