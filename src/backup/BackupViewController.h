#pragma once

#include "ui/OVViewController.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "backup/BackupCountdown.h"
#include "backup/BackupViewColors.h"
#include "ui/OutletHostView.h"
#include "ui/ProgressBarView.h"
#include "ui/ProgressViewController.h"
#include "backup/SwatchButton.h"
#include "ui/ProgressViewDelegateProtocol.h"
#include "backupset/BackupsetViewController.h"
#include "backupset/NetworkDriveBackupSetViewController.h"

class ArchiveCleanupState;
class ArchiveCleanupToolWindow;
class ArchiveCleanupWindow;
class BackupSummaryPanel;
class BackupSetWindow;
class CleanupListWindow;
class SelectiveCleanupWindow;
struct ArchiveCleanupSearch;
class FullDiskAccessWindow;
class ViewHostWindow;
class DedupBackupContainerViewController;
class QBoxLayout;
class OVSplitView;
class BackupViewTreeOwner;
class FileSystemController;
class NetworkSystemController;
class ExcludeViewController;

// The online backup view: starts, follows and stops online backups.
//
// The members marked "neighbour" stand for operations of views and
// controllers that are built elsewhere (the tab list, the backup-type
// container, the pane display steps, the set trees, the scheduler, the
// devices, the session record). Each is named as its owner names it and
// reaches that owner through a request signal or a neighbour the shell
// answers, or through the session.
class BackupViewController : public OVViewController, public ProgressViewDelegateProtocol {
    Q_OBJECT
public:
    explicit BackupViewController(QObject *parent = nullptr);
    ~BackupViewController() override;

    // --- Tab set-up and layout ---

    // One-time set-up once the view is built; the view is built on first use.
    virtual void awakeFromNib();
    virtual void viewWillAppear();
    void themeChanged() override;
    // The backup-location sentence, refreshed every second while shown.
    virtual void updateOpLabel();
    // The location's edit button: the folder name is changed in the settings.
    virtual void editBackupLocation();
    void resizeBackupLocationTextFields(QLabel *field);
    bool isBackupLocationRefreshRunning() const;
    // The administrator's lock of the Change button (application file 119).
    static void changeToLockButton(SwatchButton *button);
    void changeToUnlockButton();
    void setChangeBtnTitleAlignment(Qt::Alignment alignment, QPushButton *button);
    // The set tables embedded in their host views.
    void setNetworkDriveBackupSetView(NetworkDriveBackupSetViewController *table);
    // A set tree wrote a set file: the table reads the file the daemon reads.
    virtual void BackupSetSavedAtPath(const QString &path);
    // Accounts without the type choice get a taller set view.
    virtual void loadBackupType();
    virtual void resetBackupViewFrame();
    bool isSetViewExtended() const { return mSetViewExtended; }
    virtual void knowMore();
    void setKnowMoreButton();
    // The Backup tab's online help, through the page opener.
    virtual void onlineHelp();
    // disableUI: the last value given to setControlsStatus, as it was given.
    bool disableUI() const { return mControlsEnabled; }
    void setDisableUI(bool value) { mControlsEnabled = value; }
    bool guideShown() const { return mGuideShown; }
    // The backup-type container that shows this view (set by the container).
    void setDedupContainerView(DedupBackupContainerViewController *container);
    DedupBackupContainerViewController *dedupContainerView() const;

    // Button titles and colours. Windows of this view that are built
    // elsewhere register their buttons and take the current colours.
    virtual void setBackupSetButton();
    void setButtonColor(const QColor &color, const QColor &alternate);
    void setChangeButtonColor(const QColor &color, const QColor &alternate);
    void setWhiteColourBtnInLightAndDarkMode_WithBackgroundColour(const QColor &background, const QColor &alternate,
                                                                  const QColor &border);
    void setCustomColor(const QColor &background, const QColor &primary, const QColor &alternate);
    BackupViewColors *colors() { return &mColors; }
    // Titles and colours of the tab's windows built so far (summary,
    // archive cleanup, set window); each window takes them when it is built.
    void styleTabWindows();

    // The rings of the two panes: a click opens the running backup's panel.
    virtual void customProgressBtnAction();
    virtual void circularProgressBtnMappedDriveAction();

    // Outlets of the tab.
    QFrame *headerBox() { return &mHeaderBox; }
    QLabel *headerLabel() { return &mHeaderLabel; }
    SwatchButton *changeBackupSetButton() { return &mChangeBackupSetButton; }
    QLabel *onlineLockImage() { return &mOnlineLockImage; }
    SwatchButton *schBtn() { return &mSchBtn; }
    ProgressBarView *customProgressBtn() { return &mCustomProgressBtn; }
    QPushButton *backupIsinProgressBtn() { return &mBackupIsinProgressBtn; }
    ProgressBarView *circularProgressMappedDrive() { return &mCircularProgressMappedDrive; }
    QPushButton *backupIsinProgressMappedDriveBtn() { return &mBackupIsinProgressMappedDriveBtn; }
    QWidget *dummyView() { return &mDummyView; }
    QWidget *dummyViewMappedDrive() { return &mDummyViewMappedDrive; }
    QLineEdit *mBackupLocationTextField() { return &mLocationTextField; }
    QComboBox *mBackupLocationList() { return &mLocationList; }
    QWidget *mappedDriveBackupSetView() { return &mMappedDriveBackupSetView; }
    QFrame *mappedNetworkDriveHeaderBox() { return &mMappedNetworkDriveHeaderBox; }
    QLabel *mNetworkDriveHeaderLabel() { return &mNetworkDriveHeaderLabelField; }
    SwatchButton *changeBackupSetButtonMappedDrive() { return &mChangeBackupSetButtonMappedDrive; }
    SwatchButton *scheduleBackupMappedDriveBtn() { return &mScheduleBackupMappedDriveBtn; }
    QPushButton *schedulerButton() { return &mSchedulerButton; }
    QLabel *mImgView01() { return &mGuideImages[0]; }
    QLabel *mImgView2() { return &mGuideImages[1]; }
    QLabel *mImgView3() { return &mGuideImages[2]; }
    QDialog *mKnowMorePanel();
    QPushButton *mKnowMoreButton();

    // Sign-in and account set-up.
    // The online set's tree and the network-drive tree; none until
    // loadTreeControllers made them.
    virtual FileSystemController *fileSystemController() const;
    virtual NetworkSystemController *networkSystemController() const;
    virtual void loadPrefrences();
    virtual void initializers();
    virtual void backupInitialise();
    virtual void mappedDriveAdded();
    virtual void setForcefullyClosedFDAWindow(bool closed) { mForcefullyClosedFDAWindow = closed; }
    QPushButton *archiveCleanupButton() { return &mArchiveCleanupButton; }

    // Asked by the daemon's typed messages; the file-system controller's
    // tree is reached through the view.
    virtual void refreshFileSystemTree();
    virtual void detachFileSystemTree();
    // Whether the split view's divider may be dragged (not while signed out).
    virtual void setSplitViewShouldDrag(bool shouldDrag);
    virtual void initializeFileSystemTree();
    virtual void checkFoOnlineBackupsetLock();
    virtual void showEnumerationProgressWithDetails(const QVariant &details, int running);
    virtual void setIsBackupsetEnumerationInProgress(bool value) { mIsBackupsetEnumerationInProgress = value; }
    virtual void setInitializingDBStatus();
    virtual void setIsArchiveCleanupRunning(bool value) { mIsArchiveCleanupRunning = value; }
    bool isArchiveCleanupRunning() const { return mIsArchiveCleanupRunning; }
    virtual void orderOutFirstWindow();
    virtual void fetchFilesAndDisplayForArchiveCleanup();
    virtual void closeBackupsetWindow();
    // The paths of the current online backup set.
    virtual QVariantList backupSet() const;

    void setBackupsetViewController(BackupsetViewController *controller);
    BackupsetViewController *backupsetViewController() const { return mBackupsetViewController; }
    void setNetworkDriveBackupSetViewController(NetworkDriveBackupSetViewController *controller) { setNetworkDriveBackupSetView(controller); }
    NetworkDriveBackupSetViewController *networkDriveBackupSetViewController() const { return mNetworkDriveBackupSetViewController; }
    // Keeps the panel and embeds it (setProgressView).
    void setProgressViewController(ProgressViewController *controller) { setProgressView(controller); }
    ProgressViewController *progressViewController() const { return mProgressViewController; }

    // --- Backup Now and operation control ---

    // The Backup Now button: the checks in order, then the start.
    virtual void backupNow();
    virtual void startBackupProcess();
    // Builds the operation description for the action and hands it to the
    // main controller; the details are not used.
    virtual void sendOperationToDaemonWithDetails(const QVariantMap &details, int action);
    void pauseProcess(ProgressViewController *panel) override;
    void resumeProcess(ProgressViewController *panel) override;
    void stopProcess(ProgressViewController *panel) override;
    void toggleProgressView(ProgressViewController *panel, bool hidden) override;
    // The scheduler stops a running scheduled online backup of the account.
    virtual void sendScheduleStopForUser(const QString &userName);
    // Busy queries over the daemon's running-jobs file, read afresh.
    virtual bool isAnyBackupRinning() const;
    virtual bool isCDPOfDedup() const;
    virtual bool isCDPOfNonDedup() const;
    // The alert of a second Backup Now while an online backup runs.
    virtual void doNotAllowBackup();

    void setProgressView(ProgressViewController *panel);
    virtual void showBackupProgress();
    virtual void showProgressView();
    virtual void showBackupsetView();
    virtual void removeProgressUI();
    void setIsCustomBtnTap(bool value) override { mIsCustomBtnTap = value; }
    bool isOnlineBackupView() const override { return true; }
    bool isCustomBtnTap() const { return mIsCustomBtnTap; }

    // The daemon could not be asked to run the operation: what the user
    // asked for is undone and the user is told why.
    virtual void didFailToSendCoreOperation(const QVariantMap &operation, const QString &message);

    // --- Progress and completion ("operationProgress") ---

    // The whole "operationProgress" object of an online backup.
    virtual void didReceiveOperationProgress(const QVariantMap &message);
    virtual void operationStartedWithData(const QVariantMap &message);
    virtual void operationEnumCompletedWithData(const QVariantMap &message);
    virtual void operationReceivedProgressDataWithData(const QVariantMap &operationData);
    virtual void didReceiveCompleteOperationProgress(const QVariantMap &message);
    virtual void operationCompletedSuccessFullyWithObject(const QVariantMap &message);
    virtual void operationCompletedWithFailureWithObject(const QVariantMap &message);
    virtual void operationCompletedWithCancelllationWithObject(const QVariantMap &message);
    virtual void showQuotaExceedFailureForBackup();
    bool shouldDisplaySummaryForOperationWithDetails(const QVariantMap &message) const;
    virtual void displaySummaryWithStatistics(const QVariantMap &statistics);
    virtual void resetViewPreBackup();
    virtual void resetViewPostBackup();

    // --- Legacy "Progress" messages ---

    // [data, state word], as the router hands them over.
    virtual void didreceiveProgressMessage(const QVariantList &message);
    virtual void operationDidStart(const QVariant &data);
    virtual void backupsetSizeCalculationDidFinishSuccessfully();
    virtual void operationDidReceiveDataForObj(const QVariantMap &data, const QVariant &object);
    virtual void operationDidFinishSuccessfully(const QVariant &data);
    virtual void operationDidFailwithObject(const QVariant &data);
    virtual void operationDidCancel(const QVariant &data);
    virtual void operationDidFailWithOverQuota(const QVariant &data);
    virtual void operationStartedRetrying(const QVariant &data);
    // Engine callbacks that have nothing to show here.
    void operationDidRetry() {}
    void operationDidReceiveErrorsWithFile(const QVariant &, const QString &) {}
    void operationDidFinishFileListGeneration(const QVariant &) {}
    virtual void bandwidthThrottleValueDidChangedForKey(const QVariant &value, const QString &key);
    QString getCurrentBandwidthThrottleValKey() const;
    QString getBandwidthThrottleVal() const;
    // The panel's slider moved: "BandwidthChanged" to the daemon.
    void sendBandwidthchaged(int value) override;
    // The distributed log notification of a running operation; skipped
    // while no session-log path is set.
    virtual void postLogNotification(const QString &operation, const QString &object, const QString &status,
                                     const QString &startTime, const QString &endTime);
    // Its user info; empty while no session-log path is set.
    QVariantMap logNotificationUserInfo(const QString &operation, const QString &status, const QString &startTime,
                                        const QString &endTime) const;
    // The tab's distributed notification centre (logNotifier).
    virtual void postDistributedNotification(const QString &name, const QString &object, const QVariantMap &userInfo);
    virtual void displayBackupSummary(const QVariant &data, const QString &reason);
    virtual void backupSummaryTextViewSettings();
    // The summary panel's buttons.
    virtual void ViewLogClicked();
    virtual void CloseClicked();
    BackupSummaryPanel *mBackupCancelPanel();

    // --- Archive cleanup ---

    // The windows: the cleanup window of the Archive Cleanup buttons, the
    // selective window of rows chosen in a set table, the list window.
    ArchiveCleanupWindow *otlSyncMsgWindow();
    SelectiveCleanupWindow *mselectiveARC();
    CleanupListWindow *otlSyncDeleteListWindow();
    virtual void onSync();
    virtual void SelArchieveCleanup(const QVariantMap &pathToFolderFlag);
    // "Cleanup Now": the selective window's button starts a selective
    // search, any other sender (or none: the settings pane) the whole set.
    virtual void continueSync(QObject *sender = nullptr);
    virtual void checkForFilesToDelete(bool selective);
    virtual void sendTCPToDaemonForArchiveCleanupState(const QString &state,
                                                       const std::optional<QVariantList> &selectedPaths = std::nullopt);
    // The candidates of a legacy search, or none: the prepared list file.
    virtual void performArchiveCleanup(const std::optional<QStringList> &candidates);
    void loadTextView(const QString &path);
    void textViewClickedOnLink(const QUrl &link);
    // The list window's delete button.
    virtual void sync();
    void windowWillClose(ArchiveCleanupToolWindow *window);
    // Saves the cleanup settings the user changed; a failure is told once
    // a run (and traced).
    virtual void savePreferences();
    virtual void updatePeriodicCleanupLock();
    void automaticSync();
    void PercentageOfFilesDidChange();
    void NumberOfDaysDidChange();
    void percentageDidChange();
    qint64 mTotalPercentageOfFiles() const;
    void setMTotalPercentageOfFiles(qint64 value);
    QVariantMap Selecteddictionary() const;
    // A search or preparation started and neither ended nor cancelled.
    bool isArchiveCleanupSearchPending() const;
    // Sign-out: the cleanup windows close, their search and a deletion
    // under way stop, and nothing they still find is shown.
    void closeArchiveCleanupWindows();
    void clearArchiveCleanupSessionLog();
    // Whether the cleanup's queue has work under way.
    bool isArchiveCleanupWorking() const;
    // The delete controller's callbacks during a cleanup.
    void deleteDidStart();
    void deleteDidReceiveData(const QString &text);
    void deleteDidReceiveDataRows(const QVariantList &rows);
    void deleteDidReceiveErrors(const QString &path);
    void deleteFilesFromCleanupTablesForFilePath(const QString &batchFilePath);
    void deleteFilesForRenamedmpc(const QString &text);
    void deleteDidFinishSuccessfully();
    void deleteDidFailWithError(const QString &error);
    void deleteDidCancel();
    // Neighbours of the cleanup: the set table's contents (path to folder
    // flag), the settings pane's spinner, the file channel's "bckp", the
    // main window, the computer's folder, the listing and the delete
    // controller, the restore view's device, the sign-outs and the session
    // record.
    virtual QVariantMap getBackupSetContents() const;
    virtual void notifyDaemonOfBackupSet(const std::optional<QVariantList> &paths);
    virtual QWidget *cleanupParentWindow() const;
    virtual QString mpcNameForCleanup() const;
    virtual bool isScheduledOnlineBackupRunning() const;
    virtual QObject *cleanupDeleteController() const;
    virtual void addFileToDelete(const QString &path);
    virtual void performLogOutOnAccountCancel();
    virtual void logoutOnMachineAdopt();
    virtual void performLogoutOnComputerDelete();
    // The session upload and the day's record of the cleanup's deletion.
    void recordCleanupSession(qint64 totalFileCount, const QString &sessionFile, const QString &duration);

    // --- State other views read and set ---

    virtual void setProgressValueWithJobType(const QString &jobType);
    QString jobType() const { return mJobType; }
    virtual void setMInteractiveOperation(bool value) { mInteractiveOperationFlag = value; }
    bool mInteractiveOperation() const { return mInteractiveOperationFlag; }
    virtual void setMOtherClient(bool value) { mOtherClientFlag = value; }
    bool mOtherClient() const { return mOtherClientFlag; }
    virtual void setIsNetworkDriveBackup(bool value) { mIsNetworkDriveBackup = value; }
    bool isNetworkDriveBackup() const { return mIsNetworkDriveBackup; }
    virtual void setIsNetworkDriveBackupRunning(bool value) { mIsNetworkDriveBackupRunning = value; }
    bool isNetworkDriveBackupRunning() const { return mIsNetworkDriveBackupRunning; }
    virtual void setMBackupRunning(bool value) { mBackupRunningFlag = value; }
    bool mBackupRunning() const { return mBackupRunningFlag; }
    bool isPaused() const { return mIsPaused; }
    void setIsPaused(bool value) { mIsPaused = value; }
    bool isStopLocalBackup() const { return mIsStopLocalBackup; }
    void setIsStopLocalBackup(bool value) { mIsStopLocalBackup = value; }
    bool isChangeButtonLocked() const { return mIsChangeButtonLocked; }
    void setIsChangeButtonLocked(bool value) { mIsChangeButtonLocked = value; }
    bool shouldDisplayBackupPercentage() const { return mShouldDisplayBackupPercentage; }
    bool isProgressAnimating() const { return mIsProgressAnimating; }
    bool isBackupRunningChkForRefreshGuide() const { return mIsBackupRunningChkForRefreshGuide; }
    bool isBackupSetChange() const { return mIsBackupSetChange; }
    int operationStartType() const { return mOperationStartType; }
    QString mBackupSetFilePath() const { return mBackupSetFilePathValue; }
    void setMBackupSetFilePath(const QString &path) { mBackupSetFilePathValue = path; }
    QString backupSessionFilePath() const { return mBackupSessionFilePath; }
    void setBackupSessionFilePath(const QString &path) { mBackupSessionFilePath = path; }
    QString backupSessionErrorsFilePath() const { return mBackupSessionErrorsFilePath; }
    qint64 totalFileCount() const { return mTotalFileCount; }

    virtual void resetView();
    // The daemon's countdown to the next scheduled backup; nothing clears it.
    virtual void updateTimerDetails(const QVariant &details);
    virtual void setControlsStatus(bool enabled);
    bool controlsStatus() const { return mControlsEnabled; }
    virtual void displayGuide(bool show);

    // Web pages open through here; tests set their own.
    using PageOpener = std::function<void(const QUrl &page)>;
    void setPageOpener(PageOpener opener) { mPageOpener = std::move(opener); }

    // What the view asks of the tab list, the window and the views beside
    // it and needs answered at once; the shell that made them answers. A
    // missing answer is none.
    struct Neighbours {
        // The tab list's countdown line, its selected row, its selected
        // item, and whether the backup row is selected.
        std::function<QLabel *()> tabTimerDisplay;
        std::function<int()> tabListSelectedRow;
        std::function<int()> tabListSelectedItem;
        std::function<bool()> tabListBackupRowSelected;
        // The backup-type container the shell shows.
        std::function<DedupBackupContainerViewController *()> dedupBackupContainer;
        // The exclusion view.
        std::function<ExcludeViewController *()> excludeViewController;
        // The bandwidth view with its preferences loaded; none without it.
        std::function<OVViewController *()> bandwidthViewWithPreferences;
        // The device chosen in the restore view.
        std::function<QString()> restoreDeviceId;
        // The main window, parent of the tab's windows.
        std::function<QWidget *()> mainWindow;
    };
    void setNeighbours(Neighbours neighbours) { mNeighbours = std::move(neighbours); }
    // The answers as set; a test changes one of them here.
    Neighbours &neighbours() { return mNeighbours; }
    // The sets table asks the shell to split the network-drive data out.
    void requestSeprateNetworkDriveData() { emit seprateNetworkDriveDataRequested(); }

signals:
    // Requests to the shell and to the views beside this one; the shell
    // wires them. Each is named after the member it ends in.
    void setBackupMiniProgressHiddenRequested(bool hidden);
    void setBackupMiniPercentageRequested(const QString &text);
    void selectRowRequested(int row);
    void setDisplayRefreshGuideRequested(bool display);
    void setMFirstLoginRefreshRequested();
    void setSaveChangesBoxHiddenRequested(bool hidden);
    void displaySchedulerViewRequested();
    void displaySettingViewRequested();
    void showItemLocalBackupRequested();
    void setMLocalizablePlaceHolderRequested(const QString &placeholder);
    void showFDAControlsOnTabViewRequested(bool show);
    void resetFDAControlFramesRequested(bool mappedBoxShown);
    void ShowAlertForEncryptionVerificationRequested();
    void upgradeRequested();
    void updateUserInfoWthAccountStatusRequested(const QString &status);
    void sendErrorReportRequested();
    void checkForDevicesAndSHowAdoptWindowIsLoginTimeRequested(bool isLoginTime);
    void displayNextScheduleRequested();
    void SelectOnlineMenuItemRequested(int tag);
    void hideBackButtonRequested();
    void showBackupButtonRequested();
    void setNetworkDriveTagRequested();
    void mpcNameTextEnabledRequested(bool enabled);
    void stopCleanupProgressIndRequested();
    void selectLocalBackupStateCellRequested(int tag);
    void localBackupDestinationPathRequested(const QString &destination);
    void lockbandWidthRequested();
    void updateDetailsServerRequested(const QString &channel);
    void checkFoBackupsetLockRequested();
    void onDisconnectRequested();
    void performLogoutOnComputerDeleteRequested();
    void logoutOnMachineAdoptRequested();
    void startFullDiskTimerRequested(double seconds);
    void stopFullDiskTimerRequested();
    void shouldCheckFullDiskAccessRequested();
    void seprateNetworkDriveDataRequested();

public:

    // --- Outlets this logic enables, hides and titles ---

    QLabel *totalBackupSize() { return &mTotalBackupSize; }
    QLabel *fileNameDisplayForEnum() { return &mFileNameDisplayForEnum; }
    // Online (tag 0) or local (tag 1) backup.
    QButtonGroup *backupStateButton() { return &mBackupStateButton; }
    QPushButton *startBackupImmdtly() { return &mStartBackupImmdtly; }
    QPushButton *startMappedDriveBackupNow() { return &mStartMappedDriveBackupNow; }
    QPushButton *mBackupButton() { return &mLegacyBackupButton; }
    QPushButton *backupLocationButton() { return &mBackupLocationButton; }
    QLabel *mOpLabel() { return &mOpLabelField; }
    QLabel *backuplocationLabel1() { return &mLocationLabel1; }
    QLabel *backuplocationLabel2() { return &mLocationLabel2; }
    QPushButton *bandwidthThrottleButton() { return &mBandwidthThrottleButton; }
    QPushButton *viewExcludeButton() { return &mViewExcludeButton; }
    QPushButton *backupSettingsButton() { return &mBackupSettingsButton; }
    QPushButton *sendReportButton() { return &mSendReportButton; }
    QWidget *backupPathViewBox() { return &mBackupPathViewBox; }
    QWidget *backupPathViewBoxMappedDrive() { return &mBackupPathViewBoxMappedDrive; }
    QWidget *startBackUpView() { return &mStartBackUpView; }
    QWidget *startBackupViewMappedDrive() { return &mStartBackupViewMappedDrive; }

    // --- Set editing, network-drive pane, status line, Full Disk Access ---

    bool enumNow() const { return mEnumNow; }
    bool isCallFromSetting() const { return mIsCallFromSetting; }
    bool isBackupsetEnumerationInProgress() const { return mIsBackupsetEnumerationInProgress; }
    // The dedup size list keeps its paths and only their kinds.
    virtual void deletePlistData();
    // Stops the last-minute countdown and clears both status labels; safe
    // from any thread.
    virtual void invalidateSecondsTimer();
    // The countdown's info button.
    QPushButton *timerInfoButton() { return &mTimerInfoButton; }
    // The status line: the tab list's label, or the container's while a
    // network drive is part of the online backup (the container embeds it).
    virtual QLabel *tabTimerDisplay() const;
    QLabel *mBackupTimerDisplayButton() { return &mContainerTimerDisplay; }
    bool mMappedDriveAdded() const { return mMappedDriveAddedFlag; }
    // Whether the online pane is what the user sees.
    virtual bool shouldShowScanningUI() const;
    // The countdown texts.
    static QString timerStringText(qint64 count, bool inSeconds);
    // One tick of the last-minute countdown.
    virtual void updateTimerDetailsInSeconds();
    BackupCountdown *backupTimer() { return &mBackupTimer; }
    // The device chosen in the restore view.
    virtual QString mRestoreDeviceId() const;
    // What the status line asks of the tab list and the container.
    virtual int tabListSelectedRow() const;
    virtual int tabListSelectedItem() const;
    virtual bool tabListBackupRowSelected() const;
    virtual bool onlineBackupRadioShowsSelected() const;

    // The Full Disk Access window and the warning controls of the tab area.
    bool forcefullyClosedFDAWindow() const { return mForcefullyClosedFDAWindow; }
    virtual void presentFullDiskAccessWindow();
    virtual void closeFullDiskAccessWindow();
    virtual void setFullDiskAccessWindowLayout();
    // The folder the Full Disk Access window names and leads to.
    static QString unreadableFolder();
    FullDiskAccessWindow *fullDiskAccessWindow();
    virtual void openSecurityPrivacy();
    virtual void openFAQOfFullDiskAccess();
    virtual void skipFullDiskAccessBtnAction();
    virtual void showFDAControls(bool show);
    virtual void resetFDAControls();
    void buttonTitleColor(QPushButton *button);
    // The tab area's warning controls: laid out for the network-drive box
    // or not, and shown or hidden through the main controller.
    virtual void resetFDAControlFrames(bool mappedBoxShown);
    virtual void showFDAControlsOfMainController(bool show);
    // Whether a set table still finds files that need the access.
    virtual bool setTablesShowFDAControls() const;
    // The main controller's check of the daemon's access while the window is up.
    virtual void startFullDiskTimer(double seconds);
    virtual void stopFullDiskTimer();
    // The archive cleanup of the settings view: its alert checks, then the run.
    virtual bool checkForAlertCondition();
    virtual void cleanupCalled();
    virtual void stopIndicatorAnimation();
    // The archive cleanup's run.
    virtual void continueSync(const QVariant &sender) { continueSync(sender.value<QObject *>()); }
    // An alert with links (rich text); the code of the button pressed.
    virtual qint64 askWithLinks(const QString &richMessage, const QString &title, const QStringList &buttons);
    // The skip warning of the Full Disk Access window, as rich text.
    static QString fullDiskAccessSkipWarning();

    // The backup-set windows of the online and of the network-drive set;
    // each runs as an application-modal session.
    BackupSetWindow *backupsetWindow();
    BackupSetWindow *networksetWindow();
    bool isSaveChanges() const { return mIsSaveChanges; }
    // The saved online set, read when a window opens; empty outside a session.
    QVariantList backupSetFiles() const { return mBackupSetFiles; }
    virtual void changeBackupset();
    virtual void saveChanges();
    virtual void cancelChanges();
    // Enables Save and hides the unsaved-changes notice; a pending delayed
    // one is cancelled.
    virtual void dismissSaveChanges();
    bool isDismissSaveChangesPending() const;
    static constexpr int kDismissSaveChangesMs = 2000;
    // The trees behind the windows: selection, save, reload from disk.
    virtual QSet<QString> onlineTreeSelection();
    // The save goes to the account files' worker; done hears whether the
    // set file was written once it is on disk.
    virtual void saveOnlineTree(std::function<void(bool written)> done);
    virtual void reloadOnlineTree();
    virtual void saveNetworkDriveTree(std::function<void(bool written)> done);
    virtual void reloadNetworkDriveTree();
    // The network and external drive pane.
    virtual void changeBackupSetMappedDrive();
    virtual void saveNetworkDriveChanges();
    virtual void cancelNetworkBackepSetWindow();
    virtual void expandCollapseBtn();
    virtual void backupMappedDriveNow();
    virtual void scheduleMappedDriveOnlineBackup();
    // Neighbours of the pane: the set buttons, the container's boxes and
    // layout, the scheduler's network-drive type and back button, and the
    // set table's alert while a backup runs.
    virtual void setBackupSetSelectionButtons() {}
    virtual void collapseMappedBackupContainerBox();
    virtual void reAdjustContainerViews();
    virtual void setNetworkDriveTag();
    virtual void showSchedulerBackButton();
    virtual void doNotAllowBackupsetModification();

    // --- Neighbours ---

    // The tab list (mini progress, status line, rows).
    virtual void setBackupMiniPercentage(const QString &text);
    virtual void setBackupMiniProgressHidden(bool hidden);
    // The tab list's selected row; -1 without a tab list.
    virtual int selectedItemIndex() const;
    virtual void selectTabListRow(int row);
    virtual void setDisplayRefreshGuide(bool display);
    virtual void displaySchedulerView();
    // The countdown displays of the tab list and of the container.
    virtual void hideBackupTimerDisplays();
    // The container: its panes, its status and whether its local-backup
    // radio button shows the selected image.
    virtual void setMainUI();
    virtual void resetFrameForBackupTypeWithStatus(const QString &type, int status);
    virtual bool isLocalBackupRadioSelected() const;
    virtual bool isMappedBackupContainerBoxHidden() const;
    // The pane display steps.
    virtual void hideCircularProgress();
    virtual void showCircularProgress();
    virtual void hideBackupProgress();
    virtual void hideNetworkDriveBackupProgress();
    virtual void hideCircularProgressForMappedDrive();
    // The progress ring and "in progress" button of the online pane or of
    // the network-drive pane.
    virtual void showPaneProgress(bool networkDrive, int percentage);
    // The set table embedded again, and the computer-name label.
    virtual void setBackupsetView();
    virtual void setOpLabel(const QString &text);
    // The online tree adds the default selection; true once it is saved.
    virtual bool addDefaultBackupset();
    // The daemon is asked to enumerate the set; from any thread (a call
    // off the main thread is queued there, in the order of the calls).
    virtual void startEnumerationForFiles(const QVariant &list);
    // Set immediately before an enumeration request; the request clears them.
    virtual void setEnumNow(bool value) { mEnumNow = value; }
    virtual void setIsCallFromSetting(bool value) { mIsCallFromSetting = value; }
    // The main controller's cached quota {"USEDQUOTASIZE", "TOTALQUOTASIZE"}.
    virtual QVariantMap getQuotaDetails() const;
    // The main controller's plan-upgrade page.
    virtual void upgrade();
    virtual void setBackupOrDeleteInProgress(bool inProgress);
    // The restore view lists afresh when it is next shown.
    virtual void refreshRestoreOnlineView();
    virtual void ShowAlertForEncryptionVerification();
    // The sign-in view records the account status ("C": cancelled).
    virtual void updateUserInfoWthAccountStatus(const QString &status);
    // The device check that may end in the adopt window.
    virtual void checkForDevicesAndSHowAdoptWindowIsLoginTime(bool isLoginTime);
    // The scheduler.
    virtual bool isScheduleBackupInProgressForUserIrrespectiveOfProfile(const QString &userName) const;
    virtual void displayNextSchedule();
    virtual void SelectOnlineMenuItem(int tag);
    // The exclusion view's Save, and its tables.
    virtual void disableExcludeSaveButton(bool disable);
    // The session record's start time ("MM-dd-yyyy HH:mm:ss"); none before
    // an operation starts.
    virtual QString operationStartTime() const;
    // The session log of a running archive cleanup.
    virtual QString archiveCleanupSessionFilePath() const;

    // Whether the local backup view reports a running backup.
    bool isLocalBackupRunning() const;
    // The console user and the account user name as the daemon knows them.
    static QString consoleUserName();

    // The selected column of backupStateButton: 0 online, 1 local.
    virtual int backupStateColumn() const { return mBackupStateColumn; }
    virtual void selectBackupStateCell(int tag) { mBackupStateColumn = tag; }

    // --- Set tables ---
    // What the set tables ask of the backup view; the backup view's own
    // work fills these in.
    // The scanning spinner and its line.
    QWidget *scanIndicator() { return &mScanIndicator; }
    virtual void setScanningString(const QString &text) { mScanningStringValue = text; }
    QString scanningString() const { return mScanningStringValue; }
    QLabel *totalBackupSizeMappedDrive() { return &mTotalBackupSizeMappedDrive; }
    // The view's split view around the online set table; drops reach the
    // set tables only while its divider may be dragged.
    virtual OVSplitView *splitView() const;
    // The trees of the two online sets, owned by this view (the main
    // controller makes them when it sets the view up).
    void loadTreeControllers();

    // --- Set editing actions ---

    // The backup-type choice: 0 online, 1 local backup.
    virtual void changeBackupType(int tag);
    // The scheduler, opened with its back button or without it.
    virtual void scheduleOnlineBackupNow();
    virtual void scheduleNow();
    virtual void backupSetting();
    virtual void sendErrorReport();
    // The exclusion window (not modal) and the bandwidth window (modal); none
    // on a deduplicated account.
    virtual void openExcludeSettings();
    // The exclusion settings in their window, brought to the front.
    void showExcludeWindow();
    virtual void openBandwidthTrottle();
    ViewHostWindow *excludeWindow();
    ViewHostWindow *bandwidthWindow();
private:
    void connectSetEditingButtons();
    // Writes the window's cleanup settings; asked: the user changed them.
    // A save nobody asked for (the settings loaded back into the file) only
    // traces its failure.
    void saveCleanupSettings(bool asked);
    ViewHostWindow *mExcludeWindow = nullptr;
    ViewHostWindow *mBandwidthWindow = nullptr;

protected:
    // Every question and alert of this view: the main controller's question
    // function; the code of the button pressed (1 default, 0 alternate).
    qint64 ask(const QString &message, const QString &title, const QStringList &buttons);
    void openPage(const QUrl &page);

private:
    // Set tables.
    QWidget mScanIndicator;
    QString mScanningStringValue;
    QLabel mTotalBackupSizeMappedDrive;
    std::unique_ptr<BackupViewTreeOwner> mTreeOwner;
    std::unique_ptr<FileSystemController> mFileSysController;
    std::unique_ptr<NetworkSystemController> mNetworkSysController;
    OVSplitView *mSplitView = nullptr;
    OVSplitView *ensureSplitView();
    // The trees answer to this view and ask through the main controller.
    void attachTrees();

    // Backup Now steps.
    bool legacyQuotaAllowsBackup();
    void startAfterChecks();
    bool offerDefaultSelection();
    void endWithoutStart();
    void openSessionLogFiles();
    // The operation's "operationData"; consume clears isStopLocalBackup.
    QVariantMap operationData(bool consume);
    int operationDetailedType() const;
    // The checks and looks the Parts share.
    void disconnectCheck();
    void enableLocationButtonUnlessUnlimited();
    void setSideButtonsEnabled(bool enabled);
    void setBackupNowButtonsEnabled(bool enabled);
    void disablePaneBackupNowButton(bool networkDrive);
    void setComputerNameFieldEnabled(bool enabled);
    void reloadExclusionView(bool saveEnabled);
    void catchUp(bool showPercentage);
    void idleAfterCompletion();
    void showProgressData(const QVariantMap &progressData, bool ringOfNetworkDrive);
    void showSummaryPanel(const QString &text);
    void setNetworkDriveFieldsOfPanel(bool networkDrive);
    // Display steps: the daemon enumerates the set and no online backup
    // owns the status line, which is in view.
    bool enumerationOwnsStatusLine() const;
    void hideRing(ProgressBarView *ring, QPushButton *inProgress);

    QPointer<BackupsetViewController> mBackupsetViewController;
    QPointer<NetworkDriveBackupSetViewController> mNetworkDriveBackupSetViewController;
    QPointer<ProgressViewController> mProgressViewController;
    // Set editing, network-drive pane, status line, Full Disk Access.
    void hideTimerInfoButton();
    bool mEnumNow = false;
    bool mIsCallFromSetting = false;
    bool mIsBackupsetEnumerationInProgress = false;
    QPushButton mTimerInfoButton;
    bool onlineBackupRuns() const;
    QLabel *statusLabel();
    void clearStatusLabels();
    void showCountdownText(const QString &html);
    void endCountdown();
    // Where the status field waits, never shown, until a view places it: a
    // field without a parent that is shown is a window of its own, which
    // takes the activation from the main window.
    QWidget mContainerTimerDisplayWaiting;
    QLabel mContainerTimerDisplay{&mContainerTimerDisplayWaiting};
    bool mMappedDriveAddedFlag = false;
    BackupCountdown mBackupTimer;
    void fullDiskAccessWindowClosed();
    static QUrl fullDiskAccessFaqPage();
    bool mForcefullyClosedFDAWindow = false;
    FullDiskAccessWindow *mFullDiskAccessWindow = nullptr;
    BackupSetWindow *makeSetWindow(const QString &title, bool networkDrive);
    void setWindowClosed(bool networkDrive);
    void closeSetWindow(BackupSetWindow *window);
    void scheduleDismissSaveChanges();
    void openSetWindow(bool networkDrive);
    // saved runs once the tree's files are on disk.
    void saveSetTree(BackupSetWindow *window, bool networkDrive, std::function<void()> saved);
    void endSave(BackupSetWindow *window);
    // The rest of the online set's Save once its files are on disk.
    void onlineChangesSaved(BackupSetWindow *window, bool unchanged, bool dedup);
    void sendBackupSetChanged();
    BackupSetWindow *mBackupsetWindow = nullptr;
    BackupSetWindow *mNetworksetWindow = nullptr;
    QVariantList mBackupSetFiles;
    bool mIsSaveChanges = false;
    QTimer mDismissSaveChangesTimer;
    BackupSummaryPanel *mSummaryPanel = nullptr;
    PageOpener mPageOpener;
    Neighbours mNeighbours;
    // Archive cleanup.
    ArchiveCleanupState *archiveCleanup();
    bool isOnlineBackupUnderway(bool networkDriveToo) const;
    void alertCleanup(const QString &text);
    bool refuseCleanupWhileDeleting();
    void connectCleanupControls();
    void setCleanupNowButtonsEnabled(bool enabled);
    void runLegacySearch();
    std::function<QStringList(const QString &)> legacyEntriesSource();
    std::function<void(const QString &)> olderDatabaseSource(const std::shared_ptr<ArchiveCleanupSearch> &search);
    void archiveCleanupPrepared(bool prepared, const QString &failure, qint64 total, qint64 candidates, qint64 limit);
    static std::optional<QStringList> readShownCleanupList(const QString &path, const QByteArray &digest);
    void startCleanupDeletion(const QStringList &paths);
    void openCleanupSessionLog();
    void writeCleanupSessionLine(const QString &line, bool flush);
    QString logDeletedPath(const QString &path);
    void endCleanupDeletion();
    ArchiveCleanupState *mArchiveCleanup = nullptr;
    bool mCleanupControlsConnected = false;
    bool mArchiveCleanupPreparing = false;
    QString mJobType;
    QString mBackupSetFilePathValue;
    QString mBackupSessionFilePath;
    QString mBackupSessionErrorsFilePath;
    qint64 mTotalFileCount = 0;
    int mOperationStartType = 0;

    QLabel mTotalBackupSize;
    QLabel mFileNameDisplayForEnum;
    QButtonGroup mBackupStateButton;
    SwatchButton mStartBackupImmdtly;
    SwatchButton mStartMappedDriveBackupNow;
    QPushButton mLegacyBackupButton;
    QPushButton mBackupLocationButton;
    QLabel mOpLabelField;
    QLabel mLocationLabel1;
    QLabel mLocationLabel2;
    QPushButton mBandwidthThrottleButton;
    QPushButton mViewExcludeButton;
    QPushButton mBackupSettingsButton;
    QPushButton mSendReportButton;
    QWidget mBackupPathViewBox;
    QWidget mBackupPathViewBoxMappedDrive;
    QWidget mStartBackUpView;
    QWidget mStartBackupViewMappedDrive;

    QPushButton mArchiveCleanupButton;
    bool mInteractiveOperationFlag = true;
    bool mOtherClientFlag = false;
    bool mIsNetworkDriveBackup = false;
    bool mIsNetworkDriveBackupRunning = false;
    bool mBackupRunningFlag = false;
    bool mIsPaused = false;
    bool mIsStopLocalBackup = false;
    bool mIsChangeButtonLocked = false;
    bool mShouldDisplayBackupPercentage = false;
    bool mIsProgressAnimating = false;
    bool mIsBackupRunningChkForRefreshGuide = false;
    bool mIsBackupSetChange = false;
    bool mIsCustomBtnTap = false;
    bool mControlsEnabled = true;
    bool mGuideShown = false;
    bool mIsArchiveCleanupRunning = false;
    int mBackupStateColumn = 0;

    // Tab set-up and layout.
    QWidget *loadView() override;
    // Every widget of the tab held as a member.
    QList<QWidget *> memberOutlets();
    // Builds the view unless it is being built.
    void ensureView();
    // The page is built when its tab is first shown: what is handed over
    // before then is placed in the view once it exists.
    void viewDidLoad() override;
    bool waitsForView() const { return !isViewLoaded() && !mBuilding; }
    void layOutSummaryPane(QBoxLayout *column);
    void layOutNetworkDrivePane();
    void setUpLocationRow();
    void embed(QWidget *content, QWidget *host);
    QString computerFolderName() const;
    void setLocationRowHidden(bool hidden);
    void placeGuideImages();
    QPointer<OutletHostView> mHostView;
    QPointer<DedupBackupContainerViewController> mDedupContainerView;
    QPointer<QDialog> mKnowMorePanelWindow;
    QPointer<QPushButton> mKnowMoreButtonField;
    BackupViewColors mColors;
    QTimer mBackupLocationTimer;
    QString mOpLabelName;
    bool mAwake = false;
    bool mBuilding = false;
    bool mSetViewWaiting = false;
    bool mNetworkDriveSetViewWaiting = false;
    bool mProgressViewWaiting = false;
    bool mSetViewExtended = false;
    QFrame mHeaderBox;
    QLabel mHeaderLabel;
    SwatchButton mChangeBackupSetButton;
    QLabel mOnlineLockImage;
    SwatchButton mSchBtn;
    ProgressBarView mCustomProgressBtn;
    QPushButton mBackupIsinProgressBtn;
    QWidget mDummyView;
    QWidget mBackupViewPath;
    QWidget mBackupStateView;
    QLineEdit mLocationTextField;
    QComboBox mLocationList;
    QWidget mMappedDriveBackupSetView;
    QFrame mMappedNetworkDriveHeaderBox;
    QLabel mNetworkDriveHeaderLabelField;
    QWidget mDummyViewMappedDrive;
    SwatchButton mChangeBackupSetButtonMappedDrive;
    QPushButton mCollapseMappedDriveButton;
    SwatchButton mScheduleBackupMappedDriveBtn;
    ProgressBarView mCircularProgressMappedDrive;
    QPushButton mBackupIsinProgressMappedDriveBtn;
    QPushButton mSchedulerButton;
    QLabel mGuideImages[3];
};
