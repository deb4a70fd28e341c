#pragma once

#include "ui/OVViewController.h"

#include <QAction>
#include <QMenu>
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "backupset/TreeViewController.h"
#include "foundation/net/ProxyGate.h"
#include "restore/RestoreOutlineRules.h"
#include "restore/RestoreProgressState.h"
#include "restore/RestoreRequest.h"
#include "restore/RestoreSetFiles.h"
#include "restore/RestoreSetOwner.h"
#include "restore/RestoresetViewController.h"
#include "restore/SearchViewController.h"
#include "restore/TrashDeduplicationViewController.h"
#include "restore/TrashViewController.h"
#include "restore/VersionViewController.h"
#include "storage/legacy/RSyncListingControllerDelegateProtocol.h"
#include "storage/operations/RemoteOperationView.h"
#include "storage/operations/ZarnFolderSizeControllerDelegateProtocol.h"
#include "storage/operations/ZarnListingControllerDelegateProtocol.h"
#include "storage/rest/ZarnRESTListingControllerDelegateProtocol.h"
#include "ui/BackupSummaryPanel.h"
#include "ui/ProgressViewController.h"
#include "ui/ProgressViewDelegateProtocol.h"
#include "ui/ViewLook.h"

class BackupSummaryPanel;
class FileListRows;
class ExclusionFilePanel;
class ProgressViewController;
class SearchViewController;
class TrashDeduplicationViewController;
class TrashViewController;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TrustedDeviceCheck;
class RestoreOutlineView;

class OVRenameController;
class RemoteFileCommands;
class ScriptURLConnection;
class AdoptAnotherComputerViewController;
class AdoptModalRunner;
class OVDeviceController;
class RemoteViewControllerAdopt;
class RestoreVersionHistory;
class RestoreReindexHost;
class QTimer;
class QDialog;
class QDateTimeEdit;
class QCalendarWidget;

// Sees the double click on Restore Now, so that the click it ends with is
// dropped.
class RestoreButtonClickFilter : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The click to drop, once.
    bool takeIgnoredClick();

private:
    bool mIgnoreNextClick = false;
};

// The restore view: browses the account and drives and runs restores.
class RemoteViewController : public OVViewController,
                             public ZarnListingControllerDelegateProtocol,
                             public ZarnRESTListingControllerDelegateProtocol,
                             public RSyncListingControllerDelegateProtocol,
                             public TreeViewControllerProtocol,
                             public SavesOnToggleDelegate,
                             public RemoteOperationView,
                             public RestoreSetOwner,
                             public ProgressViewDelegateProtocol,
                             public ZarnFolderSizeControllerDelegateProtocol {
    Q_OBJECT
public:
    explicit RemoteViewController(QObject *parent = nullptr);
    ~RemoteViewController() override;

    // Sign-in and account set-up.
    virtual void initializers();
    virtual void restoreInitialise();
    virtual void setMenuForRemoteView();
    virtual void resetOnlieRestoreUI();
    virtual void setRestoreDestinationUI();
    virtual void setTableColumnHeader();
    virtual void setRemoteGuideCalledOnce(bool shown);
    // Tells the daemon the account's root device; none: the device listed last.
    virtual void writeInRootDeviceInfoForUser(const QString &user, const QVariant &info);

    void setProgressViewController(ProgressViewController *controller) { mProgressViewController = controller; }
    ProgressViewController *progressViewController() const { return mProgressViewController; }
    // The views whose restores end here.
    void setSearchViewController(SearchViewController *view)
    {
        mSearchView = view;
        // The search view restores its results through this view.
        if (view)
            view->setRemoteView(this);
    }
    void setTrashViewController(TrashViewController *view) { mTrashView = view; }
    void setTrashDeduplicationViewController(TrashDeduplicationViewController *view) { mDedupTrashView = view; }
    void setRestoresetViewController(::RestoresetViewController *controller) { mRestoresetViewController = controller; }
    ::RestoresetViewController *RestoresetViewController() const { return mRestoresetViewController; }
    void setVersionViewController(VersionViewController *controller);

    // Asked by the daemon's typed messages.
    virtual void didreceiveProgressMessage(const QVariantList &message);
    virtual void willStartVersionRestore(const QVariant &destination);
    // details: the profile to tell, or the finished operation itself.
    virtual void didFinishVersionRestore(const QVariant &destination, const QVariant &details);
    virtual void didDownloadLatestVersionForFile();
    virtual void versionRestoreDidCancel();
    virtual void checkForDevicesAndSHowAdoptWindowIsLoginTime(bool isLoginTime);
    virtual void addDestinationsToPopupButton();
    // Lists the restore tree again from the account's listing.
    virtual void authList();
    virtual void setRestoreDestination(const QString &path);
    // The online device list: per device an array whose element 0 is its id.
    virtual QVariantList onlineDeviceList() const;
    virtual void setOnlineSelectedIndex(int index) { mOnlineSelectedIndex = index; }
    int onlineSelectedIndex() const { return mOnlineSelectedIndex; }
    // Throws the tree away and lists the root again. The sender: nothing, a
    // button (the Refresh button carries the tag 1001), or a text ("authList"
    // and "loginTime" after sign-in, "changeUser" after a change of user, the
    // distributed notification's name).
    virtual void refresh(const QVariant &sender);

    // --- Devices of a deduplicated account (RemoteViewControllerAdopt.cpp) ---
    OVDeviceController *deviceController();
    // The adopt window while it is open.
    AdoptAnotherComputerViewController *mAdoptCompViewController();
    void setAdoptModalRunner(AdoptModalRunner *runner);
    // Closes the device-added window (before the quota-exceeded alert).
    void createBucketShowSuccessAccepted();
    void showAdoptComputerViewIsLogin(bool isLoginTime, const QString &errorText);
    void showLinkErrorWindowWithMessage(const QString &text);
    void showAdoptErrorWindowWithMessage(const QString &text);
    void showSuccessFailureBucketCreated(bool success, const QString &nickname);
    void showSuccessForAdoptingDevice(bool success, const QString &nickname = QString());
    void postActionOnAdoptOrLinkCreateFailure(const QString &text);
    void resetPrivateKeyAttemptsCount();
    bool isNewlyBucketCreated() const;
    void setIsNewlyBucketCreated(bool value);
    bool shouldCallSuccessfulLogin() const { return mShouldCallSuccessfulLogin; }
    void setShouldCallSuccessfulLogin(bool value) { mShouldCallSuccessfulLogin = value; }
    qint64 refreshBtnTag() const { return mRefreshBtnTag; }
    void setRefreshBtnTag(qint64 tag) { mRefreshBtnTag = tag; }
    bool getResponse() const { return mGetResponse; }
    void setGetResponse(bool value) { mGetResponse = value; }
    // The restore view's parts the device check touches; the view fills them.
    virtual void setNickNameMenu();
    virtual void noData();
    virtual void getNickName();
    // Starts listing one folder: type 0 the account, 1 the backup drive.
    virtual void fetchFilesFromServerAtPath(const QString &path, int type);
    virtual void setSnapShotForDedupEnabled(bool enabled);
    virtual void setDevicePopUpsEnabled(bool enabled);
    virtual void setRefreshButtonEnabled(bool enabled);

    // The whole "operationProgress" object of a restore.
    virtual void didReceiveOperationProgress(const QVariantMap &message);
    virtual void didReceiveOperationProgressForVersion(const QVariantMap &message);
    // The daemon could not be asked: a start goes back to idle, a stop shows
    // the restore running again; both say why.
    virtual void didFailToSendCoreOperation(const QVariantMap &operation, const QString &message);

    virtual void setIsTrashTreeViewRestoreRunning(bool value) { mIsTrashTreeViewRestoreRunning = value; }
    bool isTrashTreeViewRestoreRunning() const { return mIsTrashTreeViewRestoreRunning; }
    virtual void setMOtherClient(bool value) { mProgressState.mOtherClient = value; }
    bool mOtherClient() const { return mProgressState.mOtherClient; }
    virtual void setMIsLocalDiskRestore(bool value) { mIsLocalDiskRestoreFlag = value; }
    bool mIsLocalDiskRestore() const { return mIsLocalDiskRestoreFlag; }
    virtual void setIsOnlineRestoreRunning(bool value) { mIsOnlineRestoreRunning = value; }
    bool isOnlineRestoreRunning() const { return mIsOnlineRestoreRunning; }
    virtual void setIsInteractive(bool value) { mProgressState.isInteractive = value; }
    bool isInteractive() const { return mProgressState.isInteractive; }
    virtual void setIsRestoreRunning(bool value) { mProgressState.isRestoreRunning = value; }
    bool isRestoreRunning() const { return mProgressState.isRestoreRunning; }
    // The running state back to idle (the daemon link dropped).
    virtual void resetView();

    // The device (and its nickname) chosen for restore on deduplicated accounts.
    void setMRestoreDeviceId(const QString &value);
    QString mRestoreNickName() const { return mRestoreNickNameValue; }
    void setMRestoreNickName(const QString &value);

    bool isSnapShotForDedup() const { return mIsSnapShotForDedup; }
    void setIsSnapShotForDedup(bool value) { mIsSnapShotForDedup = value; }
    bool isSnapShotRestoreRunning() const { return mIsSnapShotRestoreRunning; }
    void setIsSnapShotRestoreRunning(bool value) { mIsSnapShotRestoreRunning = value; }
    virtual void backButtonAction(const QString &sender);
    void reloadData() override;
    // Stops the running restore (sign-out, closing, the scheduler).
    virtual void stopProcess();
    // Stops a scheduled restore of the account user.
    virtual void sendScheduleStopForUser(const QString &userName);
    // Selects the cell of the restore-kind radio group with the tag.
    virtual void selectRadioBtnCellWithTag(int tag);
    // The local database re-indexing.
    virtual void stopReIndexing();
    // What a sign-out resets here; the restore view fills them.
    virtual void removeVersionView();
    virtual void cancelAllListings();
    virtual void setSelectedMenuTitle(const QString &title);
    virtual void setRestoreSetLocalRemote(bool local);
    virtual void shouldHideButtons(bool hide);
    // The trusted-device window of a restore is open.
    virtual bool isTrustedDeviceWindowVisible() const;

    // An online restore asks the account to trust this computer first.
    void startRestoreOperationWithType(int kind);
    TrustedDeviceCheck *trustedDeviceCheck();
    virtual void sendDaemonOperationDataFortype(int kind);
    // An abandoned restore: the code window's texts and countdown cleared
    // and, unless the computer was trusted, the waiting restore undone.
    virtual void resetRestoreControls();
    // Completes a description (none: the mode's own) and sends it.
    void sendOperationToDaemonWithDetails(const std::optional<QVariantMap> &details, int action);
    // Restore Now.
    void RstoreFileFromServer();
    // The progress display of a new restore: no percentage, a cleared panel.
    void resetProgressUI();
    // Tree items dropped on a folder.
    void restoreFileFrom(const QList<TreeViewNodePtr> &nodes, const QString &dropFolder);
    void startRestoreForDraggedFiles();
    bool isSearchRestore() const { return mIsSearchRestore; }
    void setIsSearchRestore(bool value) { mIsSearchRestore = value; }
    bool isTrashSearchRestore() const { return mIsTrashSearchRestore; }
    void setIsTrashSearchRestore(bool value) { mIsTrashSearchRestore = value; }
    bool isDragDropRestore() const { return mIsDragDropRestore; }
    QString dragDropRestoreLocation() const { return mDragDropRestoreLocation; }
    int draggedFileCount() const { return int(mDraggedFiles.size()); }
    qint64 selectedTag() const { return mSelectedTag; }
    void setSelectedTag(qint64 tag) { mSelectedTag = tag; }
    int restoreOperationType() const { return mRestoreOperationType; }
    bool shouldDisplayRestorePercentage() const { return mProgressState.shouldDisplayRestorePercentage; }
    qint64 mTotalFileCount() const { return mTotalFileCountValue; }
    QString mRestoreSessionFilePath() const { return mRestoreSessionFilePathValue; }

    // Asked by the tab list.
    virtual void displayRefreshGuide(bool show);
    virtual void displayGuide(bool show);
    // The help page of the view; the main window's help button while it is in front.
    virtual void onlineHelp();
    // The title of the source chosen in mDestination.
    virtual QString mDestinationTitle() const;
    virtual void showProgressView();
    // Shows the tree of the backup drive: the second source of mDestination,
    // applied (the local backup pane's Restore, a drive restore met through
    // another client).
    virtual void showRestoreView();
    void removeProgressView();
    void showVersionView();
    void showAndHideRestoreSetView();
    bool isProgressViewShown() const { return mProgressViewShown; }
    bool isVersionViewShown() const { return mVersionViewShown; }
    // ProgressViewDelegateProtocol
    void toggleProgressView(ProgressViewController *panel, bool hidden) override;
    void pauseProcess(ProgressViewController *panel) override;
    void resumeProcess(ProgressViewController *panel) override;
    void stopProcess(ProgressViewController *panel) override;
    // The summary window of a finished restore and its buttons.
    BackupSummaryPanel *mRestoreSummaryPanel();
    void CloseClicked();
    void ViewLogClicked();
    void LocateClicked();
    // Text fields: a tree cell's name keeps no "/", "\", ":", "*", "<",
    // ">" or "|"; such an edit gives the previous name back.
    static QString cellNameAfterEdit(const QString &text, const QString &previous);
    void controlTextDidBeginEditing(const QString &text);
    // The text the cell keeps.
    QString controlTextDidChange(const QString &text);
    // The tag of the source chosen in radioBtn (0 the online account).
    virtual int radioBtnTag() const;
    virtual void toggleProgressView(bool hidden);
    // --- Listing the restore tree (RemoteViewControllerListing.cpp) ---
    // The port argument of the transfer utility.
    static QString portParam();
    bool isW2Account() const override;
    QString mRestoreDeviceId() const override { return mRestoreDeviceIdValue; }
    // A folder a drive deletion found goes to the search view's list.
    void shouldAddFolderToDelete(const QString &folderPath) override
    {
        mFoldersToDelete.append(folderPath);
        if (mSearchView)
            mSearchView->addMListOfFolderDeleteResult(folderPath);
    }
    QStringList foldersToDelete() const { return mFoldersToDelete; }
    // The deferred refresh after a change of user (deduplicated accounts).
    void refreshAfterDelay();
    // Lists the root again without cancelling anything.
    void reload(const QVariant &sender = QVariant());
    void showHiddenVisualHelp(const QVariant &sender = QVariant());
    // Running listing controllers, oldest first.
    QList<QObject *> mZarnlistingControllerObjects() const;
    quint64 attemptsForprivateKey();
    qint64 sortKey() const { return mSortKey; }
    void setSortKey(qint64 key) { mSortKey = key; }
    // The outline's first sort descriptor; none: sortKey ascending.
    void setOutlineSortDescriptor(const std::optional<TreeSortDescriptor> &descriptor) { mSortDescriptor = descriptor; }
    QString endDate() const { return mEndDate; }
    void setEndDate(const QString &date) { mEndDate = date; }
    int LocalSelectedIndex() const { return mLocalSelectedIndex; }
    void setLocalSelectedIndex(int index) { mLocalSelectedIndex = index; }
    // The tree of the restore view; nothing before initializers.
    TreeViewController *treeViewController() override { return mController.get(); }

    // ZarnListingControllerDelegateProtocol
    void fileListingDidStart(ZarnListingController *controller) override;
    void fileListingDidFinishSuccessfully(ZarnListingController *controller) override;
    void fileListingDidFailWithError(const QString &error, ZarnListingController *controller) override;
    void fileListingDidFailWithError(ZarnListingController *controller) override;
    void fileListingDidRetry() override;
    void fileListingDidCancel(ZarnListingController *controller) override;
    // ZarnRESTListingControllerDelegateProtocol
    void fileListingDidStart(ZarnRESTListingController *controller) override;
    void fileListingDidFinishSuccessfully(ZarnRESTListingController *controller) override;
    void fileListingDidFailWithError(const QString &error, ZarnRESTListingController *controller) override;
    void fileListingDidCancel(ZarnRESTListingController *controller) override;
    // RSyncListingControllerDelegateProtocol
    void fileListingDidStart(RSyncListingController *controller) override;
    void fileListingDidFinishSuccessfully(RSyncListingController *controller) override;
    void fileListingDidFailWithError(const QString &error, RSyncListingController *controller) override;
    void fileListingDidCancel(RSyncListingController *controller) override;

    // --- The restore set (RemoteViewControllerRestoreSet.cpp) ---
    // Rewrites the current mode's two files from the checked items.
    bool saveDataToDisk() override;
    void saveEmptyDataToDisk() override;
    // The items saveDataToDisk writes: the folder version's, else the checked ones.
    QStringList restoreSetPaths() const;
    // The check box of the outline's selected row.
    void toggleCheckBoxState(const TreeViewNodePtr &node);
    bool shouldRestoreSetViewHiddenFn() const { return mShouldRestoreSetViewHidden; }
    void setShouldRestoreSetViewHidden(bool hidden) { mShouldRestoreSetViewHidden = hidden; }
    bool isFolderVersionRestore() const { return mIsFolderVersionRestore; }
    void setIsFolderVersionRestore(bool value) { mIsFolderVersionRestore = value; }
    QStringList mRestoreFilesList() const { return mRestoreFilesListValue; }
    void setMRestoreFilesList(const QStringList &paths) { mRestoreFilesListValue = paths; }
    void showDataFromDisk(const QVariant &) {}
    // RestoreSetOwner
    void showRestoresetView() override;
    void removeRestoresetView() override;
    bool isRestoresetViewShown() const { return mRestoresetViewShown; }
    QString getLocalRestoreSourceVolume() const override;
    QString restoreSourceTitle() const override { return mDestinationTitle(); }
    QString restoreDeviceId() const override { return mRestoreDeviceIdValue; }
    QString restoreNickName() const override { return mRestoreNickNameValue; }
    bool isSnapShotForDedupOwner() const override { return mIsSnapShotForDedup; }
    bool isDedupTrashOwner() const override { return false; }
    Session *ownerSession() const override { return session(); }
    void startAnimation() override;
    void stopAnimation() override;
    // The busy indicator spins while a command or a listing of the view runs.
    bool isBusyIndicatorShown() const;
    void DisplayMessage(const QString &text) override;
    void setOperationName(const QString &text) override;
    void reloadOwnerTree() override { reloadData(); }

    // --- The destination (RemoteViewControllerDestination.cpp) ---
    QString restoreDestination() const;
    // The destination button's action: one folder chooser.
    void openPanel();
    // The chooser openPanel asks; tests give their own answers.
    void setFolderPanel(std::shared_ptr<ExclusionFilePanel> panel) { mFolderPanel = std::move(panel); }
    // The restore destination's folder chooser, opened on the current folder;
    // the panel is made on first use. Shared with the search view.
    static std::optional<QString> chooseRestoreFolder(std::shared_ptr<ExclusionFilePanel> &panel, QWidget *parent,
                                                     const QString &current);
    // The writability test of a chosen folder; tests run as root.
    void setWritabilityTest(std::function<bool(const QString &)> test) { mWritabilityTest = std::move(test); }

    // The controls the restore tab lays out.
    QComboBox *mDestination();
    QComboBox *mNickName();
    QComboBox *selectLocalRestoreDevicePopup();
    QPushButton *mRefreshButton();
    QPushButton *mRestoreButton();
    QPushButton *backButton();
    QPushButton *changeDateBtn();
    QPushButton *snapShotForDedup();
    QPushButton *mrRestoreDestinationButton();
    QLineEdit *mRestoreDestinationLabel();
    QLabel *mImgView2();
    QLabel *mImgView3();
    QLabel *mImgViewRefreshGuide();
    QLabel *mOutputLabel();
    QLabel *mOpLabel();
    // The "Name" column's header: its title and whether the drive icon shows.
    QString nameColumnHeaderTitle() const { return mNameHeaderTitle; }
    bool nameColumnHeaderShowsDrive() const { return mNameHeaderDrive; }
    // The outline's context menu and columns as setMenuForRemoteView leaves them.
    enum class OutlineMenu { None, Zarn, Rsync, Snapshot };
    OutlineMenu outlineMenu() const { return mOutlineMenu; }
    QStringList outlineColumns() const { return mOutlineColumns; }
    int versionColumnWidth() const { return 65; }
    int versionColumnMinimumWidth() const { return 20; }

    // --- Restore sources (RemoteViewControllerSources.cpp) ---
    // The two source choices: tag 0 the online account, 1 a drive.
    void changeRestoreSet(int tag);
    void selectLocalRestoreDestination();
    void clickedLocalRestoreDestMenu();
    void clickedDestMenu();
    // A device item of mNickName chosen.
    void machineIdChanged(int index);
    void resetMenuItemsOfOnlineRestoreZarnAccount();
    void resetMenuItemsOfLocalRestoreZarnAccount();
    void resetMenuItemsOfOnlineRestoreDedupAccount();
    void resetMenuItemsOfLocalRestoreDedupAccount();
    // Sets the Restore button's enabled state to the flag.
    void shouldDisableRestoreButton(bool enabled);
    // The image a source choice shows: "radio_btn_slctd" or "folder_icon".
    QString restoreChoiceImage(int tag) const;
    QString selectedMenuTitle() const { return mSelectedMenuTitle; }
    quint64 restoreType() const { return mRestoreType; }
    // The drives of the account's device list, [server root, nickname].
    QVariantList localDiskDetailArray() const { return mLocalDiskDetailArray; }
    QString mpcNameUpdateFromWeb() const { return mMpcNameUpdateFromWeb; }
    bool isFirstRunGuideShown() const { return mGuideShown; }
    bool isRefreshGuideShown() const { return mRefreshGuideShown; }
    QPushButton *mViewTrashButton();
    QPushButton *mShareFileBUtton();
    QPushButton *mDeleteFileFromServerButton();
    QComboBox *xtraRestoreOpt();
    // The guide offset of a language in the layout table; none for others.
    static std::optional<int> guideOffsetForLanguage(const QString &language);
    // Moves the guide once per process by the interface language's offset;
    // later calls do nothing. Answers whether a move happened.
    bool layoutGuidesForLanguageOnce(const QString &language);
    // --- The "More ..." version chooser of the context menu
    // The context menu ended its tracking: a choice may now count.
    void menuDidEndTracking();
    // The chooser's entry chosen (0 the 4th most recent).
    void comboBoxSelectionDidChange(int index);
    // The folder version chosen (tag 3 for the 4th most recent).
    virtual void restoreFolderVersion(int tag);

    // --- Versions, legacy progress, snapshots and re-index
    // (RemoteViewControllerVersions.cpp, ...LegacyProgress.cpp,
    // ...Snapshots.cpp, ...Reindex.cpp) ---
    // The tree row the context menu was opened on; "More ..." keeps its own
    // copy when its selection is about to change.
    void setClickedNode(const TreeViewNodePtr &node) { mClickedNode = node; }
    TreeViewNodePtr clickedNode() const { return mClickedNode; }
    void comboBoxSelectionIsChanging() { mClickedRow = mClickedNode; }
    // The versions entry of the context menu: the clicked file's versions,
    // online or from the drive's database.
    void showVersionHistory();
    VersionViewController *versionViewController() const { return mVersionViewController; }
    // A version table asks for its selected row's restore (type 2: the
    // restore view's own table, 1: another host's).
    void startVersionRestoreFromTable(VersionViewController *table, int type);
    // The table had no selected row once the trusted check passed.
    void versionRestoreHadNoRow();
    // The drive look-up found the file: its versions from the drive.
    void listDriveVersions(const QString &folderId, const QString &encryptedName, const QString &mpcName);
    // The older typed progress of a restore: [dictionary, state word].
    void operationDidStart(const QVariantMap &progress);
    void operationDidFinishFileListGeneration(const QVariantMap &progress);
    void operationDidReceiveData(const QVariantMap &progress);
    void operationDidFinishSuccessfully(const QVariantMap &progress);
    void displayRestoreSummary(const QVariantMap &progress, const QString &operation);
    void operationDidFailWithError(const QString &error, const QVariantMap &progress);
    void operationDidCancel(const QVariantMap &progress);
    void operationDidFailWithOverQuota(const QString &error);
    void operationStartedRetrying(const QVariantMap &progress);
    void operationDidRetry() {}
    void operationElapsedTimeString(const QString &text);
    void updateBackupRestoreScreenTime();
    double timeElapsedSeconds() const { return mTimeElapsedSeconds; }
    bool isElapsedTimerRunning() const;
    qint64 totalFileCount() const { return mTotalFileCountValue; }
    // The clock of the summary's end time and of snapshot dates; tests set one.
    void setClock(std::function<QDateTime()> clock) { mClock = std::move(clock); }
    QDateTime now() const { return mClock ? mClock() : QDateTime::currentDateTime(); }
    // Puts the attributes of restored Time Machine folders back, on a worker;
    // attributeWalkEnded tells the end.
    void searchXattributesIn(const QStringList &paths);
    void restoreXattributes(const QString &folder);
    // Snapshots of deduplicated accounts: the calendar window, entering
    // and leaving snapshot mode.
    void snapShotForDedupAction();
    void changeDateAction();
    void addCalendarView();
    void expandeCalendar();
    // A date proposed by either picker keeps the other in step.
    void dateProposed(bool fromDayPicker, const QDateTime &date);
    void calendarOkButtonAction();
    // The calendar window closed without OK: the mode stays.
    void calendarWindowWillClose();
    QDialog *calendarWindow();
    QDateTimeEdit *dateCalendar();
    QCalendarWidget *dayCalender();
    QLabel *snapshotBackupLabel();
    bool isUpdateCalender() const { return mIsUpdateCalender; }
    // endDate's text ("MM-dd-yyyy HH:mm:ss") and the label's date
    // ("MM-dd-yyyy hh:mm:ss a"), whole seconds, C locale.
    static QString snapshotEndDateText(const QDateTime &instant);
    static QString snapshotLabelDateText(const QDateTime &instant);
    // The re-index of the browsed drive's database, and the snapshot switch
    // of legacy accounts.
    void reIndexLocalDisk();
    bool isReIndexRunning() const;
    void enableSnapshots();
    void disableSnapshots();
    // The split view's divider and panes.
    static int splitViewMinimumCoordinate(int proposed) { return proposed < 10 ? 10 : proposed; }
    static bool splitViewCanCollapseSubview() { return false; }

    // --- The tree's drag-out and folder sizes (RemoteViewControllerOutline.cpp) ---
    // Items dropped on a folder (the "Restore to..." item): the placeholder
    // and a folder without write permission are refused; otherwise the
    // restore starts 5 s later. Answers the promised names.
    QStringList restoreDroppedItems(const QList<TreeViewNodePtr> &nodes, const QString &folder);
    // The size of a folder of the tree ("" for none clicked).
    void getFolderSize(const QString &fullPath);
    void FolderSizeCalculationDidFinishSuccessfullyWithOutput(ZarnFolderSizeController *controller,
                                                             const QVariantMap &output) override;
    void FolderSizeCalculationDidFailWithError(const QString &error, ZarnFolderSizeController *controller) override;
    void cleanupTempFolderSizeFolder();
    qint64 foldersizeIndex() const { return mFoldersizeIndex; }
    qint64 getFolderSizeCallCount() const { return mGetFolderSizeCallCount; }

    // --- The outline of the tree (RemoteViewControllerOutline.cpp) ---
    RestoreOutlineView *outlineView();
    // The outline's data source; item none is the top item.
    qsizetype numberOfChildrenOfItem(const TreeViewNodePtr &item);
    TreeViewNodePtr childOfItem(qsizetype index, const TreeViewNodePtr &item) const;
    bool isItemExpandable(const TreeViewNodePtr &item) const;
    // "checkBox" (the number 1, 0 or -1), "Name", "Size", "Date Modified", "Version".
    QVariant objectValueForColumn(const QString &column, const TreeViewNodePtr &item) const;
    // Nothing expands at or under a path of mRenameItems() (whole components).
    bool shouldExpandItem(const TreeViewNodePtr &item) const;
    // A folder opened for the first time is listed under a "Loading..." row.
    void outlineViewItemDidExpand(const TreeViewNodePtr &item);
    void outlineViewSortDescriptorsDidChange(const TreeSortDescriptor &descriptor);
    // The double click: expands a collapsed row, else collapses it and all below.
    void expandeNode(const TreeViewNodePtr &item);
    // A click: on no row (none), every row is deselected.
    void deselectRow(const TreeViewNodePtr &clicked);
    // The context menus: storage-service and legacy accounts.
    QMenu *mZarnMenu();
    QMenu *mRsyncMenu();
    // The menu's item of that action; none when the menu has none now.
    QAction *outlineMenuItem(QMenu *menu, RestoreOutlineRules::Action action);
    QAction *mMenuItemSeparator();
    // The menu opens: which items show, then each item's validation, for the
    // outline's clicked row.
    void menuWillOpen(QMenu *menu);
    void validateMenuItems(QMenu *menu);
    // A context-menu item chosen, for the clicked row.
    virtual void outlineMenuItemChosen(RestoreOutlineRules::Action action);
    // "Restore to...": the clicked or selected rows dropped on a chosen folder.
    void restoreItemsToChosenFolder();
    // The look: button titles and fills, colours of the named-colour table.
    virtual void viewWillAppear();
    void themeChanged() override;
    void setupButtons();
    void changeFontColor();
    // --- Commands on backed-up files: delete, rename, share and the tree's
    // other commands (RemoteViewControllerDelete.cpp,
    // RemoteViewControllerRename.cpp, RemoteViewControllerFileCommands.cpp).
    // A clicked row is given as its node; a null node: no row was clicked.
    // Delete: the items of the restore set (the Delete button), or the
    // clicked row (the tree's "Delete" item); both run the same way.
    void deleteFileFromServer();
    void delteFile(const TreeViewNodePtr &clicked);
    // Removes the node of a path from the tree (the search view's deletes,
    // the deduplicated trash's put backs).
    void deleteFileFromTreeView(const QString &path);
    // The delete controllers' callbacks; the storage-service controller
    // passes one path, the legacy one a list of {"FilePath"}.
    void deleteDidStart();
    void deleteDidReceiveData(const QString &item);
    void deleteDidReceiveData(const QVariantList &items);
    void deleteDidReceiveErrors(const QString &text);
    void deleteDidFinishSuccessfully();
    void deleteDidFailWithError(const QString &error);
    void deleteDidCancel();
    bool isDeleteRunning() const;
    bool isLocalOperationInProgress() const;
    quint64 mTotalDeleteFileCount() const;
    QString mDeleteSessionFilePath() const;
    bool shouldDisplayDedupTrashRfreshGuide() const;
    void setShouldDisplayDedupTrashRfreshGuide(bool value);
    // The state of the commands on backed-up files; made on first use.
    RemoteFileCommands *fileCommands() const;
    // Rename in place: RenameFile asks the outline to edit the row's name
    // (editNameRequested); the outline's commit of the edit is commitRename,
    // which answers whether a rename started.
    void RenameFile(const TreeViewNodePtr &clicked);
    bool commitRename(const TreeViewNodePtr &node, const QString &column, const QString &newName);
    void renameDidStart();
    void renameDidReceiveDataNewPath(const QString &oldPath, const QString &newPath);
    void renameDidReceiveErrorsForOldPathToNewPath(const QString &reason, const QString &oldPath,
                                                   const QString &newPath);
    void renameDidFinishSuccessfully();
    void renameDidFailWithError(const QString &text);
    void renameDidFailWithError(const QString &error, const QString &firstLine);
    void renameDiDFinish(OVRenameController *controller);
    // The "/"-prefixed original paths of the renames under way; the outline
    // expands none of them nor anything below them.
    QSet<QString> mRenameItems() const;
    QString mRenameSessionFilePath() const;
    bool isRenameSuccessFul() const;
    // Share through the service's web site.
    void shareFileFromMenu(const TreeViewNodePtr &clicked);
    void shareFile();
    void shareTokenReceived(const QByteArray &reply, ScriptURLConnection *connection);
    void shareTokenFailed(ScriptURLConnection *connection);
    ScriptURLConnection *getAccessTokenConnection() const;
    // The tree's other commands.
    void searchFile(const TreeViewNodePtr &clicked);
    void RefreshRemoteView(const TreeViewNodePtr &clicked);
    void viewTrash(const TreeViewNodePtr &clicked);
    void viewTrashButton();
    void RecreateArchiveCleanupDB();
    void restoreSchedule();
    // --- end of the commands on backed-up files

signals:
    // The search field's placeholder and the tab list's previous row follow
    // the source (row -1 leaves it).
    void searchPlaceholderRequested(const QString &placeholder, int lastSelectedRow);
    void setBackupOrDeleteInProgressRequested(bool value);
    void mRestoreDeviceIdChanged(const QString &value);
    void mRestoreNickNameChanged(const QString &value);

    // What the device check and the adopt window ask of the program around
    // the restore view; the shell connects them.
    void setEnableViewsRequested(bool enable);
    void onSuccessfulLoginRequested();
    void stopOperationsAndChannelsRequested(const QString &userName);
    void updateMPCNameInTextFieldRequested(const QString &name);
    void startEnumerationForFilesRequested(const QStringList &reasons);
    void updateAllPlistWithNewEncryptionKeyRequested();
    // ... and of the sign-in controller.
    void showSignInFailureRequested(const QString &text);
    void showEncryptionKeyEntryRequested(const QString &errorText);
    void disconnectAccountRequested();
    // The separate sign-in window, and its name and password fields ready
    // for a new sign-in.
    void displayFloatingWindowRequested();
    void resetUserNameAndPasswordFieldRequested();
    void resetLoginWindowIfComputerIsAdoptedRequested(const QString &notice);
    void performLoginOnAdoptSuccessfulRequested();
    void keepLoginWindowRequested();
    // ... and of the listing.
    void performLogOutOnAccountCancelRequested();
    void performLogoutOnComputerDeleteRequested();
    void setDisplayGuideRequested(bool display);
    // The account is connected: the tab list's sign-in container may go.
    void hideLoginContainerViewRequested();
    // ... and of a restore's progress: the tab list, the scheduler and the
    // main controller.
    void setRestoreMiniProgressHiddenRequested(bool hidden);
    void setRestoreMiniPercentageRequested(const QString &text);
    void showRestoreProgressRequested();
    void setSearchInProgressRequested(bool value);
    void setTrashSearchInProgressRequested(bool value);
    void setMIsTrashTreeViewRestoreProgressRequested(bool value);
    void displayNextScheduleRequested();
    void ShowAlertForEncryptionVerificationRequested();
    // The tab list's refresh hint is due (a legacy restore restored files).
    void setDisplayRefreshGuideRequested(bool display);
    // The restore tree was listed again from its root (tests wait on it).
    void treeRebuilt();
    // A listing has ended, whatever its ending.
    void listingEnded();
    // The walk of restored folders has put the attributes of these Time
    // Machine folders back.
    void attributeWalkEnded(const QStringList &backupFolders);
    // What the program around the view asked of it, as "remote.member"
    // (tests record it).
    void stepTaken(const QString &step);
    // --- What the commands on backed-up files ask of the outline and of the
    // program around the view.
    // The outline edits the row's "Name" cell, its text selected.
    void editNameRequested(const QString &path);
    // The outline expands the row (which lists it).
    void expandItemRequested(const QString &path);
    void logoutOnMachineAdoptRequested(bool replaced);
    void updateLocalBackupUsedSapceRequested();
    // The main window's search field shows the text.
    void searchFieldTextRequested(const QString &text);
    void displaySearchViewForMenuRequested();
    void displaySearchViewWithRootRequested(const QString &pattern, const QString &root);
    void displayTrashViewForMenuRequested();
    void displayTrashViewWithRootRequested(const QString &pattern, const QString &root);
    void displayTrashViewRequested();
    // The scheduler edits the restore schedule, without its backup-type
    // controls, on the tab list's scheduler screen.
    void showSchedulerScreenRequested();
    // --- end

protected:
    QWidget *loadView() override;

private:
    enum class Route { Rest, Utility, Legacy };
    struct Listing {
        QPointer<QObject> controller;
        quint64 generation = 0;
        Route route = Route::Rest;
        // The rows come from the backup drive's database.
        bool drive = false;
    };
    void createTree();
    void rebuildTree();
    Route routeFor(int type) const;
    // The running listing of the controller, taken out of the list; nothing
    // when it is no longer there.
    void addListing(const Listing &listing);
    // A listing of the account through the utility has ended: the first
    // after sign-in has been made.
    void noteFirstListingEnded(const std::optional<Listing> &listing);
    bool mFirstListingSinceSignIn = false;
    std::optional<Listing> takeListing(QObject *controller);
    void updateBusyIndicator();
    bool mAnimating = false;
    // startAnimation marked the drive operation (and stopAnimation clears it).
    bool mMarkedDriveOperation = false;
    bool isCurrent(const std::optional<Listing> &listing) const;
    void listingStarted();
    // The rows as maps, then a utility listing's rows as it holds them.
    void listingFinished(QObject *controller, const QString &rootPath, const QVariantList &rows,
                         const FileListRows *utilityRows = nullptr, const QString &utilityRowsFolder = QString());
    void listingFailed(QObject *controller, const QString &error, bool queryFailed);
    void listingCancelled(QObject *controller);
    void enableSourceControls();
    void enableSnapshotControls();
    bool sourceVolumeEjected() const;
    bool driveSourceChosen() const;
    RestoreSetFiles::Mode restoreMode() const;
    void ensureControls();
    // Requests and progress (RemoteViewControllerRequests.cpp,
    // RemoteViewControllerProgress.cpp).
    void alert(const QString &message, const QString &title = QString());
    RestoreRequest::Inputs requestInputs(bool snapshot) const;
    void readyProgressPanelForStart();
    void undoWaitingRestore();
    void setRestoreControlsShown(bool shown);
    // The destination line shows with the Change button when there is a
    // folder to name.
    void showDestinationLine();
    bool restoreSetFileExists() const;
    void takeProgressViewOut();
    void showRunningRestore();
    void resetViewPreBackup();
    void operationReceivedProgressDataWithData(const QVariantMap &data);
    void resetViewPostBackup(const QString &status);
    bool isAccountDisconnected() const;
    void didReceiveCompleteOperationProgress(const QVariantMap &message);
    void removeJobOfKind(std::optional<int> kind);
    void operationCompletedSuccessFullyWithObject(const QVariantMap &message);
    void operationCompletedWithFailureWithObject(const QVariantMap &message);
    void operationCompletedWithCancelllationWithObject(const QVariantMap &message);
    void displaySummaryWithStatistics(const QVariantMap &statistics);
    void endVersionRestoreDisplay(bool resetPercentages);
    void finishVersionRestore(const QString &destination, const QString &profile,
                              const std::optional<QVariantMap> &operation);
    void sendPauseOrResume(const QString &state);

    void applySourceChoice(int tag);
    void showSourceChoicesForAccount();
    void applyButtonLayout(bool drive);
    QString driveNameFromFile(int number) const;
    QString localDeviceTitle(const QString &volume) const;
    bool reindexRefused();
    QString mSelectedMenuTitle;
    quint64 mRestoreType = ~quint64(0);
    QVariantList mLocalDiskDetailArray;
    QString mMpcNameUpdateFromWeb;
    QString mDriveChoiceImage = QStringLiteral("folder_icon");
    bool mGuideShown = false;
    bool mRefreshGuideShown = false;
    bool mIsTrackingDone = false;
    bool mRemoteGuideCalledOnce = false;
    qint64 mFoldersizeIndex = 0;
    qint64 mGetFolderSizeCallCount = 0;
    // The outline, its menus, and the look applied when the view shows.
    void buildOutline(QWidget *area);
    QMenu *buildOutlineMenu(bool legacy, QWidget *parent);
    void watchViewAppearing(QWidget *view);
    QPointer<RestoreOutlineView> mOutlineView;
    // The proxy check before a share's token.
    ProxyGate mShareGate;
    QPointer<QMenu> mZarnMenuValue;
    QPointer<QMenu> mRsyncMenuValue;
    // Kept while taken out of the storage menu.
    QPointer<QAction> mRestoreVersionsMenuItem;
    QPointer<QAction> mMenuItemSeparatorValue;

    std::unique_ptr<TreeViewController> mController;
    QList<Listing> mListings;
    quint64 mTreeGeneration = 0;
    QStringList mFoldersToDelete;
    qint64 mSortKey = 0;
    std::optional<TreeSortDescriptor> mSortDescriptor;
    QString mEndDate;
    int mLocalSelectedIndex = 0;
    int mOnlineSelectedIndex = 0;
    bool mShouldRestoreSetViewHidden = false;
    bool mIsFolderVersionRestore = false;
    bool mRestoresetViewShown = false;
    QStringList mRestoreFilesListValue;
    QString mNameHeaderTitle;
    bool mNameHeaderDrive = false;
    OutlineMenu mOutlineMenu = OutlineMenu::None;
    QStringList mOutlineColumns;
    std::shared_ptr<ExclusionFilePanel> mFolderPanel;
    std::function<bool(const QString &)> mWritabilityTest;
public:
    // The widgets of the tab (RemoteViewControllerControls.h).
    struct Controls;

private:
    void buildSourceControls(QWidget *view, Controls *c);
    Controls *mControls = nullptr;

    RemoteViewControllerAdopt *adoptHost();

    RemoteViewControllerAdopt *mAdoptHost = nullptr;
    OVDeviceController *mDeviceController = nullptr;
    qint64 mRefreshBtnTag = 0;
    bool mShouldCallSuccessfulLogin = false;
    bool mGetResponse = false;
    QPointer<ProgressViewController> mProgressViewController;
    QPointer<SearchViewController> mSearchView;
    QPointer<TrashViewController> mTrashView;
    QPointer<TrashDeduplicationViewController> mDedupTrashView;
    QPointer<BackupSummaryPanel> mSummaryPanel;
    RestoreButtonClickFilter mRestoreClickFilter;
    RestoreProgressState mProgressState;
    QList<TreeViewNodePtr> mDraggedFiles;
    QString mDragDropRestoreLocation;
    QString mRestoreSessionFilePathValue;
    QString mOldCellName;
    qint64 mSelectedTag = 0;
    qint64 mTotalFileCountValue = 0;
    bool mIsSearchRestore = false;
    bool mIsTrashSearchRestore = false;
    bool mIsDragDropRestore = false;
    bool mProgressViewShown = false;
    bool mVersionViewShown = false;
    QPointer<::RestoresetViewController> mRestoresetViewController;
    QPointer<VersionViewController> mVersionViewController;
    QString mRestoreDeviceIdValue;
    QString mRestoreNickNameValue;
    QPointer<TrustedDeviceCheck> mTrustedDeviceCheck;
    int mRestoreOperationType = 0;
    bool mIsTrashTreeViewRestoreRunning = false;
    bool mIsLocalDiskRestoreFlag = false;
    bool mIsOnlineRestoreRunning = false;
    bool mIsSnapShotForDedup = false;
    bool mIsSnapShotRestoreRunning = false;
    // Both deletions: items {"FileName", "FileType"}; fromSet: a drive
    // deletion takes the kinds from the drive's size list.
    void startDeletion(const QVariantList &items, bool fromSet);
    void endDeletion();
    // Asks the token service to share the nodes; the trace names a closed
    // trust gate.
    void shareNodes(const QList<TreeViewNodePtr> &nodes, const QString &gateTrace);
    mutable QPointer<RemoteFileCommands> mFileCommands;

    // Versions, legacy progress, snapshots and re-index.
    friend class RestoreVersionHistory;
    TreeViewNodePtr mClickedNode;
    TreeViewNodePtr mClickedRow;
    QPointer<VersionViewController> mAskingVersionTable;
    RestoreVersionHistory *mVersionHistory = nullptr;
    RestoreVersionHistory *versionHistory();
    // Tells the view that started the running restore (search, classic
    // trash or deduplicated trash), if any.
    template <class Tell>
    void tellRestoreOrigin(Tell tell)
    {
        if (mIsSearchRestore) {
            if (mSearchView)
                tell(mSearchView.data());
        } else if (mIsTrashSearchRestore) {
            if (mTrashView)
                tell(mTrashView.data());
        } else if (mIsTrashTreeViewRestoreRunning) {
            if (mDedupTrashView)
                tell(mDedupTrashView.data());
        }
    }
    void legacySetUpForOtherClient(bool running);
    void legacyEnded();
    QTimer *mElapsedTimer = nullptr;
    double mTimeElapsedSeconds = 0;
    std::function<QDateTime()> mClock;
    void connectSnapshotControls(Controls *c);
    void setSnapshotControlsShown(bool snapshot);
    struct SnapshotWidgets;
    SnapshotWidgets *snapshotWidgets();
    SnapshotWidgets *mSnapshotWidgets = nullptr;
    bool mIsUpdateCalender = false;
    // View Snapshots was pressed while the device check had to run first.
    bool mCalendarAfterDeviceCheck = false;
    friend class RestoreReindexHost;
    RestoreReindexHost *reindexHost();
    RestoreReindexHost *mReindexHost = nullptr;
    void reIndexStarted();
    void reIndexEnded(bool finished);
    QString reIndexDriveFolder() const;
    // Last, so that it ends before any other part of this controller.
    ViewLook::Watch mShowWatch;
};
