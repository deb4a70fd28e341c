/*
 * Runs the area around the tab list: the view-logs mode, the search field and logo, the scheduler
 * lines, and the full disk access warning. A marker file requests the view-logs mode; the loaders
 * check it, choose controls by sign-in state, and end in viewLog, which shows the log pane and
 * deletes the marker. A search goes through the restore row before its result page is raised. Most
 * setters call ensureView first, because the widgets they touch may not exist yet.
 */
#include "shell/OVTabViewController.h"

#include "account/LoginViewController.h"
#include "backupset/ExclusionFilePanel.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "logs/LogViewController.h"
#include "platform/PropertyList.h"
#include "restore/RemoteViewController.h"
#include "session/MonitorLogsRequest.h"
#include "session/SessionValues.h"
#include "ui/OVLevelIndicator.h"
#include "shell/OVMainController.h"
#include "shell/TabAreaRules.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

const QString kLoadViewLogEnd = QStringLiteral("-------   loadViewLog END  --------");
// How far the raised warning clears the bar under the backup panes.
constexpr int kFDARaise = 24;

} // namespace

// --- View-logs mode ---

QString OVTabViewController::viewLogMarkerPath()
{
    return MonitorLogsRequest::viewLogsMarkerPath();
}

bool OVTabViewController::checkForViewLogInFileExist() const
{
    return MonitorLogsRequest::hasViewLogsMarker();
}

// Used for a signed-in user: the offer to sign in goes away and the list stays usable, so choosing
// another row leaves the logs.
void OVTabViewController::showViewLogAccountControls()
{
    trace(QStringLiteral("-------   loadViewLog (IF BLOCK)  --------"));
    mLoginOffer->hide();
    mLoginOfferButton->hide();
    for (QWidget *control : {static_cast<QWidget *>(mLogin), static_cast<QWidget *>(mViewLogs),
                             static_cast<QWidget *>(mUpgrade), static_cast<QWidget *>(mQuotaLabel)})
        control->show();
    mList->setEnabled(true);
    mShowLoginPanel->show();
    viewLog();
}

// The mirror of the signed-in case: the account controls are hidden and the list is disabled, so
// the user can read the logs or sign in but not change rows.
void OVTabViewController::showViewLogSignInOffer()
{
    trace(QStringLiteral("-------   loadViewLog (ELSE BLOCK)  --------"));
    for (QWidget *control : {static_cast<QWidget *>(mLogin), static_cast<QWidget *>(mViewLogs),
                             static_cast<QWidget *>(mUpgrade), static_cast<QWidget *>(mQuotaLabel)})
        control->hide();
    mShowLoginPanel->show();
    mLoginContainer->hide();
    mList->setEnabled(false);
    mLoginOffer->show();
    mLoginOfferButton->show();
    viewLog();
}

// The argument is ignored. Since viewLog deletes the marker, a second call without a new request
// changes no controls and only writes the closing trace line.
void OVTabViewController::loadViewLog(bool)
{
    ensureView();
    mIsViewLogFileExisting = checkForViewLogInFileExist();
    if (mIsViewLogFileExisting) {
        if (mainController() && mainController()->isLoginCompleted())
            showViewLogAccountControls();
        else
            showViewLogSignInOffer();
    }
    trace(kLoadViewLogEnd);
}

// Another program asks for the logs. "appIsLaunchedAlready" shows them even
// without the marker, but the account controls only to a signed-in user.
void OVTabViewController::loadViewLogFromNotification(const QVariantMap &userInfo)
{
    ensureView();
    mIsViewLogFileExisting = checkForViewLogInFileExist();
    // A missing key reads as false, so without it the marker alone decides whether the logs are
    // shown.
    const bool launched = userInfo.value(QStringLiteral("appIsLaunchedAlready")).toBool();
    if (mIsViewLogFileExisting || launched) {
        if (mainController() && mainController()->isLoginCompleted()) {
            showViewLogAccountControls();
            mBackupTimer->hide();
        } else {
            showViewLogSignInOffer();
            trace(QStringLiteral("Login:load view logs"));
        }
    }
    updateSelectedItemFont();
}

void OVTabViewController::viewLog()
{
    // The log controller is built on first use and kept, so its connections are made once;
    // connecting on each call would run every handler several times per signal.
    if (!mLogViewController) {
        mLogViewController = new LogViewController(this);
        // --- Log viewer: the owner's answers ---
        mLogViewController->setSession(mainController());
        connect(mLogViewController, &LogViewController::presentFullDiskAccessWindow, this, [this] {
            if (mainController())
                mainController()->presentFullDiskAccessWindow();
        });
        connect(mLogViewController, &LogViewController::manageSchedules, this, [this] { showSchedulerScreen(nullptr); });
        connect(mLogViewController, &LogViewController::showLogsWindow, this, [this] {
            if (QWidget *window = view()->window()) {
                window->raise();
                window->activateWindow();
            }
        });
        mLogViewController->folderChooser = [](QWidget *parent, const QString &startFolder) {
            QtExclusionFilePanel panel;
            return panel.chooseFolder(parent, {QString(), QString(), HCLocalizedString(QStringLiteral("OK")), startFolder});
        };
        // --- end ---
    }
    // Stored as 0 before it is read back, so each opening starts from 0 whatever was chosen last
    // time.
    QSettings().setValue(QStringLiteral("logsFrom"), 0);
    mLogViewController->DisplayLogsFrom(QSettings().value(QStringLiteral("logsFrom"), 0).toInt());
    QWidget *logs = mLogViewController->view();
    // Adding the view to the layout also makes the container its parent, so this happens on the
    // first call and is skipped while the view stays there.
    if (logs->parentWidget() != mViewLogContainer)
        mViewLogContainer->layout()->addWidget(logs);
    mViewLogContainer->show();
    mMainBGView->hide();
    mIsViewLogFlag = true;
    mList->setIsLoggedIn(false);
    // Deleted only after the pane is up, so the request is used once. mIsViewLogFileExisting keeps
    // its value until the next check, which a row change also makes.
    MonitorLogsRequest::removeViewLogsMarker();
}

void OVTabViewController::loginToYourAccount()
{
    if (mainController())
        if (LoginViewController *login = mainController()->mLoginViewController())
            login->DisconnectAccount();
}

// --- Header ---

void OVTabViewController::search(int clickCount)
{
    // The second press of a double click is dropped, so one double click does not search twice.
    ensureView();
    if (clickCount > 1)
        return;
    // Both values are read while row 1 is being switched to, so they must be set before the
    // selectRow call below.
    mIsSearch = true;
    mLastSelectedIndexValue = selectedRow();
    OVMainController *main = mainController();
    RemoteViewController *remote = main ? main->mRemoteViewController() : nullptr;
    // Re-indexing blocks the search only when the remote view's radio tag is not 0; with tag 0 the
    // search goes on.
    if (main && main->mIsReIndexInProgress() && remote && remote->radioBtnTag() != 0) {
        main->askUser(HCLocalizedString(QStringLiteral("Unable to proceed as database re-indexing is underway.")),
                      {HCLocalizedString(QStringLiteral("OK"))});
        return;
    }
    // Trimming serves this test only: a field of spaces starts nothing, while " tax" is later
    // searched with its space.
    if (mSearch->text().trimmed().isEmpty())
        return;
    // Must be read before selectRow, because switching to the restore row replaces the remembered
    // prompt with the account or local disk one.
    const bool trash = mLocalizablePlaceHolderValue == HCLocalizedString(QStringLiteral("Search in Trash"));
    selectRow(1);
    if (trash)
        displayTrashView();
    else
        displaySearchView();
}

// A short name that comes back empty or as its own key counts as undefined, and the application
// name in lower case is used. A name of "Sample" gives the path "/sample/index.html", which
// replaces any path in the host entry.
QUrl OVTabViewController::logoPage()
{
    QString name = HCLocalizedString(QStringLiteral("ApplicationURLShortName"));
    if (name.isEmpty() || name == QLatin1String("ApplicationURLShortName"))
        name = HCLocalizedString(QStringLiteral("ApplicationName")).toLower();
    // The partner site is reached over https whatever its key says.
    QUrl page(HCLocalizedString(QStringLiteral("PartnerWebSiteHostURL")));
    page.setScheme(QStringLiteral("https"));
    page.setPath(QStringLiteral("/%1/index.html").arg(name));
    return page;
}

void OVTabViewController::clickLogo()
{
    // Without an opener set, a press on the logo does nothing.
    if (mOpener)
        mOpener(logoPage());
}

void OVTabViewController::setControlsStatus(bool enabled)
{
    ensureView();
    mControlsEnabled = enabled;
    mList->setEnabled(enabled);
    mSearch->setEnabled(enabled);
    // Not symmetric: disabling hides both mini progress boxes, but enabling brings back only the
    // scheduler texts, so the boxes have to be shown elsewhere.
    if (enabled) {
        mSchedulerLine->show();
        mSchedulerHeading->show();
    } else {
        mBackupMiniBox->hide();
        mRestoreMiniBox->hide();
        mSchedulerLine->hide();
        mSchedulerHeading->hide();
    }
    // The casts give the braced list a single element type, which the loop needs for widgets of
    // different classes.
    for (QWidget *control : {static_cast<QWidget *>(mBackupMiniText), static_cast<QWidget *>(mRestoreMiniText),
                             static_cast<QWidget *>(mSchedulerLine),
                             static_cast<QWidget *>(mSchedulerButton), static_cast<QWidget *>(mUpgrade)})
        control->setEnabled(enabled);
    mQuotaLevel->setEnabled(enabled);
    mUpgrade->setToolTip(enabled ? HCLocalizedString(QStringLiteral("Upgrade to a higher storage plan")) : QString());
}

// --- Scheduler texts ---

void OVTabViewController::setSchedulerMiniHeadingString(const QString &heading, bool hasItem,
                                                        const QString &itemUserName)
{
    ensureView();
    mSchedulerHeading->setText(heading);
    mSchedulerHeading->setToolTip(TabAreaRules::schedulerHeadingToolTip(heading, hasItem, itemUserName));
}

void OVTabViewController::setNextScheduleString(const QString &text)
{
    ensureView();
    mSchedulerLine->setText(text);
}

void OVTabViewController::displayTabHeaderButtons(bool shown)
{
    ensureView();
    mSchedulerButton->setEnabled(shown);
    mSchedulerButton->setVisible(shown);
}

// The button is enabled but not made visible, so one hidden by displayTabHeaderButtons(false)
// stays hidden.
void OVTabViewController::enableScheduleEventButtons()
{
    ensureView();
    for (QLabel *line : {mSchedulerHeading, mSchedulerLine}) {
        line->show();
        line->setEnabled(true);
    }
    mSchedulerButton->setEnabled(true);
}

// Hides the two schedule texts and leaves the button as it is; enableScheduleEventButtons brings
// the texts back.
void OVTabViewController::onDisconnectDisableNextSch()
{
    ensureView();
    for (QLabel *line : {mSchedulerHeading, mSchedulerLine}) {
        line->hide();
        line->setEnabled(false);
    }
}

// --- Monitor logs, mapped drives ---

void OVTabViewController::viewLogsFromMonitor()
{
    // Held weakly because the callback may run after the main controller is gone; then neither the
    // launch nor the message happens.
    QPointer<OVMainController> main = mainController();
    MonitorLogsRequest::ask([main] {
        // The logs are the monitor's to show: without it the press would
        // seem to do nothing.
        if (main && !main->launchMonitorApplication())
            main->askUser(HCLocalizedString(QStringLiteral("The logs cannot be shown: the monitor application %1 "
                                                           "could not be started."))
                              .arg(SessionValues::keyPath(QStringLiteral("MonitorExecPath"))),
                          {HCLocalizedString(QStringLiteral("OK"))});
    });
}

void OVTabViewController::mappedDriveAdded()
{
    const QString path =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::ExpendCollapse);
    // Without the file the flag is cleared. With it, only the exact text "YES" sets the flag; any
    // other value, "true" included, leaves it as it was.
    if (!QFileInfo::exists(path)) {
        mIsMappedDriveAdded = false;
        return;
    }
    const QVariantMap settings = platform::PropertyList::readDictionary(path);
    if (settings.value(QStringLiteral("IsMappedDriveSelectedForBackup")).toString() == QLatin1String("YES"))
        mIsMappedDriveAdded = true;
}

QString OVTabViewController::trimPath(const QString &text, const QString &pattern) const
{
    return TabAreaRules::trimPath(text, pattern);
}

// --- Full disk access ---

void OVTabViewController::setupFDAControls()
{
    ensureView();
    mFdaHelp->setText(HCLocalizedString(QStringLiteral("Know More")));
    // The label's own font is copied and changed, so its family and size are kept.
    QFont underlined = mFdaHelp->font();
    underlined.setUnderline(true);
    mFdaHelp->setFont(underlined);
    mFdaHelp->setStyleSheet(QStringLiteral("color: rgb(0, 113, 188);"));
    mFdaWarning->setStyleSheet(QStringLiteral("color: rgb(239, 86, 88);"));
    showFDAControlsOnTabView(false);
}

// Deduplicated accounts have a bar under the backup view's panes: raised,
// the warning sits above it.
void OVTabViewController::resetFDAControlFrames(bool raised)
{
    ensureView();
    // The request counts only for a deduplicated account: raised as true gives a bottom margin of
    // 24 there and 0 for other users. The stored flag holds this combined result, not the
    // argument.
    mFDAControlsRaised = raised && HCUtility::isDedupUser();
    mFdaRow->setContentsMargins(0, 0, 0, mFDAControlsRaised ? kFDARaise : 0);
}
