/*
 * Serves a flat list of FileSystemNode rows to a table view and leaves some decisions to hooks:
 * whether counts show, whether unreadable names are marked, whether a drop is welcome and what a
 * sort does. setRows replaces the list under a model reset, and the cells are read from that list.
 * sort only passes on a key and a direction, so a new order has to come back through setRows. A
 * hook that was not set counts as a no.
 */
#include "backupset/BackupSetTableModel.h"

#include "foundation/config/HCLocalizedString.h"

#include <QColor>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeData>

namespace {

// A name set by remote management has no folder; its icon is looked up as
// if it lay in this folder.
const QString kRemoteManageFolder = QStringLiteral("/tempOrvanePathforRemoteManage/");

// The outline's red names in BackupSetTreeModel use the same shade.
const QColor kUnreadableText(239, 86, 88);

} // namespace

BackupSetTableModel::BackupSetTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void BackupSetTableModel::setRows(const QList<FileSystemNode> &rows)
{
    // A reset makes the view drop its selection and indexes, and pointers handed out by row() end
    // here too.
    beginResetModel();
    mRows = rows;
    endResetModel();
}

const FileSystemNode *BackupSetTableModel::row(int index) const
{
    // Out of range, including the -1 of an invalid index, gives null. The pointer is into mRows
    // and lasts until the next setRows.
    return index >= 0 && index < mRows.size() ? &mRows.at(index) : nullptr;
}

QString BackupSetTableModel::columnIdentifier(int column)
{
    switch (column) {
    case FilenameColumn:
        return QStringLiteral("Filename");
    case SizeColumn:
        return QStringLiteral("size");
    default:
        return QStringLiteral("count");
    }
}

QString BackupSetTableModel::sortKey(int column)
{
    switch (column) {
    // The keys follow where the node keeps each text: the size lies in fileVersion and the count
    // in modificationDate, as cellText reads them.
    case SizeColumn:
        return QStringLiteral("fileVersion");
    case CountColumn:
        return QStringLiteral("modificationDate");
    default:
        return QStringLiteral("fullPath");
    }
}

void BackupSetTableModel::setDropHandlers(std::function<bool(const QMimeData *)> validate,
                                          std::function<bool(const QMimeData *)> accept)
{
    mValidateDrop = std::move(validate);
    mAcceptDrop = std::move(accept);
}

void BackupSetTableModel::setSortHandler(std::function<void(const QString &, bool)> handler)
{
    mSortHandler = std::move(handler);
}

int BackupSetTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(mRows.size());
}

int BackupSetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString BackupSetTableModel::cellText(int row, int column) const
{
    // Runs before the node is looked up, so a hook that changes the rows leaves no stale pointer
    // behind in this method.
    if (mCellValueHook)
        mCellValueHook();
    const FileSystemNode *node = this->row(row);
    if (!node)
        return QString();
    if (column == FilenameColumn)
        return node->fullPath();
    if (column == SizeColumn)
        return node->canBackup() ? node->fileVersion() : QString();
    // A count needs all three: the hook set, counting on now, and a readable row.
    if (mEnumerated && mEnumerated() && node->canBackup())
        return node->modificationDate().toString();
    return QString();
}

QVariant BackupSetTableModel::data(const QModelIndex &index, int role) const
{
    const FileSystemNode *node = row(index.row());
    if (!node)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cellText(index.row(), index.column());
    case Qt::AccessibleTextRole: {
        // A cell that shows nothing yet still says so to a screen reader,
        // which would otherwise read a cell without a name.
        const QString text = cellText(index.row(), index.column());
        if (!text.isEmpty())
            return text;
        return index.column() == SizeColumn ? HCLocalizedString(QStringLiteral("Size not known"))
                                            : HCLocalizedString(QStringLiteral("Files not counted"));
    }
    case Qt::DecorationRole: {
        if (index.column() != FilenameColumn)
            return QVariant();
        // A bare name such as "Mail" is looked up as "/tempOrvanePathforRemoteManage/Mail"; left
        // alone, QFileInfo would resolve it against the working directory.
        const QString path = node->fullPath().contains(QLatin1Char('/')) ? node->fullPath()
                                                                          : kRemoteManageFolder + node->fullPath();
        static const QFileIconProvider icons;
        return icons.icon(QFileInfo(path));
    }
    case Qt::ForegroundRole:
        if (index.column() == FilenameColumn && !node->canBackup() && mMarksUnreadable && mMarksUnreadable())
            return kUnreadableText;
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant BackupSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Other roles and the vertical header keep Qt's defaults, row numbers among them.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case FilenameColumn:
        return HCLocalizedString(QStringLiteral("Name"));
    case SizeColumn:
        return HCLocalizedString(QStringLiteral("Size"));
    default:
        return HCLocalizedString(QStringLiteral("Files"));
    }
}

Qt::ItemFlags BackupSetTableModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the table itself; Qt asks its flags for a drop between rows.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
}

bool BackupSetTableModel::setData(const QModelIndex &, const QVariant &, int)
{
    return false;
}

QStringList BackupSetTableModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

Qt::DropActions BackupSetTableModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

bool BackupSetTableModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    // Position and action are not looked at: a drop counts for the whole table, wherever it lands.
    return mValidateDrop && mValidateDrop(data);
}

bool BackupSetTableModel::dropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &)
{
    return mAcceptDrop && mAcceptDrop(data);
}

QMimeData *BackupSetTableModel::mimeData(const QModelIndexList &) const
{
    // Without data the view starts no drag.
    return nullptr;
}

void BackupSetTableModel::sort(int column, Qt::SortOrder order)
{
    if (mSortHandler)
        mSortHandler(sortKey(column), order == Qt::AscendingOrder);
}
