/*
 * Presents the trash's node tree through Qt's item-model interface. An index carries a raw pointer
 * to the folder that holds the row, not to the row's own node, so the single placeholder node can
 * stand under several folders at once. index() stores that folder, nodeForIndex() looks the row up
 * in its child list, and parent() searches for the folder's own row one level higher. Check-box
 * clicks and header sorts are passed on to the callbacks the owner has set. Because indexes hold
 * raw pointers, reloadData() has to follow a change of the tree.
 */
#include "restore/TrashOutlineModel.h"

#include "backupset/TreeViewController.h"
#include "foundation/config/HCLocalizedString.h"

TrashOutlineModel::TrashOutlineModel(QObject *parent) : QAbstractItemModel(parent) {}

void TrashOutlineModel::reloadData()
{
    // An empty reset is enough because no rows are cached here: views drop their old indexes, with
    // the folder pointers inside them, and read the tree again.
    beginResetModel();
    endResetModel();
}

QList<TreeViewNodePtr> TrashOutlineModel::rowsOf(const TreeViewNode *parent) const
{
    return parent ? parent->childList() : QList<TreeViewNodePtr>();
}

TreeViewNode *TrashOutlineModel::nodeOf(const QModelIndex &index) const
{
    // The invalid index stands for the hidden root, so top-level rows are the root's children.
    // Without a tree the result is null, which callers treat as having no rows.
    if (!index.isValid())
        return mTree ? mTree->mRootItem().get() : nullptr;
    return nodeForIndex(index).get();
}

TreeViewNodePtr TrashOutlineModel::nodeForIndex(const QModelIndex &index) const
{
    if (!index.isValid() || !mTree)
        return mTree ? mTree->mRootItem() : nullptr;
    const auto *parent = static_cast<const TreeViewNode *>(index.internalPointer());
    // value() gives a null node for a row past the end, so an index kept after its folder lost
    // rows finds nothing instead of reading out of range.
    return rowsOf(parent).value(index.row());
}

QModelIndex TrashOutlineModel::indexForNode(const TreeViewNodePtr &node) const
{
    if (!node || !mTree || node == mTree->mRootItem())
        return QModelIndex();
    const TreeViewNodePtr parent = node->parent();
    if (!parent)
        return QModelIndex();
    const qsizetype row = rowsOf(parent.get()).indexOf(node);
    // A node its parent no longer lists has row -1 and gets the invalid index.
    return row < 0 ? QModelIndex() : createIndex(int(row), 0, parent.get());
}

QModelIndex TrashOutlineModel::index(int row, int column, const QModelIndex &parent) const
{
    TreeViewNode *folder = nodeOf(parent);
    if (!folder || row < 0 || row >= rowsOf(folder).size() || column < 0 || column >= ColumnCount)
        return QModelIndex();
    return createIndex(row, column, folder);
}

QModelIndex TrashOutlineModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || !mTree)
        return QModelIndex();
    // The stored pointer already is the parent folder; what remains to be found is that folder's
    // row among its own siblings. Folders are compared by address, since an index has no shared
    // handle to offer.
    auto *folder = static_cast<TreeViewNode *>(child.internalPointer());
    if (folder == mTree->mRootItem().get())
        return QModelIndex();
    const TreeViewNodePtr above = folder->parent();
    if (!above)
        return QModelIndex();
    const QList<TreeViewNodePtr> siblings = rowsOf(above.get());
    for (qsizetype i = 0; i < siblings.size(); ++i) {
        if (siblings.at(i).get() == folder)
            return createIndex(int(i), 0, above.get());
    }
    return QModelIndex();
}

int TrashOutlineModel::rowCount(const QModelIndex &parent) const
{
    // Children hang from column 0 alone, as Qt's tree views expect. The invalid root index has
    // column -1 and passes this test.
    if (parent.column() > 0)
        return 0;
    TreeViewNode *folder = nodeOf(parent);
    if (!folder || (mTree && folder == mTree->mDummyNode().get()))
        return 0;
    return int(rowsOf(folder).size());
}

int TrashOutlineModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

bool TrashOutlineModel::hasChildren(const QModelIndex &parent) const
{
    TreeViewNode *folder = nodeOf(parent);
    if (!folder || (mTree && folder == mTree->mDummyNode().get()))
        return false;
    if (!parent.isValid())
        return !rowsOf(folder).isEmpty();
    // A folder not yet listed can be opened, which lists it.
    return !folder->isAFile();
}

QVariant TrashOutlineModel::data(const QModelIndex &index, int role) const
{
    const TreeViewNodePtr node = nodeForIndex(index);
    // The validity test is needed besides the null test, because nodeForIndex() answers an invalid
    // index with the root node.
    if (!node || !index.isValid())
        return QVariant();
    const bool placeholder = mTree && node == mTree->mDummyNode();
    if (role == Qt::CheckStateRole && index.column() == CheckColumn) {
        if (placeholder)
            return QVariant();
        const qint64 state = node->checkState();
        return state == 1 ? Qt::Checked : state == -1 ? Qt::PartiallyChecked : Qt::Unchecked;
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    switch (index.column()) {
    case NameColumn:
        if (placeholder)
            return HCLocalizedString(QStringLiteral("Loading..."));
        return mTitle ? mTitle(node) : node->relativePath();
    case SizeColumn:
        return placeholder ? QVariant() : QVariant(node->fileSize());
    case DateColumn:
        return placeholder ? QVariant() : node->modificationDate();
    case VersionColumn:
        return placeholder ? QVariant() : QVariant(node->fileVersion());
    default:
        return QVariant();
    }
}

bool TrashOutlineModel::setData(const QModelIndex &index, const QVariant &, int role)
{
    // The value the view proposes is ignored: the toggle callback gets just the node and settles
    // its new state. No dataChanged is sent from here, so showing the result is also left to the
    // callback.
    if (role != Qt::CheckStateRole || index.column() != CheckColumn || !mToggle)
        return false;
    const TreeViewNodePtr node = nodeForIndex(index);
    if (!node || (mTree && node == mTree->mDummyNode()))
        return false;
    mToggle(node);
    return true;
}

Qt::ItemFlags TrashOutlineModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == CheckColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant TrashOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case NameColumn:
        return HCLocalizedString(QStringLiteral("Name"));
    case SizeColumn:
        return HCLocalizedString(QStringLiteral("Size"));
    case DateColumn:
        return HCLocalizedString(QStringLiteral("Date Modified"));
    case VersionColumn:
        return HCLocalizedString(QStringLiteral("Version"));
    default:
        return QString();
    }
}

void TrashOutlineModel::sort(int column, Qt::SortOrder order)
{
    // No row is moved here. The column becomes a key for the callback, so an ascending click on
    // SizeColumn sends "fileSize" with true.
    QString key;
    switch (column) {
    case NameColumn:
        key = QStringLiteral("fileName");
        break;
    case SizeColumn:
        key = QStringLiteral("fileSize");
        break;
    case DateColumn:
        key = QStringLiteral("modificationDate");
        break;
    case VersionColumn:
        key = QStringLiteral("fileVersion");
        break;
    default:
        return;
    }
    if (mSort)
        mSort(TreeSortDescriptor{key, order == Qt::AscendingOrder});
}
