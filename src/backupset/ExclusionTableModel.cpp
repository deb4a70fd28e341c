/*
 * Shows one of the two lists of ExclusionRows, chosen by the kind, as a flat table of two columns.
 * Cells are read straight from the rows, which the model does not own and which must outlive it.
 * Clicks and edits change nothing here: setData hands them to the two handlers, and the view sees
 * the outcome once reloadData is called. Between a change of the rows and that call, the row count
 * told to the view can differ from the real one.
 */
#include "backupset/ExclusionTableModel.h"

#include <QFileInfo>

// The shown count is set through list(), which needs the kind and the rows pointer. Members are
// initialised in the order of their declaration, so both must stay declared before mShownRows.
ExclusionTableModel::ExclusionTableModel(Kind kind, ExclusionRows *rows, QObject *parent)
    : QAbstractTableModel(parent), mKind(kind), mRows(rows), mShownRows(int(list().size()))
{
}

const QList<SourceListNode> &ExclusionTableModel::list() const
{
    return mKind == Kind::FullPath ? mRows->mExcludeFileDataSource() : mRows->partialExcludeTagValueArr();
}

void ExclusionTableModel::reloadData()
{
    // A click or an edit reloads from inside the view's own handling: keep
    // the indexes valid unless rows came or went.
    const int count = int(list().size());
    // Three rows that are still three give one dataChanged from (0, 0) to (2, 1); three that
    // became four need a reset. An empty list has no last cell to name, so it takes the reset too.
    if (count == mShownRows && count > 0) {
        emit dataChanged(index(0, 0), index(count - 1, 1));
        return;
    }
    beginResetModel();
    // Has to change between begin and end of the reset, because rowCount answers from it.
    mShownRows = count;
    endResetModel();
}

QString ExclusionTableModel::columnIdentifier(int column)
{
    return column == StateColumn ? QStringLiteral("State") : QStringLiteral("Path");
}

int ExclusionTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : mShownRows;
}

int ExclusionTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ExclusionTableModel::data(const QModelIndex &index, int role) const
{
    // Checks against the list itself and not mShownRows: the list may already be shorter than the
    // view believes, and at() must not go past its end.
    if (!index.isValid() || index.row() >= list().size())
        return {};
    const SourceListNode &row = list().at(index.row());
    if (index.column() == StateColumn) {
        // Every state but 0 shows as ticked, negative ones included; Qt::UserRole gives the exact
        // number.
        if (role == Qt::CheckStateRole)
            return row.state() != 0 ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::UserRole)
            return row.state();
        // The box is read out with the row it excludes.
        if (role == Qt::AccessibleTextRole)
            return tr("Exclude %1").arg(row.name());
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        return row.name();
    case Qt::DecorationRole:
        if (mKind == Kind::FullPath)
            return mIcons.icon(QFileInfo(row.name()));
        // The pattern that equals the first default pattern gets the folder icon, the others the
        // file icon.
        return mIcons.icon(row.name() == mRows->mPartialExludeFilesArray().value(0) ? QFileIconProvider::Folder
                                                                                      : QFileIconProvider::File);
    default:
        return {};
    }
}

QVariant ExclusionTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::UserRole)
        return columnIdentifier(section);
    if (role == Qt::DisplayRole)
        return section == PathColumn ? tr("Path") : QString();
    return {};
}

Qt::ItemFlags ExclusionTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const int row = index.row();
    Qt::ItemFlags flags = Qt::ItemIsSelectable;
    if (index.column() == StateColumn) {
        const bool enabled = mKind == Kind::FullPath ? mRows->isStateEnabled(row) : mRows->isPatternStateEnabled();
        // A fixed box stays checkable, so it is still drawn, but without the enabled flag it
        // cannot be clicked.
        flags |= Qt::ItemIsUserCheckable;
        if (enabled)
            flags |= Qt::ItemIsEnabled;
        return flags;
    }
    if (mKind == Kind::FullPath)
        return flags | Qt::ItemIsEnabled;
    // An editable name gets both flags. Without the lock, a name that cannot be edited is still
    // enabled; with the lock on, it is merely selectable.
    if (mRows->isPatternNameEditable(row))
        flags |= Qt::ItemIsEnabled | Qt::ItemIsEditable;
    else if (!mRows->shouldLockPartialExcludeChanges())
        flags |= Qt::ItemIsEnabled;
    return flags;
}

bool ExclusionTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    // The new check value is not passed on: the handler gets the row alone and flips it by its
    // current state.
    if (index.column() == StateColumn && role == Qt::CheckStateRole) {
        if (mStateClicked)
            mStateClicked(index.row());
        return true;
    }
    if (index.column() == PathColumn && role == Qt::EditRole && mKind == Kind::Pattern) {
        if (mNameEdited)
            mNameEdited(index.row(), value);
        return true;
    }
    return false;
}
