/*
 * Shows the controller's tree to a view while keeping a record of the rows the view has been told
 * of, keyed by raw node pointers. An index carries its parent node's key, so a row is found
 * through that folder's shown list and a parent through the recorded place of its node. reloadData
 * compares the record with the controller's lists and announces the difference as removals, a
 * reorder and insertions. Long folders grow in batches: some go on by a timer, others wait until
 * fetchMoreRows is called. Records of a node are dropped together, in resetData and forget.
 */
#include "backupset/BackupSetTreeModel.h"

#include "backupset/BackupSetFileController.h"
#include "foundation/config/HCLocalizedString.h"
#include "platform/StartupVolume.h"

#include <QColor>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QMimeData>
#include <QPainter>
#include <QSet>
#include <QUrl>

#include <limits>
#include <utility>

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

// Indexed by column number, so the order here must follow the model's column constants.
const QStringList kColumnIdentifiers = {QStringLiteral("checkState"), QStringLiteral("FileName"),
                                        QStringLiteral("Size"), QStringLiteral("Date Modified")};

// The support folder's icon under a light blue wash: a saved folder that
// is gone from the disk.
QIcon historyFolderIcon()
{
    static const QIcon icon = [] {
        const QString support = QDir::homePath() + QStringLiteral("/.local/share");
        QPixmap pixmap = QFileIconProvider().icon(QFileInfo(support)).pixmap(16, 16);
        if (pixmap.isNull()) {
            pixmap = QPixmap(16, 16);
            pixmap.fill(Qt::transparent);
        }
        QPainter painter(&pixmap);
        // SourceAtop tints only where the icon has colour already; its transparent parts, and the
        // clear pixmap above, stay transparent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.fillRect(pixmap.rect(), QColor(111, 209, 248, 153));
        painter.end();
        return QIcon(pixmap);
    }();
    return icon;
}

// The provider's icon, made once per kind of entry: making one reads image
// files, which a layout of many rows cannot afford per row. Main thread.
QIcon fileIcon(const QFileInfo &info)
{
    static QFileIconProvider provider;
    static QHash<QString, QIcon> icons;
    QString kind;
    if (info.isSymLink())
        kind = QStringLiteral("link:");
    // The root is a folder too, so it is asked first. A linked folder gets the key "link:folder",
    // and "a.tar.gz" gets "file.gz": the first entry of a kind fixes the icon for the rest.
    if (info.isRoot())
        kind += QStringLiteral("root");
    else if (info.isDir())
        kind += QStringLiteral("folder");
    else
        kind += QStringLiteral("file.") + info.suffix();
    auto it = icons.find(kind);
    if (it == icons.end())
        it = icons.insert(kind, provider.icon(info));
    return *it;
}

} // namespace

BackupSetTreeModel::BackupSetTreeModel(BackupSetFileController *controller, QObject *parent)
    : QAbstractItemModel(parent)
    , mController(controller)
    , mPendingTimer(new QTimer(this))
{
    mPendingTimer->setSingleShot(true);
    // A zero interval fires once the event loop is reached again, so the view can handle events
    // between two batches.
    mPendingTimer->setInterval(0);
    connect(mPendingTimer, &QTimer::timeout, this, &BackupSetTreeModel::insertPendingRows);
}

TreeViewNodePtr BackupSetTreeModel::rootNode() const
{
    if (!mRoot) {
        // The count is dropped: the controller is asked first and its root read after. mRoot then
        // holds on to the tree these rows come from, which reloadData checks against.
        mController->numberOfChildrenOfItem(nullptr);
        mRoot = mController->mController().mRootItem();
    }
    return mRoot;
}

QList<TreeViewNodePtr> BackupSetTreeModel::currentChildren(const TreeViewNodePtr &parent) const
{
    // The top level is read whatever its state; a folder below it gives rows only while expanded.
    // A collapse therefore reads as an empty list, and reconcile takes its rows away.
    if (parent == mRoot) {
        mController->numberOfChildrenOfItem(nullptr);
        return parent->childList();
    }
    if (parent->isAFile() || !parent->isExpanded())
        return {};
    return parent->childList();
}

// The first question about a folder records its current children at once, with no insert signal,
// because the view has not been given a count yet. Later calls return the record even if the tree
// has moved on. The reference lasts only until mShown changes.
const QList<TreeViewNodePtr> &BackupSetTreeModel::shownList(const TreeViewNodePtr &parent) const
{
    if (const QList<TreeViewNodePtr> *shown = mShown.find(parent.get()))
        return *shown;
    mShown.insert(parent.get(), currentChildren(parent));
    placeRows(parent.get());
    return *mShown.find(parent.get());
}

// Brings mPlace and mRowKinds in line with the shown list from the given row on. Methods that
// change rows call this after changing the list and before the closing signal, since the view may
// ask for parents and kinds during that signal.
void BackupSetTreeModel::placeRows(const TreeViewNode *parent, int from) const
{
    const QList<TreeViewNodePtr> &list = mShown[parent];
    const TreeViewNode *placeholder = mController->mController().dummyNodeKey();
    // The rows from here on are other nodes now: their kinds are read again,
    // here, while the nodes are at hand (their references were just taken),
    // not one by one at the next layout.
    QByteArray &kinds = mRowKinds[parent];
    kinds.resize(list.size());
    mPlace.reserve(mPlace.size() + (list.size() - from));
    for (int row = from; row < list.size(); ++row) {
        const TreeViewNode *node = list.at(row).get();
        // The placeholder gets kind 0 and no place: its one key says nothing about which folder
        // shows it. The other kinds are 1 for a file and 2 for a folder.
        if (node == placeholder) {
            kinds[row] = 0;
            continue;
        }
        kinds[row] = node->isAFile() ? 1 : 2;
        mPlace.insert(node, Place{parent, row});
    }
}

TreeViewNodePtr BackupSetTreeModel::nodeForIndex(const QModelIndex &index) const
{
    // The invalid index means the root, which is null until the tree is first read. An index whose
    // folder or row is no longer recorded gives null.
    if (!index.isValid())
        return mRoot;
    const TreeViewNodePtr *node = shownNode(index);
    return node ? *node : nullptr;
}

// The row's node where the model keeps it; no copy, as layouts ask per row.
const TreeViewNodePtr *BackupSetTreeModel::shownNode(const QModelIndex &index) const
{
    // The index holds the folder's key, not the row's. The pointer returned is into that folder's
    // shown list, so it must not be kept across a change of rows.
    const QList<TreeViewNodePtr> *shown = mShown.find(static_cast<const TreeViewNode *>(index.internalPointer()));
    if (!shown || index.row() < 0 || index.row() >= shown->size())
        return nullptr;
    return &shown->at(index.row());
}

// Gives the index of the node passed in, for use as its children's parent: a node at row 3 of a
// folder gives row 3, column 0, with that folder's key. The root and a node without a place both
// give the invalid index.
QModelIndex BackupSetTreeModel::indexForParentKey(const TreeViewNode *parent) const
{
    if (!parent || parent == mRoot.get())
        return QModelIndex();
    const auto it = mPlace.constFind(parent);
    if (it == mPlace.constEnd())
        return QModelIndex();
    return createIndex(it->row, 0, const_cast<TreeViewNode *>(it->parent));
}

QModelIndex BackupSetTreeModel::indexForNode(const TreeViewNodePtr &node) const
{
    return node ? indexForParentKey(node.get()) : QModelIndex();
}

QModelIndex BackupSetTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= ColumnCount)
        return QModelIndex();
    const TreeViewNodePtr *shown = parent.isValid() ? shownNode(parent) : nullptr;
    const TreeViewNodePtr parentNode = shown ? TreeViewNodePtr() : (parent.isValid() ? nullptr : rootNode());
    if (!shown && !parentNode)
        return QModelIndex();
    const TreeViewNodePtr &owner = shown ? *shown : parentNode;
    const QList<TreeViewNodePtr> &list = shownList(owner);
    if (row < 0 || row >= list.size())
        return QModelIndex();
    return createIndex(row, column, owner.get());
}

QModelIndex BackupSetTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    return indexForParentKey(static_cast<const TreeViewNode *>(child.internalPointer()));
}

int BackupSetTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    // This is the number of rows announced so far, which can be below the folder's real count
    // while the rest is held back.
    const TreeViewNodePtr node = parent.isValid() ? nodeForIndex(parent) : rootNode();
    return node ? static_cast<int>(shownList(node).size()) : 0;
}

int BackupSetTreeModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

bool BackupSetTreeModel::isFileRow(const QModelIndex &index, const TreeViewNodePtr &node) const
{
    // Every row's kind is read when the row is placed; a row without one
    // (the placeholder) is asked of its node.
    const QByteArray *kinds = std::as_const(mRowKinds).find(static_cast<const TreeViewNode *>(index.internalPointer()));
    const char kind = kinds && index.row() >= 0 && index.row() < kinds->size() ? kinds->at(index.row()) : char(0);
    return kind == 0 ? node->isAFile() : kind == 1;
}

bool BackupSetTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return true;
    if (parent.column() > 0)
        return false;
    const TreeViewNodePtr *node = shownNode(parent);
    if (!node || node->get() == mController->mController().dummyNodeKey())
        return false;
    // A file never has children, whatever else holds.
    if (isFileRow(parent, *node))
        return false;
    return mController->isItemExpandable(*node) && mController->isItemNotExcluded(*node);
}

QVariant BackupSetTreeModel::data(const QModelIndex &index, int role) const
{
    const TreeViewNodePtr node = nodeForIndex(index);
    if (!node)
        return QVariant();
    const bool placeholder = node.get() == mController->mController().dummyNodeKey();
    switch (index.column()) {
    case CheckColumn:
        if (role != Qt::CheckStateRole || placeholder)
            return QVariant();
        switch (mController->objectValueForColumn(kColumnIdentifiers.at(CheckColumn), node).toLongLong()) {
        case 1:
            return Qt::Checked;
        case -1:
            return Qt::PartiallyChecked;
        default:
            return Qt::Unchecked;
        }
    case NameColumn: {
        if (role == Qt::DisplayRole)
            return placeholder ? HCLocalizedString(QStringLiteral("Loading..."))
                               : mController->objectValueForColumn(kColumnIdentifiers.at(NameColumn), node);
        if (role == Qt::FontRole && placeholder) {
            QFont font;
            font.setPointSize(11);
            return font;
        }
        if (placeholder)
            return QVariant();
        const BackupSetFileController::RowLook look = mController->rowLook(node, false);
        if (role == Qt::DecorationRole) {
            if (look.historyFolder)
                return historyFolderIcon();
            return fileIcon(QFileInfo(platform::StartupVolume::diskPath(node->fullPath())));
        }
        if (role == Qt::ForegroundRole) {
            if (look.text == BackupSetFileController::RowLook::Red)
                return QColor(239, 86, 88);
            if (look.text == BackupSetFileController::RowLook::DarkGrey)
                return QColor(Qt::darkGray);
        }
        return QVariant();
    }
    case SizeColumn:
    case DateColumn:
        if (role == Qt::DisplayRole && !placeholder)
            return mController->objectValueForColumn(kColumnIdentifiers.at(index.column()), node);
        return QVariant();
    default:
        return QVariant();
    }
}

bool BackupSetTreeModel::setData(const QModelIndex &index, const QVariant &, int role)
{
    if (role != Qt::CheckStateRole || index.column() != CheckColumn)
        return false;
    const TreeViewNodePtr node = nodeForIndex(index);
    if (!node || node.get() == mController->mController().dummyNodeKey())
        return false;
    // The tree's own three-state rules decide, not the box's cycle.
    mController->toggleCheckBoxState(node);
    return true;
}

Qt::ItemFlags BackupSetTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    const TreeViewNodePtr *node = shownNode(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    // Asked twice per row at each layout of the outline: nothing is copied.
    const bool placeholder = node->get() == mController->mController().dummyNodeKey();
    // Spares the view its per-row questions on children at each layout.
    if (!placeholder && isFileRow(index, *node))
        flags |= Qt::ItemNeverHasChildren;
    if (index.column() == CheckColumn && !placeholder) {
        flags |= Qt::ItemIsUserCheckable;
        // Only the check box of an excluded item is disabled; its other cells can still be
        // selected.
        if (!mController->isItemNotExcluded(*node))
            flags &= ~Qt::ItemIsEnabled;
    }
    return flags;
}

QVariant BackupSetTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (section == NameColumn) {
        if (role == Qt::DisplayRole)
            return HCLocalizedString(QStringLiteral("  My Local"));
        if (role == Qt::DecorationRole)
            return mHeaderIcon.isNull() ? QVariant() : QVariant(mHeaderIcon);
        return QVariant();
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    if (section == SizeColumn)
        return HCLocalizedString(QStringLiteral("Size"));
    if (section == DateColumn)
        return HCLocalizedString(QStringLiteral("Date Modified"));
    return QVariant();
}

void BackupSetTreeModel::showHeaderIcon()
{
    if (mHeaderIconShown)
        return;
    mHeaderIconShown = true;
    mHeaderIcon = QFileIconProvider().icon(QFileIconProvider::Computer);
    emit headerDataChanged(Qt::Horizontal, NameColumn, NameColumn);
}

void BackupSetTreeModel::sort(int column, Qt::SortOrder order)
{
    // -1 stays for the check box column, which has no sort key. Without a root nothing was read
    // yet, so there is nothing to sort.
    qint64 key = -1;
    if (column == NameColumn)
        key = TreeViewController::SortByName;
    else if (column == SizeColumn)
        key = TreeViewController::SortBySize;
    else if (column == DateColumn)
        key = TreeViewController::SortByDate;
    if (key >= 0 && mRoot)
        mController->outlineViewSortDescriptorsDidChange(key, order == Qt::AscendingOrder);
}

QStringList BackupSetTreeModel::mimeTypes() const
{
    return {kUriList};
}

Qt::DropActions BackupSetTreeModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::LinkAction | Qt::MoveAction;
}

QStringList BackupSetTreeModel::droppedPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        // One URL that is not a local file empties the result, so canDropMimeData refuses a mixed
        // drop as a whole. cleanPath makes "/home/a/../b/" into "/home/b".
        if (!url.isLocalFile())
            return {};
        paths << QDir::cleanPath(url.toLocalFile());
    }
    return paths;
}

bool BackupSetTreeModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    return !droppedPaths(data).isEmpty();
}

bool BackupSetTreeModel::dropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &)
{
    if (!data || !data->hasUrls())
        return false;
    return mController->acceptDrop(droppedPaths(data));
}

void BackupSetTreeModel::resetData()
{
    beginResetModel();
    // These records are keyed by node addresses, which a later tree may use again, so none may
    // outlive the nodes. With mRoot gone, the next question from the view reads the tree anew.
    mShown.clear();
    mPlace.clear();
    mRowKinds.clear();
    mPending.clear();
    mWaiting.clear();
    mWindow.clear();
    mPendingTimer->stop();
    mRoot.reset();
    endResetModel();
}

void BackupSetTreeModel::forget(const TreeViewNodePtr &node)
{
    if (mShown.contains(node.get())) {
        // take removes the folder's entry before the walk down, and the local copy keeps the
        // children alive during it. An entry left behind could be taken for a new node at the same
        // address.
        const QList<TreeViewNodePtr> children = mShown.take(node.get());
        for (const TreeViewNodePtr &child : children)
            forget(child);
    }
    mPlace.remove(node.get());
    mRowKinds.remove(node.get());
    mPending.remove(node.get());
    mWaiting.remove(node.get());
    mWindow.remove(node.get());
}

// Removes the shown rows not in wanted, from the end up, so that rows still to be looked at keep
// their numbers. Neighbours go in one signal: of A B C D E with A and D wanted, row 4 goes first,
// then rows 1 to 2.
void BackupSetTreeModel::removeGone(const TreeViewNodePtr &parent, const QSet<const TreeViewNode *> &wanted)
{
    const QModelIndex parentIndex = indexForParentKey(parent.get());
    for (int last = static_cast<int>(mShown[parent.get()].size()) - 1; last >= 0;) {
        QList<TreeViewNodePtr> &list = mShown[parent.get()];
        if (wanted.contains(list.at(last).get())) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !wanted.contains(list.at(first - 1).get()))
            --first;
        beginRemoveRows(parentIndex, first, last);
        const QList<TreeViewNodePtr> gone = list.mid(first, last - first + 1);
        list.remove(first, last - first + 1);
        // The rows left, held apart: forgetting an open folder among the
        // rows gone takes its entry out of the model's lists, which may move
        // this folder's list elsewhere.
        const QList<TreeViewNodePtr> left = list;
        for (const TreeViewNodePtr &node : gone) {
            // A node listed twice keeps its records until its last row is gone.
            if (!left.contains(node))
                forget(node);
        }
        placeRows(parent.get());
        endRemoveRows();
        last = first - 1;
    }
}

// Puts the kept rows in target's order without adding any. With A C shown and C B A as target, the
// rows become C A, and B is left to insertNew. An order already right sends no signal.
void BackupSetTreeModel::reorderKept(const TreeViewNodePtr &parent, const QList<TreeViewNodePtr> &target)
{
    QList<TreeViewNodePtr> &list = mShown[parent.get()];
    const QSet<const TreeViewNode *> kept = [&] {
        QSet<const TreeViewNode *> set;
        for (const TreeViewNodePtr &node : list)
            set.insert(node.get());
        return set;
    }();
    QList<TreeViewNodePtr> order;
    for (const TreeViewNodePtr &node : target) {
        if (kept.contains(node.get()))
            order.append(node);
    }
    if (order == list)
        return;
    const QModelIndex parentIndex = indexForParentKey(parent.get());
    emit layoutAboutToBeChanged({QPersistentModelIndex(parentIndex)});
    QHash<const TreeViewNode *, int> newRows;
    for (int row = 0; row < order.size(); ++row)
        newRows.insert(order.at(row).get(), row);
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList from;
    QModelIndexList to;
    // Each kept index follows its node: old row to node, node to new row, so this must run before
    // list is replaced. Indexes below a moved folder carry that folder's key rather than its row
    // and need no change.
    for (const QModelIndex &index : persistent) {
        if (index.internalPointer() != parent.get() || index.row() >= list.size())
            continue;
        from << index;
        to << createIndex(newRows.value(list.at(index.row()).get()), index.column(), parent.get());
    }
    list = order;
    placeRows(parent.get());
    changePersistentIndexList(from, to);
    emit layoutChanged({QPersistentModelIndex(parentIndex)});
}

// Needs the shown rows to be in target's order, as removeGone and reorderKept leave them. With A D
// shown and A B C D E as target, B C goes in as rows 1 to 2, then E as row 4, if there is room for
// them.
void BackupSetTreeModel::insertNew(const TreeViewNodePtr &parent, const QList<TreeViewNodePtr> &target)
{
    QSet<const TreeViewNode *> present;
    for (const TreeViewNodePtr &node : mShown[parent.get()])
        present.insert(node.get());
    // The rows before row are shown in target's order, so row is also the
    // place of the next block among the shown rows.
    for (int row = 0; row < target.size();) {
        if (present.contains(target.at(row).get())) {
            ++row;
            continue;
        }
        const qsizetype shownRows = mShown.value(parent.get()).size();
        // The smaller limit counts: with 200 left in the budget, a window of 500 and 450 rows
        // shown, the block may have 50 rows.
        const int room = static_cast<int>(std::min<qsizetype>(mBudget, windowFor(parent.get()) - shownRows));
        if (room <= 0) {
            // The rows before row are target's head; nothing shown after them
            // means the rest is appended.
            deferRows(parent, target, shownRows == row);
            return;
        }
        int end = row;
        while (end < target.size() && end - row < room && !present.contains(target.at(end).get()))
            ++end;
        insertBlock(parent, target, row, end);
        row = end;
    }
}

void BackupSetTreeModel::insertBlock(const TreeViewNodePtr &parent, const QList<TreeViewNodePtr> &target, int from,
                                     int to)
{
    mBudget -= to - from;
    // The rows before from are the same in the shown list and in target, so target's row numbers
    // serve for the signal as well.
    beginInsertRows(indexForParentKey(parent.get()), from, to - 1);
    QList<TreeViewNodePtr> &list = mShown[parent.get()];
    if (from == list.size()) {
        // At the end: the rows shown so far stay where they are.
        list.append(target.constBegin() + from, target.constBegin() + to);
        placeRows(parent.get(), from);
        endInsertRows();
        return;
    }
    // One copy of the block, not one shift of the tail per row.
    QList<TreeViewNodePtr> merged;
    merged.reserve(list.size() + (to - from));
    merged.append(list.constBegin(), list.constBegin() + from);
    merged.append(target.constBegin() + from, target.constBegin() + to);
    merged.append(list.constBegin() + from, list.constEnd());
    list = std::move(merged);
    placeRows(parent.get(), from);
    endInsertRows();
}

void BackupSetTreeModel::deferRows(const TreeViewNodePtr &parent, const QList<TreeViewNodePtr> &target,
                                   bool shownIsHead)
{
    // Keeping target shares its data with the tree's own list, so a later write to that list makes
    // it detach. continueRows and reconcile rely on this to spot an unchanged list by size and
    // data pointer.
    const Pending entry{parent, target, shownIsHead};
    // A folder showing all the rows it may waits for the view to ask.
    if (mShown.value(parent.get()).size() >= windowFor(parent.get())) {
        mWaiting.insert(parent.get(), entry);
        return;
    }
    // A window not yet full means the budget ran out, so the rest goes on by the timer.
    mPending.insert(parent.get(), entry);
    mPendingTimer->start();
}

void BackupSetTreeModel::insertPendingRows()
{
    // One budget serves all pending folders of this turn. A folder reached after it is spent adds
    // no rows and is deferred again.
    mBudget = mInsertBatch;
    // Emptied before the loop, since continueRows may defer into mPending again while the entries
    // are walked.
    const QHash<const TreeViewNode *, Pending> pending = std::exchange(mPending, {});
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        const TreeViewNodePtr parent = it->parent.lock();
        if (!parent || parent.get() != it.key() || !mShown.contains(parent.get()))
            continue;
        continueRows(parent, it->target, it->shownIsHead);
    }
}

void BackupSetTreeModel::continueRows(const TreeViewNodePtr &parent, const QList<TreeViewNodePtr> &deferredTarget,
                                      bool shownIsHead)
{
    const QList<TreeViewNodePtr> target = currentChildren(parent);
    const qsizetype from = mShown.value(parent.get()).size();
    // Usually the folder's list is the one deferred, still shared with the
    // copy kept, and the rows so far are its head: append the next block,
    // whatever the folder's size. Anything else is reconciled.
    const bool unchanged = target.size() == deferredTarget.size() && target.constData() == deferredTarget.constData();
    if (!unchanged || !shownIsHead || from > target.size()) {
        reconcile(parent);
        return;
    }
    // With 500 shown, 1000 in the list, 200 in the budget and a window of 600, rows 500 to 599 are
    // added and the rest waits for the view. max covers a window smaller than what is shown.
    const qsizetype room = std::max<qsizetype>(0, std::min<qsizetype>(mBudget, windowFor(parent.get()) - from));
    const qsizetype to = std::min(from + room, target.size());
    if (to > from)
        insertBlock(parent, target, static_cast<int>(from), static_cast<int>(to));
    if (to < target.size())
        deferRows(parent, target, true);
}

bool BackupSetTreeModel::hasRowsToFetch(const QModelIndex &parent) const
{
    const TreeViewNodePtr node = nodeForIndex(parent);
    return node && mWaiting.contains(node.get());
}

void BackupSetTreeModel::fetchMoreRows(const QModelIndex &parent)
{
    const TreeViewNodePtr node = nodeForIndex(parent);
    if (!node)
        return;
    const auto it = mWaiting.find(node.get());
    if (it == mWaiting.end())
        return;
    // Copied first, because erase ends the entry and continueRows may add a new one for the same
    // folder.
    const Pending entry = *it;
    mWaiting.erase(it);
    if (entry.parent.lock() != node || !mShown.contains(node.get()))
        return;
    const qsizetype shown = mShown.value(node.get()).size();
    // The window grows by one batch from what is shown: 500 rows and a batch of 200 make 700. The
    // bound keeps the sum within int.
    mWindow.insert(node.get(), static_cast<int>(std::min<qsizetype>(shown + mInsertBatch, std::numeric_limits<int>::max())));
    mBudget = mInsertBatch;
    continueRows(node, entry.target, entry.shownIsHead);
}

void BackupSetTreeModel::insertAllPendingRows()
{
    // Rows held back for the view too: the caller looks for one of them.
    for (auto it = mWaiting.cbegin(); it != mWaiting.cend(); ++it) {
        mWindow.insert(it.key(), std::numeric_limits<int>::max());
        mPending.insert(it.key(), it.value());
    }
    mWaiting.clear();
    for (auto it = mPending.cbegin(); it != mPending.cend(); ++it)
        mWindow.insert(it.key(), std::numeric_limits<int>::max());
    while (!mPending.isEmpty()) {
        // The batch has no real limit for this pass, so insertPendingRows brings in the held rows
        // at once; the usual size is put back straight after. The loop takes up what a pass defers
        // again.
        const int batch = std::exchange(mInsertBatch, std::numeric_limits<int>::max());
        insertPendingRows();
        mInsertBatch = batch;
    }
    mPendingTimer->stop();
}

void BackupSetTreeModel::reconcile(const TreeViewNodePtr &parent)
{
    // The view never asked for this folder's rows, so there is nothing to bring in line; shownList
    // will read them when it does.
    if (!mShown.contains(parent.get()))
        return;
    const QList<TreeViewNodePtr> target = currentChildren(parent);
    // Rows inserted now are read afresh; only rows shown before may have
    // changed under the view.
    bool keptRows = !mShown.value(parent.get()).isEmpty();
    // A folder whose rows so far are the head of the very list it was
    // deferred with has nothing to bring in line: its next rows come on a
    // later turn or when the view asks, with no pass over the whole list.
    const auto deferredHead = [&](const QHash<const TreeViewNode *, Pending> &entries) {
        const auto it = entries.constFind(parent.get());
        return it != entries.constEnd() && it->shownIsHead && it->target.size() == target.size()
               && it->target.constData() == target.constData()
               && mShown.value(parent.get()).size() <= target.size();
    };
    if (!deferredHead(mPending) && !deferredHead(mWaiting) && mShown.value(parent.get()) != target) {
        // The deferred entries hold a list that no longer fits; insertNew defers anew what it
        // cannot place.
        mPending.remove(parent.get());
        mWaiting.remove(parent.get());
        // The shown rows that stay, found without hashing a long new list.
        QSet<const TreeViewNode *> shownNodes;
        for (const TreeViewNodePtr &node : mShown.value(parent.get()))
            shownNodes.insert(node.get());
        // A folder showing part of its rows shows the head of its list: rows
        // a new order moves past it leave, those it brings in come.
        const qsizetype head = std::min<qsizetype>(target.size(), windowFor(parent.get()));
        QSet<const TreeViewNode *> wanted;
        for (qsizetype row = 0; row < head; ++row) {
            if (shownNodes.contains(target.at(row).get()))
                wanted.insert(target.at(row).get());
        }
        // The order matters: removals leave only rows of target, the reorder then sorts them, and
        // insertNew fills the gaps by target's row numbers.
        removeGone(parent, wanted);
        keptRows = !mShown.value(parent.get()).isEmpty();
        reorderKept(parent, target);
        insertNew(parent, target);
    }
    const QList<TreeViewNodePtr> shown = mShown.value(parent.get());
    if (keptRows) {
        const QModelIndex parentIndex = indexForParentKey(parent.get());
        emit dataChanged(index(0, 0, parentIndex), index(static_cast<int>(shown.size()) - 1, ColumnCount - 1, parentIndex));
    }
    for (const TreeViewNodePtr &child : shown) {
        // Only children whose own rows were recorded, and whose place is under this folder, are
        // followed down.
        if (mShown.contains(child.get()) && mPlace.value(child.get()).parent == parent.get())
            reconcile(child);
    }
}

void BackupSetTreeModel::reloadData()
{
    if (!mRoot)
        return;
    // One budget for the whole reload, shared by the open folders, so many changed folders cannot
    // together insert more than a batch.
    mBudget = mInsertBatch;
    if (mController->mController().mRootItem() != mRoot) {
        resetData();
        return;
    }
    reconcile(mRoot);
}
