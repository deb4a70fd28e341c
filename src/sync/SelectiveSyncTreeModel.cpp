/*
 * Presents the node tree to a Qt view without owning or copying it. An index carries a bare
 * pointer to its node, and the invalid index stands for the root, which has no row of its own.
 * Rows hang under column 0. As the pointers are not tracked, a change of nodes has to go through
 * replaceChildren() or resetWith(), which tell the view before nodes are destroyed; changes of
 * boxes alone are announced by statesChanged(). The function members let the owner mark
 * placeholder rows, receive clicks and adjust a box before it is read.
 */
#include "sync/SelectiveSyncTreeModel.h"

SelectiveSyncTreeModel::SelectiveSyncTreeModel(SyncTreeViewController &tree, QObject *parent)
    : QAbstractItemModel(parent)
    , mTree(tree)
{
}

SyncTreeViewNode *SelectiveSyncTreeModel::nodeOf(const QModelIndex &index) const
{
    // Works for an index of any column, since the cells of a row share one pointer.
    return index.isValid() ? static_cast<SyncTreeViewNode *>(index.internalPointer()) : nullptr;
}

SyncTreeViewNode *SelectiveSyncTreeModel::parentOrRoot(const QModelIndex &parent) const
{
    return parent.isValid() ? nodeOf(parent) : mTree.mRootItem();
}

QModelIndex SelectiveSyncTreeModel::indexOf(const SyncTreeViewNode *node, int column) const
{
    // The root and nodes without a parent have no row, so they give the invalid index.
    if (!node || node == mTree.mRootItem() || !node->parentNode())
        return {};
    const SyncTreeViewNode::Children *siblings = node->parentNode()->getChildren();
    if (!siblings)
        return {};
    // The row is searched for among the siblings, so the cost grows with their number.
    for (size_t row = 0; row < siblings->size(); ++row) {
        if (siblings->at(row).get() == node)
            return createIndex(int(row), column, const_cast<SyncTreeViewNode *>(node));
    }
    return {};
}

void SelectiveSyncTreeModel::replaceChildren(SyncTreeViewNode *node, SyncTreeViewNode::Children children)
{
    const QModelIndex parent = indexOf(node);
    // The removal is announced while the old nodes still exist, as the view may still ask about
    // their indexes.
    if (const SyncTreeViewNode::Children *old = node->getChildren(); old && !old->empty()) {
        beginRemoveRows(parent, 0, int(old->size()) - 1);
        node->setChildren({});
        endRemoveRows();
    }
    if (children.empty()) {
        node->setChildren({});
        return;
    }
    // First and last row, both inclusive: three children give 0 to 2. An empty list would give 0
    // to -1, hence the early return above.
    beginInsertRows(parent, 0, int(children.size()) - 1);
    node->setChildren(std::move(children));
    endInsertRows();
}

void SelectiveSyncTreeModel::statesChanged()
{
    statesChangedBelow(QModelIndex());
}

void SelectiveSyncTreeModel::statesChangedBelow(const QModelIndex &parent)
{
    const int rows = rowCount(parent);
    if (rows == 0)
        return;
    // One signal can cover only rows with the same parent, so the levels below are announced by
    // the recursion.
    emit dataChanged(index(0, 0, parent), index(rows - 1, ColumnCount - 1, parent));
    for (int row = 0; row < rows; ++row)
        statesChangedBelow(index(row, 0, parent));
}

void SelectiveSyncTreeModel::resetWith(const std::function<void()> &step)
{
    // The view drops its indexes and asks anew afterwards. The step must change nodes directly and
    // not through replaceChildren(), whose signals do not belong inside a reset.
    beginResetModel();
    step();
    endResetModel();
}

QModelIndex SelectiveSyncTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // A parent in another column has no children; otherwise the subtree would appear once per
    // column.
    if (column < 0 || column >= ColumnCount || (parent.isValid() && parent.column() != 0))
        return {};
    const SyncTreeViewNode *node = parentOrRoot(parent);
    SyncTreeViewNode *child = node ? node->childAtIndex(row) : nullptr;
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex SelectiveSyncTreeModel::parent(const QModelIndex &index) const
{
    const SyncTreeViewNode *node = nodeOf(index);
    // For a top row the parent is the root, and indexOf() turns that into the invalid index Qt
    // expects.
    return node ? indexOf(node->parentNode()) : QModelIndex();
}

int SelectiveSyncTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const SyncTreeViewNode *node = parentOrRoot(parent);
    const SyncTreeViewNode::Children *children = node ? node->getChildren() : nullptr;
    return children ? int(children->size()) : 0;
}

int SelectiveSyncTreeModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

bool SelectiveSyncTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return false;
    const SyncTreeViewNode *node = parentOrRoot(parent);
    if (!node || node->isAFile() || (isPlaceholder && isPlaceholder(node)))
        return false;
    // A folder not yet listed can be opened, which lists it.
    if (!node->isExpanded())
        return true;
    // A listed folder without rows loses its expand mark.
    return rowCount(parent) > 0;
}

QVariant SelectiveSyncTreeModel::data(const QModelIndex &index, int role) const
{
    SyncTreeViewNode *node = nodeOf(index);
    if (!node)
        return {};
    const bool placeholder = isPlaceholder && isPlaceholder(node);
    switch (index.column()) {
    case CheckColumn:
        if (role != Qt::CheckStateRole || placeholder)
            return {};
        // Runs before the state is read, so a box changed by the callback is shown at once.
        if (beforeCheckState)
            beforeCheckState(node);
        // 1 is checked, 0 unchecked and other values partial.
        return node->checkState() == 1 ? Qt::Checked : node->checkState() == 0 ? Qt::Unchecked : Qt::PartiallyChecked;
    case NameColumn:
        if (role == Qt::DisplayRole)
            return node->relativePath();
        if (role == Qt::DecorationRole && !placeholder)
            return node->isAFile() ? fileIcon : folderIcon;
        return {};
    case SizeColumn:
        return role == Qt::DisplayRole && !placeholder ? QVariant(node->getFileSize()) : QVariant();
    case DateColumn:
        return role == Qt::DisplayRole && !placeholder ? QVariant(node->getModificationDate()) : QVariant();
    case VersionColumn:
        return role == Qt::DisplayRole && !placeholder ? QVariant(node->getFileVersion()) : QVariant();
    default:
        return {};
    }
}

bool SelectiveSyncTreeModel::setData(const QModelIndex &index, const QVariant &, int role)
{
    SyncTreeViewNode *node = nodeOf(index);
    if (!node || role != Qt::CheckStateRole || index.column() != CheckColumn || (isPlaceholder && isPlaceholder(node)))
        return false;
    // The value the view passes is ignored: the callback decides the new state and has to announce
    // it, as no signal is sent from here.
    if (onToggle)
        onToggle(node);
    return true;
}

Qt::ItemFlags SelectiveSyncTreeModel::flags(const QModelIndex &index) const
{
    SyncTreeViewNode *node = nodeOf(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Without this flag the standard delegate would not pass a click on the box to setData().
    if (index.column() == CheckColumn && !(isPlaceholder && isPlaceholder(node)))
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant SelectiveSyncTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return QStringLiteral("Name");
    case SizeColumn:
        return QStringLiteral("Size");
    case DateColumn:
        return QStringLiteral("Date Modified");
    case VersionColumn:
        return QStringLiteral("Version");
    default:
        // The box column gets an empty title; the base class would show a section number.
        return QString();
    }
}
