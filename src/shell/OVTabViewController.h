#pragma once

#include "ui/OVViewController.h"
#include "shell/TabLayout.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QDateTime>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "foundation/net/CGIQuotaControllerDelegate.h"
#include "logs/LogViewController.h"
#include "platform/ArchivedObject.h"
#include "ui/EventCatcherViewDelegate.h"
#include "shell/TabAreaRules.h"
#include "storage/operations/ZarnQuotaCalculationDelegate.h"
#include "storage/operations/ZarnQuotaControllerDelegateProtocol.h"
#include "ui/OVMainTableView.h"
#include "ui/OVTabView.h"

class OVLevelIndicator;
class OVMainController;
class OVMainWindow;

// The tab list on the left of the main window, the tab view beside it, and
// the controls of the tab area (header buttons, quota, sign-in container).
// The list's rows follow the account kind (TabLayout); picking a row runs
// tableViewSelectionChanged, also for rows the program selects.
class OVTabViewController : public OVViewController,
                            public ZarnQuotaControllerDelegateProtocol,
                            public ZarnQuotaCalculationDelegate,
                            public CGIQuotaControllerDelegate,
                            public EventCatcherViewDelegate {
    Q_OBJECT
public:
    explicit OVTabViewController(QObject *parent = nullptr);

    // The main controller that made the tab list (not owned); it is the
    // list's session as well.
    void setMainController(OVMainController *controller);
    OVMainController *mainController() const;

    // --- The list and the tab items ---

    // The feature view controllers in item order: eight for the Cloud Drive
    // layout, seven for the four-row one; a missing entry is traced and its
    // item keeps the page it has.
    virtual void setControllersForWindow(const QList<OVViewController *> &controllers, OVMainWindow *window);
    QList<OVViewController *> controllers() const;
    // The view item's page shows, built now if its tab has not been shown.
    QWidget *pageView(int item);
    TabLayout::Kind layoutKind() const { return mKind; }
    // The English titles of the rows.
    QStringList rowTitles() const;
    // The rows' titles as shown, and which one is in the selected font.
    QStringList getTabTableViewDataSource() const;
    bool titleIsSelectedFont(int row) const;
    QStringList mImageArray() const { return mImages; }
    int numberOfRowsInTableView() const { return int(mTitles.size()); }

    // The switching of Algorithms of the tab list, for the list's signal and
    // for the program. sender: the object whose selection changed.
    virtual void tableViewSelectionChanged(QObject *sender);
    int selectedRow() const;
    // Deselects the selected row and selects this one; the list's signal runs
    // the switching.
    void selectRow(int row);
    // Brings an item forward without touching the list.
    void showItem(int item);
    int selectedTabItem() const;
    // Selects a tab item by index: the row when it has one, else the item.
    virtual void selectTabItem(int index);

    void resetMDataArray(int selectedRow);
    virtual void refreshTableViewPostLogin() { resetMDataArray(0); }
    virtual void updateSelectedItemFont();
    virtual void updateSelectedItemBigFont();

    // Display operations.
    virtual void displayBackupView();
    virtual void displayRestoreView();
    virtual void displaySchedulerView();
    virtual void displaySettingView();
    virtual void displayLocalBackupView();
    virtual void displayRemoteView();
    virtual void displaySearchViewForMenu();
    virtual void displayTrashViewForMenu();
    virtual void displaySearchView();
    virtual void displayTrashView();
    virtual void displaySearchViewDuringRestore();
    virtual void displayTrashViewDuringRestore();

    virtual void setLogoForMainScreen(bool mainScreen);
    // The header is a row layout where a hidden control leaves no gap:
    // keeping and restoring the default frames is a relayout.
    virtual void holdAllDefaultFrames();
    void resetDefaultFrame();
    // Sign-in steps: the quota controls and the upgrade button show again.
    virtual void resetFramesBeforeUpdatingFrames();
    // The user kind is "SubAccount", "Unlimited", "MobileOnly" or empty.
    virtual void setButtonFrameAccordingToUserTypeForAccoutType(const QString &userKind, bool signedIn);
    virtual void setIsExitFromViewLog(bool value) { mIsExitAppFromViewLog = value; }
    bool isExitAppFromViewLog() const { return mIsExitAppFromViewLog; }
    virtual void setUpButtons();
    virtual void setShowFDAControls(bool show) { showFDAControlsOnTabView(show); }
    virtual void enableBackupUnderwayButton() {}
    // --- View-logs mode ---
    // The marker another program leaves to have the logs shown.
    static QString viewLogMarkerPath();
    // Shows the log viewer alone when the marker is there, with the account
    // controls once signed in, else the sign-in offer; the flag changes
    // nothing.
    virtual void loadViewLog(bool fromSignIn);
    // The "ViewLogsInOrvane" notification and its user information.
    virtual void loadViewLogFromNotification(const QVariantMap &userInfo);
    void viewLog();
    void loginToYourAccount();

    // --- Header ---
    // The search field's action; a double click starts nothing.
    void search(int clickCount = 1);
    using Opener = std::function<bool(const QUrl &page)>;
    void setOpener(Opener opener) { mOpener = std::move(opener); }
    static QUrl logoPage();
    void clickLogo();

    // --- Scheduler texts under the Scheduler row ---
    void setSchedulerMiniHeadingString(const QString &heading, bool hasItem, const QString &itemUserName);
    void setNextScheduleString(const QString &text);
    void displayTabHeaderButtons(bool shown);
    virtual void enableScheduleEventButtons();
    void onDisconnectDisableNextSch();
    // The scheduler line's action (sender) and the program's (none): opens
    // the Scheduler tab at the job, toggles the offer of a disabled
    // scheduler, or asks the monitor to show a scheduled job's progress.
    void showSchedulerScreen(QWidget *sender);
    void enableAllScheduledJobs();
    // The item of the account (bare or "name: user") at that time text.
    static std::optional<platform::ArchivedObject> GetScheduleItemForDateAndTime(const QString &time,
                                                                             const QString &userName);
    virtual void postDistributedNotification(const QString &name);
    virtual void setControlsStatus(bool enabled);
    bool controlsStatus() const { return mControlsEnabled; }
    virtual void displayGuide(bool show) { mGuideShown = show; }
    virtual void hideVisualHelp();
    void setMIsTrashTreeViewRestoreProgress(bool value) { mIsTrashTreeViewRestoreProgressFlag = value; }
    bool mIsTrashTreeViewRestoreProgress() const { return mIsTrashTreeViewRestoreProgressFlag; }
    // The button telling that a backup is under way.
    virtual void setBackupIsUnderWayBtnEnabled(bool) {}
    // --- Mini progress in the tab list ---
    virtual void setBackupMiniProgressHidden(bool hidden);
    virtual void setRestoreMiniProgressHidden(bool hidden);
    // "42 %": shown as given; the text hides below 1 %.
    virtual void setBackupMiniPercentage(const QString &text);
    virtual void setRestoreMiniPercentage(const QString &text);
    // Which view runs the current restore; none set means the restore view.
    virtual void setSearchInProgress(bool value) { mIsSearchProgress = value; }
    bool isSearchInProgress() const { return mIsSearchProgress; }
    virtual void setTrashSearchInProgress(bool value) { mIsTrashSearchProgress = value; }
    // The boxes' actions: bring the view that runs the operation forward.
    virtual void showBackupProgress();
    virtual void showRestoreProgress();
    virtual void displayMiniProgressOnSelectionChange(int row);
    bool isBackuporRestoreIsInProgress() const;
    QWidget *mBackupMiniProgressBox();
    QWidget *mRestoreMiniProgressBox();
    QLabel *mBackupMiniPercentage();
    QLabel *mRestoreMiniPercentage();
    virtual void setSaveChangesBoxHidden(bool hidden);
    // Shows or hides the full-disk-access warning of the tab area.
    virtual void showFDAControlsOnTabView(bool show);
    // Closes the "Enable all scheduled jobs" offer when it is shown.
    virtual void hideEnableAllScheduleJobsWindow();
    bool isEnableScheduledJobsButtonVisible() const { return mIsEnableScheduledJobsButtonVisible; }
    bool checkForViewLogInFileExist() const;
    bool isViewLogMode() const { return mIsViewLogFlag; }
    bool mIsViewLog() const { return mIsViewLogFlag; }
    // The tab list shows its selection only while someone is signed in.
    void setIsLoggedIn(bool value);
    bool isLoggedIn() const;
    LogViewController *logViewController() const { return mLogViewController; }
    // --- Properties other views read and set ---
    void setMLocalizablePlaceHolder(const QString &value) { mLocalizablePlaceHolderValue = value; }
    QString mLocalizablePlaceHolder() const { return mLocalizablePlaceHolderValue; }
    int previousSelection() const { return mPreviousSelection; }
    int selectedItemIndex() const { return mSelectedItemIndex; }
    bool mSelectedRowIndex() const { return mBackupRowSelected; }
    int mLastSelectedIndex() const { return mLastSelectedIndexValue; }
    void setMLastSelectedIndex(int row) { mLastSelectedIndexValue = row; }
    bool isSearch() const { return mIsSearch; }
    void setIsSearch(bool value) { mIsSearch = value; }
    bool isSettingsFrameChanged() const { return mIsSettingsFrameChanged; }
    bool mRegularGuideDisplay() const { return mRegularGuide; }
    void setMRegularGuideDisplay(bool value) { mRegularGuide = value; }
    bool mFirstLoginSchedulerGuideDisplay() const { return mFirstLoginSchedulerGuide; }
    void setMFirstLoginSchedulerGuideDisplay(bool value) { mFirstLoginSchedulerGuide = value; }
    bool mDisplayRefreshGuide() const { return mDisplayRefreshGuideFlag; }
    void setMDisplayRefreshGuide(bool value) { mDisplayRefreshGuideFlag = value; }
    bool mFirstLoginRefresh() const { return mFirstLoginRefreshFlag; }
    void setMFirstLoginRefresh(bool value) { mFirstLoginRefreshFlag = value; }
    bool mShouldShowLocalVisualHelp() const { return mShouldShowLocalVisualHelpFlag; }
    virtual void setMShouldShowLocalVisualHelp(bool value) { mShouldShowLocalVisualHelpFlag = value; }
    bool mShowLocalBackupTab() const { return mShowLocalBackupTabFlag; }
    void setMShowLocalBackupTab(bool value) { mShowLocalBackupTabFlag = value; }

    // The controls other views reach.
    QWidget *mainBGView();
    QWidget *mLoginContainerView();
    QVBoxLayout *mLoginContainerBox();
    QWidget *mViewLogContainerView();
    QPushButton *mViewLogsButton();
    QPushButton *mLoginButton();
    QPushButton *mUpgradeButton();
    QPushButton *onlineHelp();
    QPushButton *mShowLoginPanelBtn();
    QPushButton *visualHelpButton();
    QProgressBar *QuotaCalculationIndicator();
    QLineEdit *mSearchField();
    QLabel *mQuotaLable();
    QLabel *mBackupTimerDisplay();
    QLabel *fdaWarning();
    QPushButton *fdAHelp();
    QWidget *mSaveChangesNotifyBox();
    QWidget *mTriggerCalcQuotaView();
    QLabel *mSchedulerMiniText();
    QLabel *mSchedulerMiniHeadingText();
    QPushButton *mSchedulerScreenShowButton();
    QPushButton *mLoginToYourAccountBtn();
    QWidget *mLoginTopContainerView();
    OVMainTableView *mTableView();
    OVTabView *mTabView();

    // --- Quota display ---
    OVLevelIndicator *mQuotaProgressIndicator();
    // Label and tooltip; the level bar; the spinner while a request runs.
    void setQuotaText(const QString &text, const QString &tooltip);
    virtual void setQuotaPercentage(long percentage);
signals:
    // Every level handed to the bar, above 100 too (the bar shows at most 100).
    void quotaPercentageSet(long percentage);
    // A step the tab list takes toward a view, as "owner.member[:argument]",
    // just before it is taken: what the views show of it is their own.
    void stepTaken(const QString &step);

public:
    void showQuotaSpinner(bool shown);
    void alignQuotaLabelRight();
    QString mTotalQuota() const { return mTotalQuotaBytes; }
    void setMTotalQuota(const QString &bytes) { mTotalQuotaBytes = bytes; }
    double mZarnUsedQuota() const { return mZarnUsedQuotaMB; }
    void setMZarnUsedQuota(double mb) { mZarnUsedQuotaMB = mb; }
    double mZarnTotalQuota() const { return mZarnTotalQuotaMB; }
    void setMZarnTotalQuota(double mb) { mZarnTotalQuotaMB = mb; }
    bool mIsLDBDownloadingFromServer() const { return mIsLDBDownloading; }
    void setMIsLDBDownloadingFromServer(bool value) { mIsLDBDownloading = value; }
    // A new live quota request.
    void reCalculateQuota();
    bool shouldShowScanningUI();
    void ZarnQuotaCalculationDidFinishSuccessfullyWithOutput(ZarnQuotaController *controller,
                                                             const QVariantMap &output) override;
    void ZarnQuotaCalculationDidFailWithError(const QString &message, ZarnQuotaController *controller) override;
    void ZarnQuotaCalculationDidCancel(ZarnQuotaController *controller) override;
    void ZarnRestQuotaCalculationDidFinishSuccessfullyWithOutput(const QVariantMap &output) override;
    void ZarnRestQuotaCalculationDidFailWithError(const QString &error, ZarnQuotaCalculation *controller) override;
    void ZarnRestQuotaCalculationDidCancel(ZarnQuotaCalculation *controller) override;
    void CGIQuotaCalculationDidFinishSuccessfullyWithOutput(const QVariantMap &output) override;
    void CGIQuotaCalculationDidFailWithError(const QString &error, CGIQuotaController *controller) override;

    // --- Quota trigger ---
    // A press on the quota area (or the offer's catcher): closes the offer,
    // else asks for quota again.
    void viewWasClicked(QMouseEvent *event) override;
    // Runs the quota request of a storage account ("FromFile" or live "").
    void requestQuota(const QString &commandType);
    // The daily timer's action: a legacy account may recalculate again.
    void allowUserToCheckQuotaOnceInADay();
    void enableCalQuota();
    void disableCalQuota();
    using Clock = std::function<QDateTime()>;
    void setClock(Clock clock) { mClock = std::move(clock); }
    QDateTime mQuotaCallDate() const { return mQuotaFromFile.mQuotaCallDate(); }
    virtual void setMQuotaCallDate(const QDateTime &date) { mQuotaFromFile.setMQuotaCallDate(date); }

    // Puts one view into the sign-in container, replacing what was there.
    void setLoginContainerContent(QWidget *content);
    QWidget *loginContainerContent() const { return mLoginContent; }

    // --- Tab area: monitor logs, account panel, full disk access, header layout ---
    // The view-logs button: the monitor shows its logs, started when it
    // does not run.
    virtual void viewLogsFromMonitor();
    // Whether a network drive is part of the backup (application file 121);
    // a missing file clears it, an unreadable value keeps it.
    void mappedDriveAdded();
    bool isMappedDriveAdded() const { return mIsMappedDriveAdded; }
    virtual void shouldDisplayOnlineQuota(bool display) { Q_UNUSED(display); }
    // The part of the text that the pattern's first match covers, or "".
    QString trimPath(const QString &text, const QString &pattern) const;
    // After sign-in: the account controls instead of the sign-in offer.
    virtual void updateUI();
    virtual void hideUpgradeButton();
    virtual void showUpgradeButton();
    virtual void hideViewLogsButton();
    void viewWillAppear();
    void themeChanged() override;
    // The object names of the header's controls that show, in order.
    QStringList shownHeaderControls();
    void setupFDAControls();
    // Raised clears the bar under a deduplicated account's backup panes.
    virtual void resetFDAControlFrames(bool raised);
    bool fdaControlsRaised() const { return mFDAControlsRaised; }
    // The visual-help button's action: the guide of the tab in front.
    void displayVisualHelp(bool on);
    // Kept only while a backup runs.
    void setDisplayRefreshGuide(bool display);

    // --- Tab area actions: account panel, full disk access, local guides, help ---
    // The panel button: the account panel once signed in, else the
    // view-logs one.
    virtual void ClickOnLoginPopup();
    // "Know More": the backup view's full-disk-access window.
    virtual void openFDAURL();
    // The local backup guides of a first sign-in, shown once for a while.
    virtual void showVisualHelpOfLocal();
    virtual void hideLocalBackupVisualHelp();
    // The help button: the help of the view in front.
    virtual void onlineHelp(QWidget *sender);
    // View-logs mode, left at sign-out.
    void setMIsViewLog(bool value) { mIsViewLogFlag = value; }
    bool isViewLogFileInRozudaRxist() const { return mIsViewLogFileExisting; }
    void setIsViewLogFileInRozudaRxist(bool value) { mIsViewLogFileExisting = value; }

protected:
    QWidget *loadView() override;
    // Builds a tab's page when the tab is first shown.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The set-up at the end of loadView uses the controls it has just made.
    void ensureView()
    {
        if (!mLoadingView)
            view();
    }
    void showViewLogAccountControls();
    void recalculateQuotaOnClick();
    // A quota request started for this controller has not called back yet.
    bool isQuotaRequestRunning() const;
    bool followsScheduledJob();
    void showEnableAllScheduledJobsWindow(QWidget *sender);
    bool mobileOnlyOffered();
    void showViewLogSignInOffer();
    void showQuotaFigures(double usedBytes, double totalBytes);
    void showLevelAndAlert(double usedMB, double totalMB);
    void storeFigures(double usedMB, double totalMB);
    void buildList();
    void installItems(const QList<OVViewController *> &controllers);
    void applyTitles(int selectedRow);
    void setPlaceholder(const QString &englishText, bool remember);
    void askToSaveSettings();
    void askToSaveScheduler();
    bool mobileOnlyRefused();
    void restoreBackgroundShape();
    void applySettingsShape();
    void hideBackupTimer();
    void switchToBackupRow();
    void switchToRestoreRow();
    void switchToSchedulerRow();
    void switchToSyncRow();
    void switchToSettingsRow();

    TabLayout::Kind mKind = TabLayout::Kind::FourRow;
    QList<QPointer<OVViewController>> mControllers;
    QStringList mTitles;
    QStringList mImages;
    int mSelectedTitle = -1;
    QPointer<OVMainWindow> mWindow;
    QPointer<OVMainController> mMainController;
    QPointer<LogViewController> mLogViewController;
    QPointer<QWidget> mLoginContent;
    QString mLocalizablePlaceHolderValue;
    QRect mBackgroundFrame;

    QWidget *mMainBGView = nullptr;
    QWidget *mLoginContainer = nullptr;
    QVBoxLayout *mLoginBox = nullptr;
    QWidget *mViewLogContainer = nullptr;
    QPushButton *mLogo = nullptr;
    QWidget *mLoginOffer = nullptr;
    QPushButton *mLoginOfferButton = nullptr;
    QLabel *mSchedulerHeading = nullptr;
    QLabel *mSchedulerLine = nullptr;
    QPushButton *mSchedulerButton = nullptr;
    Opener mOpener;
    QPointer<QWidget> mEnableAllOffer;
    QWidget *mHideStatusButton = nullptr;
    Clock mClock = [] { return QDateTime::currentDateTime(); };
    TabAreaRules::QuotaFromFileRule mQuotaFromFile;
    QTimer mDailyQuotaTimer;
    bool mQuotaCheckOnceInADay = false;
    QPushButton *mViewLogs = nullptr;
    QPushButton *mLogin = nullptr;
    QPushButton *mUpgrade = nullptr;
    QPushButton *mHelp = nullptr;
    QPushButton *mShowLoginPanel = nullptr;
    QPushButton *mVisualHelp = nullptr;
    QProgressBar *mQuotaIndicator = nullptr;
    QLineEdit *mSearch = nullptr;
    QLabel *mQuotaLabel = nullptr;
    QLabel *mBackupTimer = nullptr;
    QLabel *mFdaWarning = nullptr;
    QPushButton *mFdaHelp = nullptr;
    QWidget *mSaveChangesBox = nullptr;
    QWidget *mBackupMiniBox = nullptr;
    QWidget *mRestoreMiniBox = nullptr;
    QLabel *mBackupMiniText = nullptr;
    QLabel *mRestoreMiniText = nullptr;
    QWidget *mQuotaTrigger = nullptr;
    OVLevelIndicator *mQuotaLevel = nullptr;
    QString mTotalQuotaBytes;
    double mZarnUsedQuotaMB = 0;
    double mZarnTotalQuotaMB = 0;
    bool mIsLDBDownloading = false;
    OVMainTableView *mList = nullptr;
    OVTabView *mStack = nullptr;

    int mPreviousSelection = 0;
    int mSelectedItemIndex = 0;
    int mLastSelectedIndexValue = 0;
    bool mBackupRowSelected = true;
    bool mIsSearch = false;
    bool mIsSettingsFrameChanged = false;
    bool mRegularGuide = false;
    bool mFirstLoginSchedulerGuide = false;
    bool mDisplayRefreshGuideFlag = false;
    bool mFirstLoginRefreshFlag = true;
    bool mShouldShowLocalVisualHelpFlag = false;
    bool mShowLocalBackupTabFlag = false;
    bool mIsEnableScheduledJobsButtonVisible = false;
    bool mControlsEnabled = true;
    bool mGuideShown = false;
    bool mIsTrashTreeViewRestoreProgressFlag = false;
    bool mIsSearchProgress = false;
    bool mIsTrashSearchProgress = false;
    bool mIsViewLogFlag = false;
    bool mIsViewLogFileExisting = false;
    bool mSwitching = false;
    bool mIsMappedDriveAdded = false;
    bool mIsExitAppFromViewLog = true;
    bool mFDAControlsRaised = false;
    bool mLoadingView = false;
    QWidget *mHeader = nullptr;
    QHBoxLayout *mFdaRow = nullptr;
    void relayoutHeader();
};
