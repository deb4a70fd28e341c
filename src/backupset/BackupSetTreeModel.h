#pragma once

#include "backupset/RecentHash.h"
#include "backupset/TreeViewNode.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QTimer>

#include <algorithm>

class BackupSetFileController;

// The outline's model over a backup-set tree. It keeps the children it last
// showed for every open folder and brings them in line with the tree at each
// reloadData() through remove, move and insert notices, so open folders stay
// open; only a rebuilt tree resets it. Folders not yet listed have children
// but no rows; the model never lists or marks a node itself.
// New rows go in at most insertBatchRows() per turn of the event loop: the
// view lays out all its rows after each insertion, so a huge folder handed
// over at once would freeze the window; the rest follows on the next turns.
// A folder shows at most autoRows() rows on its own; the view fetches the
// next ones as it scrolls to the last row shown, so
// a folder of hundreds of thousands never has them all laid out at once.
class BackupSetTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { CheckColumn = 0, NameColumn, SizeColumn, DateColumn, ColumnCount };

    explicit BackupSetTreeModel(BackupSetFileController *controller, QObject *parent = nullptr);

    TreeViewNodePtr nodeForIndex(const QModelIndex &index) const;
    QModelIndex indexForNode(const TreeViewNodePtr &node) const;
    void reloadData();
    void resetData();
    int insertBatchRows() const { return mInsertBatch; }
    void setInsertBatchRows(int rows) { mInsertBatch = std::max(rows, 1); }
    int autoRows() const { return mAutoRows; }
    void setAutoRows(int rows) { mAutoRows = std::max(rows, 1); }
    // Whether the folder holds rows back for the view, and the next of them
    // for the view that scrolled to its last row shown. Not canFetchMore():
    // the tree view asks that at each layout and would take a batch each time.
    bool hasRowsToFetch(const QModelIndex &parent) const;
    void fetchMoreRows(const QModelIndex &parent);
    // Whether some open folder still has rows to insert on a later turn
    // (rows held back for the view to fetch are not counted).
    bool hasPendingRows() const { return !mPending.isEmpty(); }
    // At once, for a caller that must find a row still waiting, held back
    // for the view included.
    void insertAllPendingRows();
    // The name column's header picture, from when the outline is first shown.
    void showHeaderIcon();

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order) override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    // The paths of dropped local files; empty when anything else is offered.
    static QStringList droppedPaths(const QMimeData *data);

private:
    struct Place {
        const TreeViewNode *parent = nullptr;
        int row = 0;
    };
    TreeViewNodePtr rootNode() const;
    const TreeViewNodePtr *shownNode(const QModelIndex &index) const;
    const QList<TreeViewNodePtr> &shownList(const TreeViewNodePtr &parent) const;
    QList<TreeViewNodePtr> currentChildren(const TreeViewNodePtr &parent) const;
    QModelIndex indexForParentKey(const TreeViewNode *parent) const;
    void placeRows(const TreeViewNode *parent, int from = 0) const;
    bool isFileRow(const QModelIndex &index, const TreeViewNodePtr &node) const;
    void forget(const TreeViewNodePtr &node);
    void reconcile(const TreeViewNodePtr &parent);
    void removeGone(const TreeViewNodePtr &parent, const QSet<const TreeViewNode *> &wanted);
    void reorderKept(const TreeViewNodePtr &parent, const QList<TreeViewNodePtr> &target);
    void insertNew(const TreeViewNodePtr &parent, const QList<TreeViewNodePtr> &target);
    // Shows target[from, to) at rows from..to-1.
    void insertBlock(const TreeViewNodePtr &parent, const QList<TreeViewNodePtr> &target, int from, int to);
    // The parent's remaining rows of target wait for the next turn; when the
    // rows shown are the head of target, the next turn appends to them.
    void deferRows(const TreeViewNodePtr &parent, const QList<TreeViewNodePtr> &target, bool shownIsHead);
    void insertPendingRows();
    // Appends the next rows of a deferred folder, as many as budget and window allow.
    void continueRows(const TreeViewNodePtr &parent, const QList<TreeViewNodePtr> &deferredTarget, bool shownIsHead);
    int windowFor(const TreeViewNode *parent) const { return mWindow.value(parent, mAutoRows); }

    BackupSetFileController *mController;
    mutable TreeViewNodePtr mRoot;
    mutable RecentHash<const TreeViewNode *, QList<TreeViewNodePtr>> mShown;
    mutable QHash<const TreeViewNode *, Place> mPlace;
    // Per shown row of each parent, whether it is a file (1), a folder (2)
    // or not known (0, the placeholder), read when the row is placed: the
    // view asks every row whether it has children at each layout, and
    // reading that from the scattered nodes of a large folder costs more
    // than the rest of the layout.
    mutable RecentHash<const TreeViewNode *, QByteArray> mRowKinds;
    int mInsertBatch = 20000;
    // Rows this turn may still insert.
    int mBudget = 0;
    // Open folders with rows left for a later turn. The children they were
    // deferred with are kept: the folder's list is shared with that copy
    // until it changes, so an unchanged list is told without comparing rows.
    struct Pending {
        std::weak_ptr<TreeViewNode> parent;
        QList<TreeViewNodePtr> target;
        bool shownIsHead = false;
    };
    QHash<const TreeViewNode *, Pending> mPending;
    // Folders whose next rows wait for the view to fetch them, and the rows
    // each folder may show (autoRows() when absent).
    QHash<const TreeViewNode *, Pending> mWaiting;
    QHash<const TreeViewNode *, int> mWindow;
    int mAutoRows = 20000;
    QTimer *mPendingTimer;
    QIcon mHeaderIcon;
    bool mHeaderIconShown = false;
};
