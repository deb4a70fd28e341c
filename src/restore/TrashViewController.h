#pragma once

#include "restore/RestoreSideView.h"

#include <QVariantList>
#include <QVariantMap>

#include "restore/RemoteFileCommandLog.h"
#include "restore/VersionViewController.h"
#include "storage/operations/ZarnDeleteControllerDelegateProtocol.h"
#include "storage/operations/ZarnMoveToOriginalControllerDelegateProtocol.h"
#include "storage/operations/ZarnSearchControllerDelegateProtocol.h"

class QCheckBox;
class QTableView;
class SearchResultModel;
class ZarnDeleteController;
class ZarnMoveToOriginalController;
class ZarnSearchController;

// The trash of standard accounts: the trash items matching a key under a
// folder, a page of up to 1000 rows at a time, restored through the restore
// view and the daemon; the versions of one trashed file.
class TrashViewController : public RestoreSideView,
                            public ZarnSearchControllerDelegateProtocol,
                            public ZarnMoveToOriginalControllerDelegateProtocol,
                            public ZarnDeleteControllerDelegateProtocol {
    Q_OBJECT
public:
    explicit TrashViewController(QObject *parent = nullptr);
    ~TrashViewController() override;

    // Sign-in and account set-up.
    virtual void initializers();
    virtual void initializersAfterDisconnect();

    // The table of the lower pane; its version restores go through the
    // restore view, and it asks to leave the pane before one starts.
    void setVersionView(VersionViewController *controller);

    // Lists the trash items matching path (a key) under root, from the first
    // page. An empty key lists nothing.
    virtual void searchforPathWithRoot(const QString &path, const QString &root);
    QString searchedPath() const { return mSearchedPath; }
    QString searchedRoot() const { return mSearchedRoot; }
    void cancelSearch();

    // ZarnSearchControllerDelegateProtocol
    void searchDidStart(ZarnSearchController *controller) override;
    void searchDidReceiveDataWithObject(const QVariantList &rows, ZarnSearchController *controller) override;
    void searchDidFinishSuccessfully(ZarnSearchController *controller) override;
    void searchDidFailWithError(const QString &error, ZarnSearchController *controller) override;
    void searchDidCancel(ZarnSearchController *controller) override;

    // --- The table
    const QList<FileSystemNode> &mSearchResult() const;
    void toggleCheckBoxState(int row);
    // The three-state box: a mixed box becomes checked; every row follows.
    void checkUncheckAllNodes();
    // Only the versions entry, for a clicked row whose version is above 1.
    bool validateVersionsMenuItem(int clickedRow) const;

    // --- Paging: direction 1 next, 0 previous.
    void NavigateContent(int direction);
    void fetchFromFileOrServer(int page);
    // The current page again from the server (after items left the trash).
    void reloadCurrentPageFromServer();
    void showPageCount();
    ZarnSearchController *mTrashSearchController() const { return mSearch; }
    int skippedOnPage() const { return mSkippedOnPage; }

    // --- Restore Now and its endings
    void DownloadButton();
    bool saveDataToDisk();
    QVariantMap mTrashRestoreSetSizeDict() const { return mTrashRestoreSetSizeDictValue; }
    QVariantList mTrashRestoreSetArray() const { return mTrashRestoreSetArrayValue; }
    virtual void operationDidFinishSuccessfully(const QVariantMap &message);
    virtual void operationDidFailWithError(const QString &error, const QVariantMap &message);
    virtual void operationDidCancel(const QVariant &object);
    void operationDidFailWithOverQuota();
    void operationDidReceiveErrors();
    // ProgressViewDelegateProtocol
    void toggleProgressView(ProgressViewController *panel, bool hidden) override;
    void stopProcess(ProgressViewController *panel) override;

    // --- Versions and the lower pane
    void ShowVersionHistory(int clickedRow);
    void ZarnVersionHistoryDidFinishSuccessfullyWithOutput(ZarnVersionHistoryController *controller,
                                                           const QList<FileSystemNode> &versions) override;
    void ZarnVersionHistoryDidFailWithError(const QString &error, ZarnVersionHistoryController *controller) override;
    void showVersionView() override;
    void removeVersionView() override;
    void showProgressView() override;
    void removeProgressView() override;
    void displayOperationViews();
    void hideOperationViews();

    // --- Destination, messages, navigation
    void openPanel();
    void setRestoreDestination(const QString &path);
    QString restoreDestination() const;
    void DisplayMessage(const QString &text);
    void setOperationName(const QString &text);
    void startAnimation();
    void stopAnimation();
    void DisplayRemoteView();
    void onlineHelp();
    void emptyTrash() {}
    void setMachineName();

    // Stops the running deletion (a sign-out).
    virtual void cancelDelete();
    ZarnDeleteController *mDeleteFromTrashController() const { return mDeleteController; }

    // --- Put Back and Delete Forever of the checked rows. They share the
    // session record: one runs at a time, and both buttons stay disabled
    // while either runs.
    void putBack();
    void deleteForever();
    bool isTrashCommandRunning() const;
    QString mPutBackSessionFilePath() const;
    QString mDeleteSessionFilePath() const;
    QStringList mEmptyTrashResult() const { return mEmptyTrashResultValue; }
    qint64 mTotalFileCount() const { return mTotalFileCountValue; }
    // The log viewer's notification of the put back.
    void postLogNotification(const QString &operation, const QString &object, const QString &status,
                             const QString &startTime, const QString &endTime);
    // ZarnMoveToOriginalControllerDelegateProtocol
    void MoveToOriginalFinishSuccessfullyWithOutput(ZarnMoveToOriginalController *controller,
                                                    const QVariantMap &output) override;
    void MoveToOriginalDidFailWithError(const QString &error, ZarnMoveToOriginalController *controller) override;
    void MoveToOriginalDidCancel(ZarnMoveToOriginalController *controller) override;
    // ZarnDeleteControllerDelegateProtocol
    void deleteDidStart(ZarnDeleteController *controller) override;
    void deleteDidReceiveData(const QString &itemPath) override;
    void deleteDidReceiveErrors(const QString &itemPath) override;
    void deleteDidFinishSuccessfully(ZarnDeleteController *controller) override;
    void deleteDidFailWithError(const QString &message, ZarnDeleteController *controller) override;
    void deleteDidCancel(ZarnDeleteController *controller) override;

    // The controls.
    QTableView *mTableView();
    QCheckBox *checkAllButton();
    QPushButton *previousPageButton();
    QPushButton *nextPageButton();
    QPushButton *mRestoreButton();
    QPushButton *mPutbackFileBtn();
    QPushButton *mDeleteForeverBtn();
    QLabel *mOpLabel();
    QLabel *mOutputLabel();
    QLabel *noItemSelectedLbl();
    QLabel *itemsPlaceHolder();
    QLabel *mMachineNameLbl();
    QLineEdit *mRestoreDestinationLabel();
    QProgressBar *mContinuousProgress();

signals:
    // Put Back or Delete Forever has ended, whatever its ending (tests wait on it).
    void trashCommandEnded();
    // A page has ended, whatever its ending (tests wait on it).
    void searchEnded();

protected:
    QWidget *loadView() override;

private:
    struct Controls;
    Controls *controls();
    void emptyRows();
    void reload();
    void updateCheckAllButton();
    void setCheckAllOff();
    void setPageButtons(bool previous, bool next);
    void archiveCurrentPage();
    void restoreEnd(bool removePanel);
    // Put Back and Delete Forever: enabled when asked and no command runs.
    void setTrashCommandsEnabled(bool enabled);
    void endTrashCommand(bool reloading);
    void endPutBack();

    Controls *mControls = nullptr;
    SearchResultModel *mModel = nullptr;
    ZarnSearchController *mSearch = nullptr;
    ZarnDeleteController *mDeleteController = nullptr;
    QVariantMap mTrashRestoreSetSizeDictValue;
    QVariantList mTrashRestoreSetArrayValue;
    qint64 mTotalFileCountValue = 0;
    QPointer<ZarnMoveToOriginalController> mPutBackRequest;
    std::unique_ptr<RemoteFileCommandLog> mPutBackLog;
    std::unique_ptr<RemoteFileCommandLog> mDeleteLog;
    qint64 mPutBackCount = 0;
    bool mDeleteRunning = false;
    QStringList mEmptyTrashResultValue;
    QString mSearchedPath;
    QString mSearchedRoot;
    QString currRefId;
    QString lastRefId;
    // Rows left out of the page being received (hidden names, attribute
    // lists): counted per page, so a later page is judged on its own.
    int mSkippedOnPage = 0;
};
