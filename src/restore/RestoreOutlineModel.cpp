/*
 * Serves the restore tree to Qt views from cached rows, so that a view sees a steady picture while
 * the tree behind it changes. A model index holds its row and the address of its parent node:
 * mRows turns that pair into a node, and mPlaces leads back from a node to its parent and row.
 * Both fill the first time a folder's rows are asked for, and they must change together.
 * reloadData() compares the cached rows with the tree and announces the differences, while a new
 * root or new columns empty everything. Cell values, checking and sorting go to the owner, and an
 * edited name leaves as a signal.
 */
#include "restore/RestoreOutlineModel.h"

#include "restore/RemoteViewController.h"

#include "foundation/config/HCLocalizedString.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QMimeData>
#include <QMimeDatabase>
#include <QSet>
#include <QSize>

const QString RestoreOutlineModel::kItemsMimeType = QStringLiteral("application/x-orvane-restore-items");

namespace {

const QString kCheckColumn = QStringLiteral("checkBox");
const QString kNameColumn = QStringLiteral("Name");

// Sort keys of the tree by column identifier.
QString sortKeyOfColumn(const QString &column)
{
    if (column == kNameColumn)
        return QStringLiteral("fileName");
    if (column == QLatin1String("Size"))
        return QStringLiteral("fileSize");
    if (column == QLatin1String("Version"))
        return QStringLiteral("fileVersion");
    if (column == QLatin1String("Date Modified"))
        return QStringLiteral("modificationDate");
    // Any other column, the check box's among them, has no key, and sort() then does nothing.
    return QString();
}

// The icon of a file's kind, made once per extension: the rows are remote,
// so only the name tells the kind.
QIcon iconForFileName(const QString &name)
{
    static QHash<QString, QIcon> icons;
    // Lower case lets "Report.PDF" and "notes.pdf" share the entry "pdf".
    const QString suffix = QFileInfo(name).suffix().toLower();
    auto it = icons.find(suffix);
    if (it == icons.end()) {
        // MatchExtension keeps the look-up to the name; the default mode may also read the file's
        // content, and there is no local file here.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        if (icon.isNull())
            icon = QFileIconProvider().icon(QFileIconProvider::File);
        it = icons.insert(suffix, QIcon(icon.pixmap(16, 16)));
    }
    return *it;
}

QIcon folderIcon()
{
    static const QIcon icon(QFileIconProvider().icon(QFileIconProvider::Folder).pixmap(16, 16));
    return icon;
}

QSet<const TreeViewNode *> nodeSet(const QList<TreeViewNodePtr> &nodes)
{
    // The set holds bare addresses and keeps no node alive, so the list it was made from has to
    // outlive it.
    QSet<const TreeViewNode *> set;
    set.reserve(nodes.size());
    for (const TreeViewNodePtr &node : nodes)
        set.insert(node.get());
    return set;
}

} // namespace

RestoreOutlineModel::RestoreOutlineModel(RemoteViewController *owner, QObject *parent)
    : QAbstractItemModel(parent)
    , mOwner(owner)
{
}

void RestoreOutlineModel::setColumns(const QStringList &columns)
{
    // The same columns again must not reset the model, since a reset would close the open folders.
    if (columns == mColumns)
        return;
    // The columns change with the source, whose tree is listed anew.
    beginResetModel();
    mColumns = columns;
    mRows.clear();
    mPlaces.clear();
    // With no root held, shownRoot() takes the tree's present one at the next question.
    mRoot.reset();
    endResetModel();
}

// --- Rows

TreeViewNodePtr RestoreOutlineModel::currentRoot() const
{
    TreeViewController *tree = mOwner->treeViewController();
    return tree ? tree->mRootItem() : nullptr;
}

TreeViewNodePtr RestoreOutlineModel::shownRoot() const
{
    // The root is held from the first question until a reset, even if the tree gets another
    // meanwhile. reloadData() relies on this to tell a replaced tree from a changed one. A null
    // root is not held: it is asked for again each time.
    if (!mRoot)
        mRoot = currentRoot();
    return mRoot;
}

bool RestoreOutlineModel::isPlaceholder(const TreeViewNodePtr &node) const
{
    TreeViewController *tree = mOwner->treeViewController();
    // A null node is no placeholder, even when the tree's dummy node is null too.
    return node && tree && node == tree->mDummyNode();
}

// The view's answers; an unlisted folder counts one child it does not have
// yet, which is no row here.
QList<TreeViewNodePtr> RestoreOutlineModel::childrenInTree(const TreeViewNodePtr &parent) const
{
    // The owner knows the root as a null item, whereas mRows keeps the root's rows under the root
    // node itself.
    const TreeViewNodePtr item = parent == mRoot ? TreeViewNodePtr() : parent;
    QList<TreeViewNodePtr> children;
    const qsizetype count = mOwner->numberOfChildrenOfItem(item);
    for (qsizetype i = 0; i < count; ++i) {
        if (TreeViewNodePtr child = mOwner->childOfItem(i, item))
            children.append(child);
    }
    return children;
}

const QList<TreeViewNodePtr> &RestoreOutlineModel::rowsOf(const TreeViewNodePtr &parent) const
{
    // A folder is read from the tree once and then answered from the cache until bringInLine() or
    // a reset, even if the tree has changed since. The reference points into the hash, and listing
    // another folder may move it, so callers use it at once.
    auto it = mRows.find(parent.get());
    if (it == mRows.end()) {
        it = mRows.insert(parent.get(), childrenInTree(parent));
        number(parent.get());
    }
    return *it;
}

void RestoreOutlineModel::number(const TreeViewNode *parent) const
{
    // Has to run after each change to a folder's list: an old row number left in mPlaces would
    // make parent() and indexForNode() point at the wrong row.
    const QList<TreeViewNodePtr> &rows = mRows[parent];
    for (int row = 0; row < rows.size(); ++row) {
        // The placeholder stands under several folders at once; it has no
        // place of its own and never any rows.
        if (!isPlaceholder(rows.at(row)))
            mPlaces.insert(rows.at(row).get(), Place{parent, row});
    }
}

TreeViewNodePtr RestoreOutlineModel::nodeForIndex(const QModelIndex &index) const
{
    // An invalid index stands for the root, as Qt has it. Callers that mean a real cell therefore
    // check isValid() themselves.
    if (!index.isValid())
        return shownRoot();
    // The pointer serves only as a key and is not followed, so an index into a folder whose rows
    // were dropped gives null here.
    const auto it = mRows.constFind(static_cast<const TreeViewNode *>(index.internalPointer()));
    if (it == mRows.constEnd() || index.row() < 0 || index.row() >= it->size())
        return nullptr;
    return it->at(index.row());
}

QModelIndex RestoreOutlineModel::indexOfParent(const TreeViewNode *parent) const
{
    if (!parent || parent == mRoot.get())
        return QModelIndex();
    const auto it = mPlaces.constFind(parent);
    if (it == mPlaces.constEnd())
        return QModelIndex();
    // A parent's index is in column 0 and carries the grandparent. If F is row 1 of folder D and D
    // is row 3 of root R, F's index is (1, column, D), its parent's is (3, 0, R), and the parent
    // of that is invalid.
    return createIndex(it->row, 0, const_cast<TreeViewNode *>(it->parent));
}

QModelIndex RestoreOutlineModel::indexForNode(const TreeViewNodePtr &node, int column) const
{
    if (!node || node == mRoot)
        return QModelIndex();
    // A node has a place only once its folder's rows were asked for; until then, and for the
    // placeholder, the answer is an invalid index.
    const auto it = mPlaces.constFind(node.get());
    if (it == mPlaces.constEnd())
        return QModelIndex();
    return createIndex(it->row, column, const_cast<TreeViewNode *>(it->parent));
}

QList<TreeViewNodePtr> RestoreOutlineModel::nodesForIndexes(const QModelIndexList &indexes) const
{
    QList<TreeViewNodePtr> nodes;
    QSet<const TreeViewNode *> seen;
    for (const QModelIndex &index : indexes) {
        const TreeViewNodePtr node = nodeForIndex(index);
        // A selected row brings one index per column, so five cells give one node. The validity
        // check keeps the root out, which nodeForIndex() returns for an invalid index.
        if (index.isValid() && node && !seen.contains(node.get())) {
            seen.insert(node.get());
            nodes.append(node);
        }
    }
    return nodes;
}

QModelIndex RestoreOutlineModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= mColumns.size() || row < 0)
        return QModelIndex();
    const TreeViewNodePtr owner = nodeForIndex(parent);
    // rowsOf() lists the folder if need be, so an index made below always finds its folder in
    // mRows at that moment.
    if (!owner || isPlaceholder(owner) || row >= rowsOf(owner).size())
        return QModelIndex();
    return createIndex(row, column, owner.get());
}

QModelIndex RestoreOutlineModel::parent(const QModelIndex &child) const
{
    return child.isValid() ? indexOfParent(static_cast<const TreeViewNode *>(child.internalPointer())) : QModelIndex();
}

int RestoreOutlineModel::rowCount(const QModelIndex &parent) const
{
    // Only cells of column 0 have children, the usual rule for Qt trees.
    if (parent.column() > 0)
        return 0;
    const TreeViewNodePtr node = nodeForIndex(parent);
    if (!node || isPlaceholder(node))
        return 0;
    return int(rowsOf(node).size());
}

int RestoreOutlineModel::columnCount(const QModelIndex &) const
{
    return int(mColumns.size());
}

bool RestoreOutlineModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return true;
    if (parent.column() > 0)
        return false;
    const TreeViewNodePtr node = nodeForIndex(parent);
    // Asks the owner instead of counting rows, so a folder can show its expander without being
    // listed for it.
    return node && !isPlaceholder(node) && mOwner->isItemExpandable(node);
}

// --- Cells

QVariant RestoreOutlineModel::data(const QModelIndex &index, int role) const
{
    const TreeViewNodePtr node = index.isValid() ? nodeForIndex(index) : nullptr;
    if (!node || index.column() >= mColumns.size())
        return QVariant();
    const QString &column = mColumns.at(index.column());
    const bool placeholder = isPlaceholder(node);
    if (column == kCheckColumn) {
        // The least row, with room for the name's icon and text; the name's
        // cell makes the row higher where the desktop's font needs it.
        if (role == Qt::SizeHintRole)
            return QSize(22, 20);
        // A screen reader names the box by its row.
        if (role == Qt::AccessibleTextRole && !placeholder)
            return mOwner->objectValueForColumn(kNameColumn, node);
        if (role != Qt::CheckStateRole || placeholder)
            return QVariant();
        // toInt() gives 0 for a value that is no number, so an empty answer shows an unchecked
        // box.
        switch (mOwner->objectValueForColumn(column, node).toInt()) {
        case 1:
            return Qt::Checked;
        case -1:
            return Qt::PartiallyChecked;
        default:
            return Qt::Unchecked;
        }
    }
    if (column == kNameColumn) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return placeholder ? HCLocalizedString(QStringLiteral("Loading...")) : mOwner->objectValueForColumn(column, node);
        case Qt::DecorationRole:
            if (placeholder)
                return QVariant();
            return node->isAFile() ? iconForFileName(node->relativePath()) : folderIcon();
        case Qt::FontRole:
            if (placeholder) {
                QFont font;
                font.setPointSize(11);
                return font;
            }
            return QVariant();
        default:
            return QVariant();
        }
    }
    if (role == Qt::DisplayRole && !placeholder)
        return mOwner->objectValueForColumn(column, node);
    return QVariant();
}

bool RestoreOutlineModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const TreeViewNodePtr node = index.isValid() ? nodeForIndex(index) : nullptr;
    if (!node || isPlaceholder(node) || index.column() >= mColumns.size())
        return false;
    const QString &column = mColumns.at(index.column());
    if (column == kCheckColumn && role == Qt::CheckStateRole) {
        // The tree's three-state rules decide, not the box's own cycle.
        mOwner->toggleCheckBoxState(node);
        // The value passed in is not used, and no change is announced here; bringInLine() emits
        // dataChanged for the cells.
        return true;
    }
    if (column == kNameColumn && role == Qt::EditRole) {
        // The name is only passed on, even when empty or unchanged. The model stores nothing, and
        // the cell goes on showing the owner's answer.
        emit nameCommitted(node, value.toString());
        return true;
    }
    return false;
}

Qt::ItemFlags RestoreOutlineModel::flags(const QModelIndex &index) const
{
    const TreeViewNodePtr node = index.isValid() ? nodeForIndex(index) : nullptr;
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // The placeholder can be selected but not dragged, checked or renamed.
    if (isPlaceholder(node))
        return flags | Qt::ItemNeverHasChildren;
    flags |= Qt::ItemIsDragEnabled;
    if (node->isAFile())
        flags |= Qt::ItemNeverHasChildren;
    const QString &column = mColumns.at(index.column());
    if (column == kCheckColumn)
        flags |= Qt::ItemIsUserCheckable;
    // Only the rename command opens the editor; no click does.
    if (column == kNameColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant RestoreOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= mColumns.size())
        return QVariant();
    const QString &column = mColumns.at(section);
    if (column == kCheckColumn)
        return QVariant();
    if (column == kNameColumn) {
        if (role == Qt::DisplayRole)
            return mOwner->nameColumnHeaderTitle();
        if (role == Qt::DecorationRole)
            return QFileIconProvider().icon(mOwner->nameColumnHeaderShowsDrive() ? QFileIconProvider::Drive
                                                                                 : QFileIconProvider::Network);
        return QVariant();
    }
    return role == Qt::DisplayRole ? QVariant(HCLocalizedString(column)) : QVariant();
}

void RestoreOutlineModel::headerChanged()
{
    // Without columns the last section would be -1, which is no valid range.
    if (!mColumns.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(mColumns.size()) - 1);
}

void RestoreOutlineModel::sort(int column, Qt::SortOrder order)
{
    // Qt may pass column -1 for no sorting, which leads to an empty key and no call. The rows are
    // not moved here: followOrder() moves them when a reload finds the tree in another order.
    const QString key = column >= 0 && column < mColumns.size() ? sortKeyOfColumn(mColumns.at(column)) : QString();
    if (!key.isEmpty())
        mOwner->outlineViewSortDescriptorsDidChange(TreeSortDescriptor{key, order == Qt::AscendingOrder});
}

// --- Dragging out

QStringList RestoreOutlineModel::mimeTypes() const
{
    return {kItemsMimeType};
}

QMimeData *RestoreOutlineModel::mimeData(const QModelIndexList &indexes) const
{
    QStringList paths;
    for (const TreeViewNodePtr &node : nodesForIndexes(indexes)) {
        // The "Loading..." row is no item to restore: the whole drag is refused.
        if (isPlaceholder(node))
            return nullptr;
        if (!node->fullPath().isEmpty())
            paths << node->fullPath();
    }
    if (paths.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    // Paths "/a/b" and "/a/c" become two lines of UTF-8 text, which draggedPaths() splits again.
    data->setData(kItemsMimeType, paths.join(QLatin1Char('\n')).toUtf8());
    return data;
}

QStringList RestoreOutlineModel::draggedPaths(const QMimeData *data)
{
    if (!data || !data->hasFormat(kItemsMimeType))
        return {};
    return QString::fromUtf8(data->data(kItemsMimeType)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

Qt::DropActions RestoreOutlineModel::supportedDragActions() const
{
    // Copy only, so that no drag asks the model to remove the rows it took.
    return Qt::CopyAction;
}

Qt::DropActions RestoreOutlineModel::supportedDropActions() const
{
    return Qt::IgnoreAction;
}

// --- Bringing the rows in line

void RestoreOutlineModel::resetData()
{
    beginResetModel();
    mRows.clear();
    mPlaces.clear();
    mRoot.reset();
    endResetModel();
}

void RestoreOutlineModel::reloadData()
{
    if (!mRoot && mRows.isEmpty() && !currentRoot())
        return;
    // A null mRoot differs from a tree that has arrived since, so the first tree comes in by a
    // reset too.
    if (currentRoot() != mRoot) {
        resetData();
        return;
    }
    bringInLine(mRoot);
}

void RestoreOutlineModel::drop(const TreeViewNodePtr &node)
{
    // The placeholder may still stand under other folders, and it has neither rows nor a place to
    // forget.
    if (isPlaceholder(node))
        return;
    // take() hands the list over before the recursion, so the children stay alive while their own
    // rows and places are forgotten.
    const QList<TreeViewNodePtr> rows = mRows.take(node.get());
    for (const TreeViewNodePtr &child : rows)
        drop(child);
    mPlaces.remove(node.get());
}

void RestoreOutlineModel::bringInLine(const TreeViewNodePtr &parent)
{
    // A folder whose rows were never asked for has nothing on show to correct, and it will be read
    // fresh when opened. This also ends the recursion.
    if (!mRows.contains(parent.get()))
        return;
    const QList<TreeViewNodePtr> target = childrenInTree(parent);
    // The order of the three steps matters: followOrder() needs every shown row to be in the
    // target, and insertRowsFrom() needs those rows in the target's order. With A B C shown and C
    // D A wanted, removing leaves A C, ordering gives C A, and inserting D gives C D A.
    if (mRows.value(parent.get()) != target) {
        removeRowsNotIn(parent, target);
        followOrder(parent, target);
        insertRowsFrom(parent, target);
    }
    // A copy, because views answering the signal and the recursion below may change mRows.
    const QList<TreeViewNodePtr> rows = mRows.value(parent.get());
    // Check states and texts may have changed under rows that stayed.
    if (!rows.isEmpty() && columnCount() > 0)
        emit dataChanged(createIndex(0, 0, parent.get()), createIndex(int(rows.size()) - 1, columnCount() - 1, parent.get()));
    for (const TreeViewNodePtr &child : rows) {
        if (!isPlaceholder(child))
            bringInLine(child);
    }
}

void RestoreOutlineModel::removeRowsNotIn(const TreeViewNodePtr &parent, const QList<TreeViewNodePtr> &target)
{
    const QSet<const TreeViewNode *> wanted = nodeSet(target);
    // Runs of rows that go, taken out last first so that the rows before
    // each run keep their numbers.
    QList<QPair<int, int>> runs;
    const QList<TreeViewNodePtr> before = mRows.value(parent.get());
    for (int row = 0; row < before.size(); ++row) {
        if (wanted.contains(before.at(row).get()))
            continue;
        // With rows A B C D E and only A and D wanted, the runs are {1, 2} and {4, 4}. E goes
        // first, and B and C still stand at 1 and 2 when their turn comes.
        if (!runs.isEmpty() && runs.last().second == row - 1)
            runs.last().second = row;
        else
            runs.append({row, row});
    }
    const QModelIndex parentIndex = indexOfParent(parent.get());
    for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
        const int count = run->second - run->first + 1;
        beginRemoveRows(parentIndex, run->first, run->second);
        mRows[parent.get()].remove(run->first, count);
        // The nodes have already left mRows, but the copy in before still holds them under their
        // old row numbers.
        for (int row = run->first; row <= run->second; ++row)
            drop(before.at(row));
        // The remaining rows need their new numbers before endRemoveRows(), since views may ask
        // for parents as soon as it signals.
        number(parent.get());
        endRemoveRows();
    }
}

void RestoreOutlineModel::followOrder(const TreeViewNodePtr &parent, const QList<TreeViewNodePtr> &target)
{
    QList<TreeViewNodePtr> &rows = mRows[parent.get()];
    const QSet<const TreeViewNode *> shown = nodeSet(rows);
    QList<TreeViewNodePtr> order;
    for (const TreeViewNodePtr &node : target) {
        if (shown.contains(node.get()))
            order.append(node);
    }
    if (order == rows)
        return;
    const QPersistentModelIndex parentIndex(indexOfParent(parent.get()));
    emit layoutAboutToBeChanged({parentIndex});
    QHash<const TreeViewNode *, int> newRow;
    for (int row = 0; row < order.size(); ++row)
        newRow.insert(order.at(row).get(), row);
    QModelIndexList from;
    QModelIndexList to;
    for (const QModelIndex &index : persistentIndexList()) {
        // Only indexes into this folder change. Those deeper down name their own folder and a row
        // within it, and both stay the same when the folder itself moves.
        if (index.internalPointer() != parent.get() || index.row() >= rows.size())
            continue;
        from << index;
        // Looks the node up in the old order, so this has to come before rows is replaced. When A
        // B becomes B A, an index on A goes from row 0 to row 1 and keeps its column.
        to << createIndex(newRow.value(rows.at(index.row()).get()), index.column(), parent.get());
    }
    rows = order;
    number(parent.get());
    changePersistentIndexList(from, to);
    emit layoutChanged({parentIndex});
}

// The shown rows are now the target's in its order, less the new ones:
// each run of new nodes goes in where it stands in the target.
void RestoreOutlineModel::insertRowsFrom(const TreeViewNodePtr &parent, const QList<TreeViewNodePtr> &target)
{
    const QModelIndex parentIndex = indexOfParent(parent.get());
    int row = 0;
    while (row < target.size()) {
        const QList<TreeViewNodePtr> &rows = mRows[parent.get()];
        if (row < rows.size() && rows.at(row) == target.at(row)) {
            ++row;
            continue;
        }
        int end = row + 1;
        // The run ends where the target reaches the next shown row, or at the target's end. With A
        // C shown and A X Y C D wanted, X and Y go in as rows 1 to 2, C then matches at 3, and D
        // goes in as row 4.
        while (end < target.size() && !(row < rows.size() && rows.at(row) == target.at(end)))
            ++end;
        beginInsertRows(parentIndex, row, end - 1);
        // Fetched again because beginInsertRows() signals the views, whose questions may list
        // other folders and move the entry.
        QList<TreeViewNodePtr> &shown = mRows[parent.get()];
        // Makes room for the whole run in one shift; the loop then fills the empty places before
        // anyone is told of the rows.
        shown.insert(row, end - row, TreeViewNodePtr());
        for (int i = row; i < end; ++i)
            shown[i] = target.at(i);
        number(parent.get());
        endInsertRows();
        row = end;
    }
}
