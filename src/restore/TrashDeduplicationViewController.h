#pragma once

#include "restore/RestoreSideView.h"

#include <QHash>
#include <QSet>

#include "backupset/TreeViewController.h"
#include "restore/RemoteFileCommandLog.h"
#include "restore/RestoreSetOwner.h"
#include "restore/RestoresetViewController.h"
#include "restore/VersionViewController.h"
#include "storage/operations/RemoteOperationView.h"
#include "storage/operations/ZarnDeleteControllerDelegateProtocol.h"
#include "storage/operations/ZarnListingControllerDelegateProtocol.h"
#include "storage/operations/ZarnMoveToOriginalControllerDelegateProtocol.h"
#include "ui/ViewLook.h"

class QTreeView;
class TrashOutlineModel;
class ZarnDeleteController;
class ZarnMoveToOriginalController;

// The trash of deduplicated and new-database accounts, browsed per device as
// a lazily listed tree with check boxes; the checked items form the trash
// restore set (files 0 and 2), restored through the restore view.
class TrashDeduplicationViewController : public RestoreSideView,
                                         public ZarnListingControllerDelegateProtocol,
                                         public RemoteOperationView,
                                         public TreeViewControllerProtocol,
                                         public SavesOnToggleDelegate,
                                         public RestoreSetOwner,
                                         public ZarnDeleteControllerDelegateProtocol,
                                         public ZarnMoveToOriginalControllerDelegateProtocol {
    Q_OBJECT
public:
    explicit TrashDeduplicationViewController(QObject *parent = nullptr);
    ~TrashDeduplicationViewController() override;

    // Sign-in and account set-up.
    virtual void initializers();
    virtual void initializersAfterDisconnect();
    // After every successful sign-in: an empty tree, the set reloaded, no listing.
    virtual void resetView();

    void setRestoresetViewController(RestoresetViewController *controller);
    ::RestoresetViewController *RestoresetViewController() const { return mRestoresetViewController; }
    // The table of the lower pane; its version restores go through the
    // restore view, and it asks to leave the pane before one starts.
    void setVersionView(VersionViewController *controller);

    virtual void setMRestoreDeviceId(const QString &value) { mRestoreDeviceIdField = value; }
    QString mRestoreDeviceIdValue() const { return mRestoreDeviceIdField; }
    QString mRestoreDeviceId() const override { return mRestoreDeviceIdField; }
    virtual void setMRestoreNickName(const QString &value) { mRestoreNickName = value; }
    QString mRestoreNickNameValue() const { return mRestoreNickName; }
    // Shows the trash: lists it unless it was listed once.
    virtual void displayTrashDedupView();
    bool isShown() const { return mShown; }
    bool isTrashLoadedOnce() const { return mIsTrashLoadedOnce; }
    // The refresh guide: shown once after a deletion in the restore view,
    // hidden again 10 s later.
    void displayRefreshGuide(bool show);
    void hideRefreshGuide();
    QLabel *trashRefreshGuide();
    void setIsTrashLoadedOnce(bool value) { mIsTrashLoadedOnce = value; }

    // --- The tree
    // Throws the tree away and lists the root again.
    void refresh();
    // Lists a folder when it is opened for the first time.
    void outlineViewItemDidExpand(const TreeViewNodePtr &node);
    // Leaving the trash lists the restore tree again.
    void viewWillDisappear();
    // The double click: a collapsed row opens, an open one closes with
    // every open row below it.
    void expandeNode(const TreeViewNodePtr &node);
    // A header click: the whole tree sorted by the descriptor.
    void outlineViewSortDescriptorsDidChange(const TreeSortDescriptor &descriptor);
    // Lists a listed folder again; the checks below it survive.
    void refreshTrashPath(const TreeViewNodePtr &node);
    void toggleCheckBoxState(const TreeViewNodePtr &node);
    TreeViewController *treeViewController() override { return mTree.get(); }
    QTreeView *outlineView();
    TrashOutlineModel *outlineModel() const { return mModel; }
    qint64 sortKey() const { return mSortKey; }
    int listingsInFlight() const { return int(mListings.size()); }
    // The row menu: Versions for a file of version 2 or more (storage-service
    // accounts), Refresh for folders.
    struct MenuState {
        bool versionsShown = false;
        bool refreshEnabled = false;
    };
    MenuState validateMenuItems(const TreeViewNodePtr &clicked) const;

    // ZarnListingControllerDelegateProtocol
    void fileListingDidStart(ZarnListingController *controller) override;
    void fileListingDidFinishSuccessfully(ZarnListingController *controller) override;
    void fileListingDidFailWithError(const QString &error, ZarnListingController *controller) override;
    void fileListingDidFailWithError(ZarnListingController *controller) override;
    void fileListingDidRetry() override;
    void fileListingDidCancel(ZarnListingController *controller) override;

    // TreeViewControllerProtocol: the trash restore set, files 0 and 2.
    bool saveDataToDisk() override;
    void saveEmptyDataToDisk() override;
    // The last write or clearing of the trash restore set failed.
    bool isRestoreSetUnsaved() const { return mRestoreSetUnsaved; }
    void reloadData() override;

    // RestoreSetOwner
    bool isDedupTrashOwner() const override { return true; }
    void reloadOwnerTree() override { reloadData(); }
    void showRestoresetView() override {}
    void removeRestoresetView() override {}
    bool isSnapShotForDedupOwner() const override { return false; }
    QString getLocalRestoreSourceVolume() const override { return QString(); }
    QString restoreSourceTitle() const override;
    QString restoreDeviceId() const override { return mRestoreDeviceIdField; }
    QString restoreNickName() const override { return mRestoreNickName; }
    Session *ownerSession() const override { return session(); }
    void startAnimation() override;
    void stopAnimation() override;
    void DisplayMessage(const QString &) override {}
    void setOperationName(const QString &text) override;

    // --- Restore Now and its endings
    void startTrashRestore();
    virtual void operationDidFinishSuccessfully(const QVariantMap &message);
    virtual void operationDidFailWithError(const QString &error, const QVariantMap &message);
    virtual void operationDidCancel(const QVariant &object);
    void operationDidFailWithOverQuota();
    // An abandoned restore of its tree: the pane stays.
    virtual void resetDedupTrashUI();
    // ProgressViewDelegateProtocol
    void toggleProgressView(ProgressViewController *panel, bool hidden) override;
    void stopProcess(ProgressViewController *panel) override;
    // The restore view hides the pane through this.
    virtual void toggleProgressView(bool hidden) { toggleProgressView(nullptr, hidden); }

    // --- Empty Trash: the whole trash of the device, after a question. Put
    // Back and Empty Trash stay disabled while it runs.
    void performEmptyTrash();
    bool isEmptyTrashInProgress() const { return mIsEmptyTrashInProgress; }
    // Put Back or Empty Trash runs.
    bool isTrashCommandRunning() const;
    // Stops a running Empty Trash (a sign-out); it ends as cancelled.
    virtual void cancelDelete();
    ZarnDeleteController *mDedupTrashDeleteController() const { return mDeleteController; }
    QString mDeleteSessionFilePath() const;
    void deleteDidStart(ZarnDeleteController *controller) override;
    void deleteDidReceiveData(const QString &itemPath) override;
    void deleteDidReceiveErrors(const QString &itemPath) override;
    void deleteDidFinishSuccessfully(ZarnDeleteController *controller) override;
    void deleteDidFailWithError(const QString &message, ZarnDeleteController *controller) override;
    void deleteDidCancel(ZarnDeleteController *controller) override;

    // --- Put Back of the trash restore set, refused while Put Back or
    // Empty Trash runs.
    void performPutBackOperation();
    QString mPutBackSessionFilePath() const;
    // The log viewer's notification of the put back.
    void postLogNotification(const QString &operation, const QString &object, const QString &status,
                             const QString &startTime, const QString &endTime);
    void MoveToOriginalFinishSuccessfullyWithOutput(ZarnMoveToOriginalController *controller,
                                                    const QVariantMap &output) override;
    void MoveToOriginalDidFailWithError(const QString &error, ZarnMoveToOriginalController *controller) override;
    void MoveToOriginalDidCancel(ZarnMoveToOriginalController *controller) override;
    // Removes the node of a path from the tree.
    void deleteFileFromTreeView(const QString &path);

    // --- Panes, versions, destination
    void showProgressView() override;
    void removeProgressView() override;
    void showVersionView() override;
    void removeVersionView() override;
    void showVersionHistory(const TreeViewNodePtr &node);
    void ZarnVersionHistoryDidFinishSuccessfullyWithOutput(ZarnVersionHistoryController *controller,
                                                           const QList<FileSystemNode> &versions) override;
    void ZarnVersionHistoryDidFailWithError(const QString &error, ZarnVersionHistoryController *controller) override;
    void openPanel();
    void setRestoreDestination(const QString &path);
    QString restoreDestination() const;
    void switchBackToRestoreView();
    void setMachineName();

    // The controls.
    QPushButton *mRestoreNowBtn();
    QPushButton *mPutBackBtn();
    QPushButton *mEmptyTrashBtn();
    QPushButton *mRefreshBtn();
    QLabel *itemsPlaceHolder();
    QLabel *mMachineNameLbl();
    QLineEdit *mRestoreDestinationLabel();
    QProgressBar *mProgressIndicator();

signals:
    void setDisplayGuideRequested(bool display);
    void logoutOnMachineAdoptRequested(bool replaced);
    // Empty Trash has ended, whatever its ending (tests wait on it).
    void emptyTrashEnded();
    // Put Back has ended, whatever its ending (tests wait on it).
    void putBackEnded();
    // A listing has ended, whatever its ending (tests wait on it).
    void listingEnded();

protected:
    QWidget *loadView() override;

private:
    void showListingFailed(const QString &cause);
    struct Controls;
    Controls *controls();
    void rebuildTree();
    void cancelAllListings();
    void fetchTrashDataFromServerAtPath(const QString &path);
    // The request's generation when it is still in the list; it leaves it.
    std::optional<quint64> takeListing(ZarnListingController *controller);
    void setSourcePopUpsEnabled(bool enabled);
    void restoreEnd(bool resetPane);
    // The panel stays the one borrowed first.
    void keepProgressPanel();
    void setTrashCommandsEnabled(bool enabled);
    void endEmptyTrash();
    static RemoteFileCommandLog::Ending emptyTrashEnding();
    void endPutBack();

    Controls *mControls = nullptr;
    TrashOutlineModel *mModel = nullptr;
    std::unique_ptr<TreeViewController> mTree;
    QPointer<::RestoresetViewController> mRestoresetViewController;
    QHash<ZarnListingController *, quint64> mListings;
    quint64 mTreeGeneration = 0;
    QString mRestoreDeviceIdField;
    QString mRestoreNickName;
    qint64 mSortKey = TreeViewController::SortByName;
    std::optional<TreeSortDescriptor> mSortDescriptor;
    // The row the row menu opened for.
    TreeViewNodePtr mMenuNode;
    bool mShown = false;
    bool mInitialized = false;
    bool mIsTrashLoadedOnce = false;
    bool mShouldTrashRestoreSetViewHidden = false;
    bool mRestoreSetUnsaved = false;
    ZarnDeleteController *mDeleteController = nullptr;
    std::unique_ptr<RemoteFileCommandLog> mDeleteLog;
    QPointer<ZarnMoveToOriginalController> mPutBackRequest;
    std::unique_ptr<RemoteFileCommandLog> mPutBackLog;
    qint64 mPutBackCount = 0;
    bool mIsEmptyTrashInProgress = false;
    // Last, so that it ends before any other part of this controller.
    ViewLook::Watch mHideWatch;
};
