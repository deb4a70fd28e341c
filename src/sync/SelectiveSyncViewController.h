#pragma once

#include "foundation/net/ProxyGate.h"
#include "foundation/net/ScriptURLConnectionDelegate.h"
#include "storage/rest/SyncRESTListingControllerDelegateProtocol.h"
#include "sync/SelectiveSyncStateList.h"
#include "sync/SyncTreeViewController.h"
#include "ui/CustomNSTableColumnDelegate.h"
#include "ui/OVViewController.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QSet>

#include <memory>

class CustomNSTableColumn;
class QLabel;
class QMenu;
class QPushButton;
class QStyledItemDelegate;
class QTreeView;
class ScriptURLConnection;
class SelectiveSyncTreeModel;
class SyncRESTListingController;

// The selective-sync window: the Cloud Drive's folders listed on demand with
// three-state boxes, Save writing the selective-sync map and telling the
// sync daemon, Cancel putting unsaved states back; "View on web" and "Open
// folder" on a row. Its view is a window of its own, a child of the main
// window; closing hides it, keeping the states until the pane releases the
// controller. The states and their rules live in SelectiveSyncStateList.
class SelectiveSyncViewController : public OVViewController,
                                    public SyncTreeViewDelegate,
                                    public SyncRESTListingControllerDelegateProtocol,
                                    public ScriptURLConnectionDelegate,
                                    public CustomNSTableColumnDelegate {
    Q_OBJECT
public:
    static const QString kLoading;
    static const QString kListingFailed;
    static const QString kSavePrompt;

    explicit SelectiveSyncViewController(QWidget *parentWindow = nullptr, QObject *parent = nullptr);
    ~SelectiveSyncViewController() override;

    // Opening: the state list from the map (made when missing), the
    // tree-wide listing of "/", the tree with its root and placeholder.
    void initializers();
    void themeChanged() override;
    QWidget *window() { return view(); }

    bool shouldRefreshSWindow() const { return mShouldRefreshSWindow; }
    void setRefreshSWindow(bool value) { mShouldRefreshSWindow = value; }
    void CheckForChangesInTree();
    void checkForRefresh();
    void refresh();

    // --- Actions ---
    void toggleCheckBoxState(SyncTreeViewNode *node);
    void expandeNode(SyncTreeViewNode *node);
    void okBtnAction();
    void cancelBtnAction();
    void closeSSWindow();
    void closebuttonPressed();
    // clicked: the row the context menu was opened on, or none.
    void refreshSelectedNode(SyncTreeViewNode *clicked);
    void BrowseWebsite(SyncTreeViewNode *clicked);
    void openFolder(SyncTreeViewNode *clicked);
    bool validateMenuItem(const QString &title, SyncTreeViewNode *clicked) const;
    void ResetChanges();
    void SaveSelectiveSyncChanges();
    void webAcess(const QString &user, const QString &password, const QString &path);
    void outlineViewItemDidExpand(SyncTreeViewNode *node);

    // --- What tests and the pane look at ---
    SyncTreeViewController *mController() const { return mTree.get(); }
    SelectiveSyncStateList &SelectiveSyncArray() { return mStates; }
    SelectiveSyncTreeModel *model() const { return mModel; }
    QTreeView *mOutlineView() const { return mOutline; }
    QPushButton *pOKButton() const { return mOkButton; }
    QLabel *mMessageAtEmpty() const { return mEmptyLabel; }
    QLabel *mErrMessage() const { return mErrorLabel; }
    bool listingFailed() const { return mListingFailed; }
    bool isPlaceholder(const SyncTreeViewNode *node) const { return mDummyNodeSet.contains(node); }
    int runningListings() const { return int(mListings.size()); }
    bool treeWideListingRunning() const;
    ScriptURLConnection *tokenConnection() const { return mTokenConnection; }
    // The user's local Cloud Drive folder with a trailing "/", empty when unknown.
    QString syncFolderForUser() const;
    // The existing local folder of a row, inside the Cloud Drive folder; empty otherwise.
    QString localFolderFor(const SyncTreeViewNode *node) const;

    // SyncTreeViewDelegate
    void reloadData() override;
    // SyncRESTListingControllerDelegateProtocol
    void fileListingDidStart(SyncRESTListingController *controller) override;
    void fileListingDidFinishSuccessfully(SyncRESTListingController *controller) override;
    void fileListingDidFailWithError(const QString &error, SyncRESTListingController *controller) override;
    void fileListingDidCancel(SyncRESTListingController *controller) override;
    // ScriptURLConnectionDelegate
    void ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection) override;
    void connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *connection) override;
    // CustomNSTableColumnDelegate
    QAbstractItemDelegate *tableColumnInTableViewDataCellForRow(CustomNSTableColumn *column, QAbstractItemView *tableView,
                                                                int row) override;

protected:
    QWidget *loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString mapPath() const;
    // The map, made empty when missing.
    QVariantMap readOrCreateMap() const;
    void startAuthListing(const QString &path);
    void startParallelAuthList(const QString &path);
    void setUpAndStart(SyncRESTListingController *listing, const QString &path);
    // The full remote path of the folder a listing lists.
    static QString listedFolder(const SyncRESTListingController *listing);
    void cancelAllListings();
    void forget(SyncRESTListingController *listing);
    // A "Loading..." row as the only child of node.
    void putPlaceholderUnder(SyncTreeViewNode *node);
    void forgetPlaceholdersUnder(const SyncTreeViewNode *node);
    // A new root "/" whose only child is a placeholder.
    void buildRoot();
    void hideWindow();
    void updateEmptyLabel();
    void showContextMenu(const QPoint &point);
    void trace(const QString &text) const;

    QWidget *mParentWindow = nullptr;
    bool mShouldRefreshSWindow = false;
    std::unique_ptr<SyncTreeViewController> mTree;
    SelectiveSyncTreeModel *mModel = nullptr;
    QTreeView *mOutline = nullptr;
    QList<SyncRESTListingController *> mListings;
    QPointer<SyncRESTListingController> mTreeWideListing;
    QStyledItemDelegate *mCell = nullptr;
    CustomNSTableColumn *mNameColumn = nullptr;
    QPushButton *mOkButton = nullptr;
    QPushButton *mCancelButton = nullptr;
    QLabel *mEmptyLabel = nullptr;
    QLabel *mErrorLabel = nullptr;
    QSet<const SyncTreeViewNode *> mDummyNodeSet;
    QIcon mFolderIcon;
    QIcon mFileIcon;
    bool mListingFailed = false;
    bool mHiding = false;
    SelectiveSyncStateList mStates;
    ScriptURLConnection *mTokenConnection = nullptr;
    // The proxy check before the web page's token.
    ProxyGate mWebAccessGate;
};
