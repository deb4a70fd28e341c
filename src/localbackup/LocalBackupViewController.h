#pragma once

#include "ui/OVViewController.h"
#include "ui/ProgressBarView.h"
#include "ui/SwatchButton.h"
#include "platform/MountWatcher.h"
#include "storage/operations/FileSystemNode.h"
#include "storage/operations/ZarnFolderSizeControllerDelegateProtocol.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>

class AccountFiles;
class BackupSetTableModel;
class BackupSummaryPanel;
class DraggableTableView;
class LocalBackupLocationWindow;
class LocalDestinationModel;
class OVWifi;
class WifiDriveSearch;
class QDialog;
class QMimeData;
class QPlainTextEdit;
class ZarnFolderSizeController;
class FileSystemController;
class LocalOVDatabaseWrapper;
class LocalTreeViewController;
class OutletHostView;
class QMenu;
class QAction;
class QTableWidget;

// The local and Wi-Fi drive backup view: the destination drive, the local
// backup set, Backup Now and its checks, pause, resume and stop through the
// daemon, progress from both of the daemon's progress paths, and the summary.
class LocalBackupViewController : public OVViewController, public ZarnFolderSizeControllerDelegateProtocol {
    Q_OBJECT
public:
    explicit LocalBackupViewController(QObject *parent = nullptr);
    ~LocalBackupViewController() override;

    // Sign-in and account set-up.
    // The local set's tree: the local backup-set window's; none until the
    // window is made.
    virtual FileSystemController *fileSystemController() const;
    // The local backup-set window, made on first use.
    LocalTreeViewController *localTreeViewController();
    // Opens the local backup-set window unless a local backup runs.
    virtual void changeBackupSet();
    // Nothing to do at start-up: the view sets itself up when it is made.
    virtual void initializers() {}
    // Mounts and unmounts under the mount root are followed from sign-in on.
    virtual void monitorVolumes();
    // The online / local choice (tag 0 online).
    virtual void changeBackupType(int tag);
    // The set table's refresh every 6 seconds.
    virtual void startBackupSetTimer();
    virtual void setTableMenu();

    // Asked by the daemon's typed messages.
    // The local set was replaced from outside: the window's tree reads it.
    virtual void refreshFileSystemTree();
    // A refresh of the set table that rebuilds its rows.
    virtual void readBackupSetFromFile();
    virtual void reloadData();
    // The administrator's lock of the local set, read again and drawn.
    virtual void checkFoLocalBackupsetLock();
    // The daemon names the destination: it is shown, chosen and selected.
    virtual void setLocalBackupUI(const QString &path);

    // --- Progress (both daemon paths) ---
    // The older typed "Progress": [data, state word].
    virtual void didreceiveProgressMessage(const QVariantList &message);
    // The whole "operationProgress" object of a local backup.
    virtual void didReceiveOperationProgress(const QVariantMap &message);
    // The daemon could not be asked to run the operation: the view goes
    // back to what it showed before the request, and says why.
    virtual void didFailToSendCoreOperation(const QVariantMap &operation, const QString &message);

    virtual void setProgressValueWithJobType(const QString &jobType) { mJobType = jobType; }
    QString jobType() const { return mJobType; }
    virtual void setMInteractiveOperation(bool value) { mInteractiveOperationFlag = value; }
    bool mInteractiveOperation() const { return mInteractiveOperationFlag; }
    virtual void setMOtherClient(bool value) { mOtherClientFlag = value; }
    bool mOtherClient() const { return mOtherClientFlag; }
    virtual void setMBackupRunning(bool value) { mBackupRunningFlag = value; }
    bool mBackupRunning() const { return mBackupRunningFlag; }
    // After sign-in and once per loss of the daemon link: back to idle.
    virtual void resetView();
    virtual void setControlsStatus(bool enabled);
    // Stops the running local backup and hides its progress (sign-out,
    // closing, an ejected destination, the stop button).
    virtual void stopLocalBackup();
    // A sign-out collapses the progress box and stops the refresh timer.
    virtual void collapseProgressBox();
    virtual void stopTimer();
    bool controlsStatus() const { return mControlsEnabled; }

    // --- Requests ---
    void backupNow();
    void pauseLocalBackup();
    void pauseProcess() { sendOperationToDaemonWithAction(1); }
    void resumeProcess() { sendOperationToDaemonWithAction(2); }
    // The scheduler's stop of a running scheduled local backup: the
    // progress stays until the daemon reports the end.
    void stopProcess();
    // The scheduler's second stop, in the schedule's account name.
    void sendScheduleStopForUser(const QString &userName);
    void updateLocalSchedulerInBrowser();
    void ViewLogClicked();
    void CloseClicked();
    // The local backup operation with this action (0 start ... 3 stop).
    void sendOperationToDaemonWithAction(int action);
    // The test of whether the destination may be written (tests play a
    // drive without permission; the program runs as an ordinary user).
    using WritabilityTest = std::function<bool(const QString &path)>;
    void setWritabilityTest(WritabilityTest test) { mWritabilityTest = std::move(test); }

    // --- Progress display ---
    void resetViewPreBackup();
    void resetViewPostBackup();
    void initOperationStart(const QString &status);
    // The summary of a job from the daemon's statistics.
    void displaySummaryWithStatistics(const QVariantMap &statistics);
    // The summary of the typed progress path.
    void displayLocalBackupSummary(const QVariantMap &data, const QString &closing);
    BackupSummaryPanel *mBackupCancelPanel();
    qint64 totalFileCount() const { return mTotalFileCount; }
    bool isPaused() const { return mIsPaused; }
    bool shouldDisplayBackupPercentage() const { return mShouldDisplayBackupPercentage; }
    bool isProgressAnimating() const { return mIsProgressAnimating; }
    bool isBackupSetChange() const { return mIsBackupSetChange; }
    bool isLocalBackupRunningChkForRefreshGuide() const { return mIsLocalBackupRunningChkForRefreshGuide; }
    QString mCurrentDestinationDrive() const { return mCurrentDestination; }

    // --- Members of the set and destination parts called here ---
    // The remembered destination volume of the account, or nothing.
    QString fetchVolumeName();
    // Opens the Scheduler set to a local backup.
    virtual void scheduleLocalBackupNow();
    // The local backup set as the set table shows it (paths).
    QStringList localBackupSetArray() const;
    QList<FileSystemNode> localBackupSetRows() const;
    // Rows of paths without sizes (the set before its first refresh).
    void setLocalBackupSetArray(const QStringList &paths);
    void setBackupSetArray(const QList<FileSystemNode> &rows);
    void addRemoveDefaultMessage();
    bool isLocalBackupButtonLocked() const { return mIsChangeButtonLocked; }

    // The destination drive: the volume pop-up, the chosen volume's name,
    // a remembered volume that is not mounted, and the path control.
    virtual QComboBox *volumesPopUpButton() { return &mVolumes; }
    // The scheduler enables and disables the pop-up; while a Wi-Fi share is
    // mounted it stays locked whatever is asked.
    void setVolumesPopUpEnabled(bool enabled);
    // The one current destination: the pop-up and the destination text show
    // it, Backup Now and the shell read it.
    virtual void setMLocalVolume(const QString &name);
    QString mLocalVolume() const { return mLocalVolumeName; }
    virtual void addLastSelectedDestinationVolumeIfEjected(const QString &name);
    virtual void selectVolumeRow();
    virtual QWidget *localBackupDestinationPath() { return &mDestinationPath; }

    // --- Layout ---
    // Selects a cell of localBackupStateButton by tag (1 local backup).
    virtual void selectLocalBackupStateCell(int tag);
    virtual void setIsCustomBtnTap(bool value) { mIsCustomBtnTap = value; }
    bool isCustomBtnTap() const { return mIsCustomBtnTap; }
    virtual void showBackupProgress();
    void hideLocalProgress();
    // The running job's progress moves from the pane to the tab list.
    virtual void hideAndShowProgressBar(bool clearCustomTap);
    // Hides (YES) or shows the four guide images of the view.
    virtual void hideAndShowVisualHelp(bool hidden);
    void hideFourthBoxCompletely();
    void showFourthBoxCompletly();
    void customProgressBtnAction();
    void hideCircularProgress();
    void showCircularProgress() {}
    void pauseToResume();
    void resumeToPause();
    void isBackupRunningOrPaused();
    void backupSummaryTextViewSettings();
    // Each appearance: the lock, the titles and colours again.
    void viewWillAppear();
    void themeChanged() override { viewWillAppear(); }
    // The set table: a click outside the rows clears the selection; the
    // context menu's remove items follow the lock.
    void singleClick();
    // A right click on a row (-1: outside the rows) validates the menu.
    void tableRightClicked(int row);
    bool validateMenuItem(QAction *item);

    // What the backup-type container hosts and reads: the file-type box
    // (its header), the progress path box and the backup-type choice.
    QWidget *localFileTypeBox()
    {
        if (!mFileTypeBox) {
            mFileTypeBox = new QWidget;
            mFileTypeBox->setObjectName(QStringLiteral("localFileTypeBox"));
        }
        return mFileTypeBox;
    }
    QWidget *LocalbackupViewPath() { return &mProgressPathBox; }
    QButtonGroup *localBackupStateButton() { return &mLocalBackupStateButton; }
    // The local set's "Change..." button and the lock shown while an
    // administrator locks the local set.
    SwatchButton *localChangeBackupSetButton() { return &mLocalChangeBackupSetButton; }
    QLabel *localLockImage() { return &mLocalLockImage; }
    void setIsChangeButtonLocked(bool value) { mIsChangeButtonLocked = value; }
    bool isChangeButtonLocked() const { return mIsChangeButtonLocked; }
    // The Wi-Fi drives offered as destinations follow the network's name.
    virtual void removeWifiDeviceFromList(const QString &networkName);
    virtual void addWifiDeviceToList(const QString &networkName);
    virtual void removeLastSeletedVolumeFromMenu();
    // The local-drive database wrapper the view makes at set-up; the shell
    // asks for it on a destination change.
    LocalOVDatabaseWrapper *returbDB() const { return mFileListDbQuery.get(); }
    // The path button under the destination and the used-space text.
    QPushButton *mBackupPathBtn() { return &mBackupPathButton; }
    virtual void updateLocalBackupUsedSapce();

    // --- Outlets ---
    QWidget *startBackupView() { return &mStartBackupView; }
    QWidget *localProgressView() { return &mLocalProgressView; }
    QWidget *dummyView() { return &mDummyView; }
    QWidget *mBoxFour() { return &mBoxFourView; }
    QPushButton *localStartBackupImmdtly() { return &mLocalStartBackupImmdtly; }
    QPushButton *scheduleBtn() { return &mScheduleBtn; }
    QPushButton *mPauseButton() { return &mPauseBtn; }
    QPushButton *mStopButton() { return &mStopBtn; }
    QPushButton *localBackupLocationButton() { return &mLocalBackupLocationButton; }
    ProgressBarView *customProgressBtn() { return &mCustomProgressBtn; }
    QPushButton *backupIsinProgressBtn() { return &mBackupIsinProgressBtn; }
    QProgressBar *mLevelIndicator() { return &mLevel; }
    QProgressBar *mProgressIndicator() { return &mSpinner; }
    QLabel *mPercentageLabel() { return &mPercentage; }
    QLabel *mEstimatedTime() { return &mEstimated; }
    QLabel *mElapsedTime() { return &mElapsed; }
    QLabel *mSpeedTextLabel() { return &mSpeed; }
    QLabel *mProcessStatusLabel() { return &mProcessStatus; }
    QLabel *mFilePathLabel() { return &mFilePath; }
    QLabel *mDefaultLabel() { return &mDefault; }
    DraggableTableView *mLocalBackupSetTableView() { return mSetTable; }
    QAction *removeSelectedFromBackupSet() { return mRemoveSelected; }
    QAction *removeAllFromBackupSet() { return mRemoveAll; }
    QList<QWidget *> visualHelps();

    // --- The set table ---
    // A refresh of the rows: forced, or by the timer's rule.
    void UpdateLocalBackupSetSize(bool forced);
    QTimer *mTimer() { return &mSetTimer; }
    BackupSetTableModel *setTableModel() const { return mSetModel; }
    QLabel *mEstimatedLocalBackupSetSizeLabel() { return &mEstimatedLocalBackupSetSizeLabelView; }
    bool showFDAControls() const { return mShowFDAControls; }
    void setMLocalBackupSetTableViewBGColor();
    void sortSetTable(const QString &key, bool ascending);
    bool validateDrop(const QMimeData *data) const;
    bool acceptDrop(const QMimeData *data);
    void removeSelectedItems();
    void removeAllItems();
    void deleteIndexes(const QList<int> &rows);
    void deleteChosenItems();
    void doNotDeleteSelectedItems();
    void doNotAllowBackupsetModification();
    void SendBackupSetChangeMessageToDaemon();
    void updateLocalDataPersistance();
    QDialog *mFileListingPanel();
    QStringList mFilesPathsToBeDeleted() const { return mPathsToBeDeleted; }
    // Used space on the destination.
    QLabel *mSpaceUsed() { return &mSpaceUsedLabel; }
    void FolderSizeCalculationDidFinishSuccessfullyWithOutput(ZarnFolderSizeController *controller,
                                                              const QVariantMap &output) override;
    void FolderSizeCalculationDidFailWithError(const QString &error, ZarnFolderSizeController *controller) override;
    void setSizeToTextField(const QString &text);
    void handleFDAControls();
    void OnlineHelp();
    void openLocalBkpDirectory();
    // A single click on the used space measures it again.
    void viewWasClicked(int clickCount);
    void refreshUsedSpace() { updateLocalBackupUsedSapce(); }
    void restoreNow() { emit restoreNowRequested(); }
    // The scheduler's form without choosing the local backup type.
    void scheduleNow() { emit displaySchedulerViewRequested(); }
    void localBackupSetting() { emit localBackupSettingRequested(); }
    void sendErrorReport() { emit sendErrorReportRequested(); }
    // The exclusion settings, in the one window that hosts them.
    void ViewExclude() { emit ViewExcludeRequested(); }

    // --- Destinations ---
    QList<QVariantMap> volumesDetails() const;
    LocalDestinationModel *volumesController() const { return mDestinations; }
    QList<QVariantMap> wifiDevices() const { return mWifiDevices; }
    QString mLastUnmountedDevice() const { return mLastUnmounted; }
    QString latestDrive() const { return mLatestDrive; }
    bool mIsWifiVolumeClicked() const { return mWifiVolumeClicked; }
    bool fromWifi() const { return mFromWifi; }
    QProgressBar *mountProgress() { return &mMountProgress; }
    void addVolumesToPopupButton();
    void addWifiNameToList();
    void updateVolumes(bool mounted, const QVariantMap &userInfo);
    platform::MountWatcher *mountWatcher() const { return mMountWatcher; }
    // A pop-up choice: its title becomes the destination, then clickedDestMenu.
    void popUpItemChosen(int index);
    void clickedDestMenu();
    // The location window (made on first use) and its actions.
    LocalBackupLocationWindow *localBackupLocation();
    void localBackupVolumes();
    void showLocalBackupLocation();
    void selectVolume();
    void closeVolumeWindow();
    // Wi-Fi drives found on the network: a search adds each drive whose
    // name is not listed yet; the location window's refresh starts another.
    virtual void routerConnectedWifiDevices();
    void refreshWifiDeviceLocation();
    WifiDriveSearch *wifiDriveSearch();
    void createDBPathsXML(const QString &wrappedId, const QString &serverRoot);
    void expendCollapseBtnAction();

signals:
    // --- Set table and destinations: the shell wires them.
    void showFDAControlsRequested(bool show);
    // The chosen destination was unmounted: a running restore learns of it,
    // the drive's re-index and a running drive search stop.
    void destinationVolumeEjected();
    // Online backup chosen in the online / local choice.
    void onlineBackupTypeChosen();
    void expandOnlineBoxRequested();
    // An online backup runs while the type changes: its progress gives way.
    void onlineProgressHiddenRequested();
    // The restore view reads the drive's device list again.
    void getNickNameRequested();
    // A volume was mounted or unmounted: the restore view chooses its local
    // restore drive again from this view's destinations.
    void selectLocalRestoreDestinationRequested();
    // After displaySchedulerViewRequested: the scheduler's local backup form.
    void scheduleLocalBackupNowRequested();
    void restoreNowRequested();
    void localBackupSettingRequested();
    void sendErrorReportRequested();
    void ViewExcludeRequested();
    // A destination drive was chosen, came back or was mounted over Wi-Fi
    // ("UnmountedVolumnPath", "WifiVolumeMounted").
    void destinationDriveSelected(const QVariantMap &userInfo);
    // The local backup-set window asks the tab list to hide its unsaved-changes box.
    void saveChangesBoxHiddenRequested(bool hidden);
    // Requests to the shell and to the views beside this one; the shell
    // wires them. Each is named after the member it ends in.
    void setBackupMiniProgressHiddenRequested(bool hidden);
    void setBackupMiniPercentageRequested(const QString &text);
    void selectRowRequested(int row);
    void setDisplayRefreshGuideRequested(bool display);
    void mpcNameTextEnabledRequested(bool enabled);
    void loadTableViewsRequested();
    // The online backup view's backup-location button.
    void backupLocationButtonEnabledRequested(bool enabled);
    // The backup container shows the pane of this tag (1 local).
    void changeBackupTypeRequested(int tag);
    void ShowAlertForEncryptionVerificationRequested();
    void displaySchedulerViewRequested();
    // The restore view lists its drive again.
    void refreshRemoteViewRequested(const QVariant &argument);
    void resetFDAControlFramesRequested(bool mappedBoxShown);

protected:
    QWidget *loadView() override;

private:
    std::unique_ptr<LocalOVDatabaseWrapper> mFileListDbQuery;
    // Set table and destinations.
    AccountFiles &files() const;
    OVWifi *wifiController() const;
    bool refusesEdit();
    FileSystemController *setTree();
    bool restoreSetFromCopy();
    void closeListingPanel();
    void handleTimeMachinePathRemoval(const QStringList &removed);
    void stopUsedSpaceIndicator();
    void addMenuItem(const QString &title, bool wifi);
    void removeMenuItems(const QString &title);
    void selectMenuItem(const QString &title);
    // The account's remembered destination (its multi-computer entry)
    // follows each choice.
    void recordDestinationChoice(const QString &name);
    static bool containsRow(const QList<QVariantMap> &rows, const QString &name);
    void addNewWifiDeviceItem(const QString &networkName);
    void removeWifiItem(const QString &networkName);
    void volumeDidMount(const QString &name);
    void volumeDidUnmount(const QString &name, const QString &devicePath);
    void setMountingControlsEnabled(bool enabled);
    void wifiMountEnded(bool mounted, const QString &mountPoint);
    void wifiDriveFound(const QVariantMap &row);
    void showWifiDriveSearching(bool searching);
    WifiDriveSearch *mWifiDriveSearch = nullptr;
    QTimer mSetTimer;
    BackupSetTableModel *mSetModel = nullptr;
    bool mTableMenuAttached = false;
    bool mShowFDAControls = false;
    QStringList mPathsToBeDeleted;
    QPointer<QDialog> mPanel;
    QPointer<QPlainTextEdit> mTheTextView;
    QPointer<QPushButton> mDeleteSelectedFiles;
    std::unique_ptr<ZarnFolderSizeController> mFolderSizeController;
    QLabel mEstimatedLocalBackupSetSizeLabelView;
    QProgressBar mLocalBackupSpaceProgressIndicator;
    LocalDestinationModel *mDestinations = nullptr;
    QList<QVariantMap> mWifiDevices;
    QString mLastUnmounted;
    QString mLatestDrive;
    bool mWifiVolumeClicked = false;
    bool mFromWifi = false;
    QVariantMap mWifiDriveName;
    QProgressBar mMountProgress;
    QPointer<platform::MountWatcher> mMountWatcher;
    QPointer<LocalBackupLocationWindow> mLocationWindow;
    // The progress messages of the daemon.
    void operationReceivedProgressDataWithData(const QVariantMap &data);
    void operationEnumCompletedWithData();
    void didReceiveCompleteOperationProgress(const QVariantMap &message);
    bool shouldDisplaySummaryForOperationWithDetails(const QVariantMap &message) const;
    // The typed path's callbacks.
    void operationDidStart();
    void backupsetSizeCalculationDidFinishSuccessfully();
    void operationDidReceiveData(const QVariantMap &data);
    void operationDidFinishSuccessfully(const QVariantMap &data);
    void operationDidFailWithObject(const QVariantMap &data);
    void operationDidCancel(const QVariantMap &data);
    void operationDidFailWithOverQuota();
    // Shared steps of both paths.
    void applyProgressData(const QVariantMap &progressData);
    void showSpinner();
    void showLevelBar();
    // The first report of a job: the percentage once the files are
    // counted, the spinner until then.
    void showFileCountKnown(bool known);
    void backToIdleControls();
    // The progress fields of a start: emptied, the pop-up and the online
    // location button off, the status text shown.
    void prepareProgressFields(const QString &status);
    // The first steps of every end on the typed path.
    void endTypedJob();
    void failureReset();
    void refreshAfterJob(bool dedupRefreshDelay);
    void setOnlineBackupLocationByPlan();
    void presentSummary(const QString &text);
    void localDiskOperationActive(bool active);
    QString currentDestinationDrive() const;
    bool isWritable(const QString &path) const;
    void trace(const QString &text) const;
    void buildOutlets();
    void buildNavigation();
    void applyColours();
    QList<QWidget *> memberOutlets();
    OutletHostView *buildPane();

    // Running state.
    QString mJobType;
    bool mInteractiveOperationFlag = true;
    bool mOtherClientFlag = false;
    bool mBackupRunningFlag = false;
    bool mControlsEnabled = true;
    bool mIsCustomBtnTap = false;
    bool mIsPaused = false;
    bool mShouldDisplayBackupPercentage = false;
    bool mIsProgressAnimating = false;
    bool mIsBackupSetChange = false;
    bool mIsLocalBackupRunningChkForRefreshGuide = false;
    bool mIsWifiDevice = false;
    bool mDisableUI = false;
    bool mIsChangeButtonLocked = false;
    qint64 mTotalFileCount = 0;
    int mClickedRow = -1;
    QString mLocalVolumeName;
    QString mCurrentDestination;
    WritabilityTest mWritabilityTest;

    // Outlets.
    QPointer<LocalTreeViewController> mLocalTreeView;
    QPointer<OutletHostView> mHostView;
    QPointer<BackupSummaryPanel> mSummaryPanel;
    // Hosted by the backup container in its header, apart from the pane.
    QPointer<QWidget> mFileTypeBox;
    QWidget mProgressPathBox;
    QWidget mLocalProgressView;
    QWidget mDummyView;
    QWidget mStartBackupView;
    QWidget mBoxOneView;
    QWidget mBoxTwoView;
    QWidget mBoxThreeView;
    QWidget mBoxFourView;
    QButtonGroup mLocalBackupStateButton;
    QComboBox mVolumes;
    QLabel mVolumesLabel;
    QLabel mDestinationPath;
    SwatchButton mLocalChangeBackupSetButton{tr("Change...")};
    QLabel mLocalLockImage;
    QPushButton mBackupPathButton;
    QPushButton mUsedSpaceCalButton;
    QLabel mTitleLabel;
    QPushButton mOnlineHelpButton;
    QPushButton mExpendCollapseBtn;
    QPushButton mRestoreNowBtn;
    QPushButton mLocalSchedulerButton;
    QPushButton mLocalBackupSettingsButton;
    QPushButton mViewExcludeButton;
    QPushButton mLocalSendReportButton;
    SwatchButton mLocalStartBackupImmdtly;
    SwatchButton mScheduleBtn;
    SwatchButton mPauseBtn;
    SwatchButton mStopBtn;
    QPushButton mLocalBackupLocationButton;
    QPushButton mBackupNowButton;
    QPushButton mHideProgressButton;
    ProgressBarView mCustomProgressBtn;
    QPushButton mBackupIsinProgressBtn;
    QProgressBar mLevel;
    QProgressBar mSpinner;
    QLabel mPercentage;
    QLabel mEstimated;
    QLabel mElapsed;
    QLabel mSpeed;
    QLabel mProcessStatus;
    QLabel mFilePath;
    QLabel mDefault;
    QLabel mSpaceUsedLabel;
    QLabel mLocalBackupSetVisualHelp;
    QLabel mLocalDestinationPathVisualHelp;
    QLabel mScheduleNowVisualHelp;
    QLabel mBackupNowVisualHelp;
    DraggableTableView *mSetTable = nullptr;
    QMenu *mTableMenu = nullptr;
    QAction *mRemoveSelected = nullptr;
    QAction *mRemoveAll = nullptr;
};
