#pragma once

#include "restore/RestoreSideView.h"

#include <QLabel>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include "foundation/net/ProxyGate.h"
#include "foundation/net/ScriptURLConnectionDelegate.h"
#include "restore/RemoteFileCommandLog.h"
#include "restore/SearchRows.h"
#include "restore/VersionViewController.h"
#include "storage/legacy/AnyDeleteDelegate.h"
#include "storage/legacy/RSyncSearchControllerDelegateProtocol.h"
#include "storage/operations/RemoteOperationView.h"
#include "storage/operations/ZarnSearchControllerDelegateProtocol.h"
#include "ui/ViewLook.h"

class QMenu;
class QCheckBox;
class ZarnUtilityOperation;
class QTableView;
class RSyncDeleteController;
class RSyncSearchController;
class ScriptURLConnection;
class ZarnDeleteController;
class SearchPageArchive;
class SearchResultModel;
class ZarnSearchController;

// Search in the account or on the local backup drive: the result table,
// its pages, check boxes and the restores of the results.
class SearchViewController : public RestoreSideView,
                             public ZarnSearchControllerDelegateProtocol,
                             public RSyncSearchControllerDelegateProtocol,
                             public RemoteOperationView,
                             public AnyDeleteDelegate,
                             public ScriptURLConnectionDelegate {
    Q_OBJECT
public:
    explicit SearchViewController(QObject *parent = nullptr);
    ~SearchViewController() override;

    // Sign-in and account set-up.
    virtual void initializers();
    virtual void initializersAfterDisconnect();
    // Stops the running search (a sign-out).
    virtual void cancelSearch();

    void setVersionView(VersionViewController *controller);

    virtual void setIsLocalSearch(bool value) { mIsLocalSearch = value; }
    bool isLocalSearch() const { return mIsLocalSearch; }
    virtual void setMRestoreDeviceId(const QString &value) { mRestoreDeviceIdField = value; }
    QString mRestoreDeviceId() const override { return mRestoreDeviceIdField; }
    QString mRestoreDeviceIdValue() const { return mRestoreDeviceIdField; }
    virtual void setMRestoreNickName(const QString &value) { mRestoreNickName = value; }
    QString mRestoreNickNameValue() const { return mRestoreNickName; }
    virtual void setIsSnapShot(bool value) { mIsSnapShot = value; }
    bool isSnapShot() const { return mIsSnapShot; }
    virtual void setMIsGlobalSearch(bool value) { mIsGlobalSearchFlag = value; }
    bool mIsGlobalSearch() const { return mIsGlobalSearchFlag; }
    virtual void setContextualMenuLocalSearchFlag(bool value) { mContextualMenuLocalSearchFlag = value; }
    bool contextualMenuLocalSearchFlag() const { return mContextualMenuLocalSearchFlag; }
    void setMIsDBConnectionFailed(bool failed) override { mDBConnectionFailed = failed; }
    bool mIsDBConnectionFailed() const { return mDBConnectionFailed; }
    virtual void hideVersionColumnForLocalSearch();
    virtual void searchforPathWithRoot(const QString &path, const QString &root);
    QString searchedPath() const { return mSearchedPath; }
    QString searchedRoot() const { return mSearchedRoot; }
    void setMachineName();

    // The busy state and the two lines.
    void startAnimation();
    void stopAnimation();
    void DisplayMessage(const QString &text);
    void setOperationName(const QString &text);
    // Back to the restore view.
    void DisplayRemoteView();
    void onlineHelp();

    // ZarnSearchControllerDelegateProtocol
    void searchDidStart(ZarnSearchController *controller) override;
    void searchDidReceiveDataWithObject(const QVariantList &rows, ZarnSearchController *controller) override;
    // A page of a drive search's answer, converted and ordered off the main thread.
    void searchDidReceivePage(const QVariant &page, ZarnSearchController *controller) override;
    void searchDidFinishSuccessfully(ZarnSearchController *controller) override;
    void searchDidFailWithError(const QString &error, ZarnSearchController *controller) override;
    void searchDidCancel(ZarnSearchController *controller) override;
    // RSyncSearchControllerDelegateProtocol
    void searchDidStart(RSyncSearchController *controller) override;
    void searchDidReceiveDataWithObject(const QVariantList &rows, RSyncSearchController *controller) override;
    void searchDidFinishSuccessfully(RSyncSearchController *controller) override;
    void searchDidFailWithError(const QString &error, RSyncSearchController *controller) override;
    void searchDidCancel(RSyncSearchController *controller) override;
    void searchDidRetry() override {}

    // --- The result table
    const QList<FileSystemNode> &mSearchResult() const;
    QSet<QString> checkedItems() const { return mCheckedItems; }
    // The check box of a row (the table's toggle).
    void toggleCheckBoxState(int row);
    // The three-state box: a mixed box becomes checked.
    void checkUncheckAllTreeNodes();
    SearchRows::CheckAll checkAllButtonState() const;
    void tableViewSortDescriptorsDidChange(const QString &key, bool ascending);
    int selectedRow() const;
    void selectRow(int row);
    // The name column's text of a row.
    QString nameTitle(const FileSystemNode &node) const;
    // Which items the context menu offers for a clicked row (-1: none).
    struct MenuState {
        bool restoreEnabled = false;
        bool versionsEnabled = false;
        bool versionsVisible = true;
        bool deleteEnabled = false;
        bool deleteVisible = true;
        bool shareVisible = true;
    };
    MenuState validateMenuItems(int clickedRow) const;

    // --- Deleting and sharing results: the clicked row or the checked rows.
    // A deletion runs on the shared delete controller, one at a time.
    void DeleteFileMenu(int clickedRow);
    void deleteButton();
    void ShareFileMenu(int clickedRow);
    void shareButton();
    bool isDeleteRunning() const;
    QString mDeleteSessionFilePath() const;
    qint64 mTotalFileCount() const { return mTotalFileCountValue; }
    ScriptURLConnection *getAccessTokenConnection() const;

    // AnyDeleteDelegate: the item reports of either controller
    void deleteDidReceiveData(const QString &itemPath) override;
    void deleteDidReceiveErrors(const QString &text) override;
    bool isW2Account() const override;
    void deleteDidReceiveData(const QVariantList &items) override;
    // RemoteOperationView: a folder the drive deletion found.
    void addMListOfFolderDeleteResult(const QString &folderPath) override;
    QStringList mListOfFolderDeleteResult() const { return mListOfFolderDeleteResultValue; }
    // ScriptURLConnectionDelegate
    void ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection) override;
    void connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *connection) override;

    // --- Paging
    // Direction 1 next, 0 previous.
    void NavigateContent(int direction);
    void fetchFromFileOrServer(int page);
    void showPageCount();
    ZarnSearchController *zarnSearchController() const;
    // The online search's archived pages.
    SearchPageArchive &pageArchive() const { return *mPageArchive; }
    ZarnUtilityOperation *mSearchController() const { return mEngine; }

    // --- Restores
    void DownloadFileMenu(int clickedRow);
    void DownloadButton();
    bool saveDataToDisk();
    void setRestoreDestination(const QString &path);
    QString restoreDestination() const;
    void openPanel();
    void startFileVersionRestore();
    void ShowVersionHistory(int clickedRow);
    // The version request's file path and label ("Versions of file: %@").
    QString versionFilePath() const { return mVersionView ? mVersionView->versionFilePath() : QString(); }
    QString versionLabel() const { return mVersionView ? mVersionView->fileLabel() : QString(); }

    void ZarnVersionHistoryDidFinishSuccessfullyWithOutput(ZarnVersionHistoryController *controller,
                                                           const QList<FileSystemNode> &versions) override;
    void ZarnVersionHistoryDidFailWithError(const QString &error, ZarnVersionHistoryController *controller) override;

    // --- Embedded panels
    void showVersionView() override;
    void removeVersionView() override;
    void showProgressView() override;
    void removeProgressView() override;
    void displayOperationViews();
    void hideOperationViews();

    // How a restore it started ended; the restore view tells it.
    virtual void operationDidFinishSuccessfully(const QVariantMap &message);
    virtual void operationDidFailWithError(const QString &error, const QVariantMap &message);
    virtual void operationDidCancel(const QVariant &object);
    void operationDidFailWithOverQuota();
    void operationDidReceiveErrors();
    void willStartVersionRestore();
    void didDownloadLatestVersionForFile();
    void versionRestoreDidCancel();
    // ProgressViewDelegateProtocol
    void toggleProgressView(ProgressViewController *panel, bool hidden) override;
    void stopProcess(ProgressViewController *panel) override;

    // The controls.
    QLabel *mBackupPathLabel();
    QLabel *mMachineName();
    QTableView *mTableView();
    QPushButton *mRestoreButton();
    QCheckBox *checkAllButton();
    QPushButton *previousPageButton();
    QPushButton *nextPageButton();
    QPushButton *mBackButton();
    QPushButton *mSearchDeleteButton();
    QPushButton *mSearchShareButton();
    QLineEdit *mRestoreDestinationLabel();
    QLabel *mOutputLabel();
    QLabel *mOpLabel();
    QLabel *itemsPlaceHolder();
    QProgressBar *mContinuousProgress();
    QMenu *tableMenu();
    // The restore set last written.
    QVariantMap mSearchRestoreSetSizeDict() const { return mSearchRestoreSetSizeDictValue; }
    QVariantList mSearchRestoreSetArray() const { return mSearchRestoreSetArrayValue; }
    // Rows skipped on the current page (hidden names, attribute lists).
    int skippedOnPage() const { return mSkippedOnPage; }

    // --- The look (SearchViewControllerLook.cpp): colours, the Restore Now
    // button's fills and the buttons' images, again each time the view shows.
    virtual void viewWillAppear();
    void themeChanged() override;
    // The view's background for the appearance.
    static QColor backgroundColor(bool dark);
    void watchAppearing(QWidget *view);

signals:
    // A search has ended, whatever its ending (tests wait on it).
    void searchEnded();
    // A deletion has ended, whatever its ending.
    void deleteEnded();

protected:
    QWidget *loadView() override;

private:
    struct Controls;
    Controls *controls();
    void makeEngine();
    bool isOnlineZarnSearch() const;
    bool driveEjected() const;
    void alert(const QString &message, const QString &title = QString());
    SearchRows::Inputs conversionInputs() const;
    void receiveRows(const QVariantList &rows, bool online);
    void finishSearch();
    void failSearch(const QString &error);
    void cancelled();
    void emptyRows();
    void reload();
    void updateCheckAllButton();
    void setPageButtons(bool previous, bool next);
    void markRestoreView();
    void restoreEnd(bool removePanel);
    void setControlStateWhenShowProgress(bool hidden);
    void archiveCurrentPage();
    // Deleting and sharing (SearchViewControllerFileCommands.cpp).
    struct SharedDeleter {
        ZarnDeleteController *zarn = nullptr;
        RSyncDeleteController *rsync = nullptr;
    };
    SharedDeleter sharedDeleter() const;
    QString deleteSourceVolume() const;
    bool mayStartDelete();
    void startDeleteOf(const QList<FileSystemNode> &rows, bool fromButton);
    QString deleteOperationName() const;
    // AnyDeleteDelegate: a start and the one ending of either controller
    void deleteStarted() override;
    void deleteFinished() override;
    void deleteFailed(const QString &error) override;
    void deleteCancelled() override;
    void searchPageAgain();
    void shareRows(const QList<FileSystemNode> &rows, const QString &gateTrace);

    Controls *mControls = nullptr;
    SearchResultModel *mModel = nullptr;
    std::unique_ptr<SearchPageArchive> mPageArchive;
    ZarnUtilityOperation *mEngine = nullptr;
    QSet<QString> mCheckedItems;
    QVariantMap mSearchRestoreSetSizeDictValue;
    QVariantList mSearchRestoreSetArrayValue;
    QString mRestoreDeviceIdField;
    QString mRestoreNickName;
    QString mSearchedPath;
    QString mSearchedRoot;
    QString lastRefId;
    QString currRefId;
    QString lastFileType;
    int mSkippedOnPage = 0;
    // The drive search's rows came in pages already ordered by folder.
    bool mDriveRowsOrdered = false;
    bool mIsLocalSearch = false;
    bool mIsSnapShot = false;
    bool mIsGlobalSearchFlag = false;
    bool mContextualMenuLocalSearchFlag = false;
    bool mDBConnectionFailed = false;
    bool mLastSearchWasDrive = false;
    bool mSearchRestoreMarked = false;
    // The deletion under way, or the last one.
    std::unique_ptr<RemoteFileCommandLog> mDeleteLog;
    QStringList mDeleteResult;
    QStringList mListOfFolderDeleteResultValue;
    QStringList mDeleteChosen;
    QStringList mDeleteRefused;
    qint64 mTotalFileCountValue = 0;
    bool mDeleteRunning = false;
    bool mDeleteOnDrive = false;
    bool mDeleteRecordStarted = false;
    QPointer<ScriptURLConnection> mShareConnection;
    // The proxy check before a share's token.
    ProxyGate mShareGate;
    // Last, so that it ends before any other part of this controller.
    ViewLook::Watch mShowWatch;
};
