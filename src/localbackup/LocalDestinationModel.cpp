/*
 * Keeps a flat list of destinations as property maps and offers it to Qt views as a table of one
 * column. Rows are found by the text under the path key, so lookup, removal and display go through
 * nameOf. Changes to the list are wrapped in the matching begin and end notifications, which keeps
 * attached views in step with it.
 */
#include "localbackup/LocalDestinationModel.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

namespace {

const QString kPath = QStringLiteral("path");
const QString kIcon = QStringLiteral("imageIcon");

} // namespace

QVariantMap LocalDestinationModel::volumeRow(const QString &name)
{
    return {{kPath, name}, {kIcon, QIcon()}};
}

QVariantMap LocalDestinationModel::wifiRow(const QString &name)
{
    // The Wi-Fi drive picture of the bundle, drawn with the desktop's network drive.
    QIcon icon = qApp ? qApp->style()->standardIcon(QStyle::SP_DriveNetIcon) : QIcon();
    return {{kPath, name}, {kIcon, icon}, {QStringLiteral("imageName"), QStringLiteral("ove_wifi_drive")}};
}

QString LocalDestinationModel::nameOf(const QVariantMap &row)
{
    return row.value(kPath).toString();
}

void LocalDestinationModel::setRows(const QList<QVariantMap> &rows)
{
    beginResetModel();
    mRows = rows;
    endResetModel();
}

void LocalDestinationModel::append(const QVariantMap &row)
{
    // The new row's index is the size before the append: with 3 rows it is announced as 3 to 3.
    beginInsertRows(QModelIndex(), int(mRows.size()), int(mRows.size()));
    mRows.append(row);
    endInsertRows();
}

int LocalDestinationModel::indexOf(const QString &name) const
{
    for (int i = 0; i < mRows.size(); ++i) {
        if (nameOf(mRows.at(i)) == name)
            return i;
    }
    return -1;
}

bool LocalDestinationModel::removeFirst(const QString &name)
{
    const int row = indexOf(name);
    if (row < 0)
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    mRows.removeAt(row);
    endRemoveRows();
    return true;
}

void LocalDestinationModel::removeAll(const QString &name)
{
    // Each pass searches again from the first row, so duplicates go one by one until none is left.
    while (removeFirst(name)) {
    }
}

void LocalDestinationModel::moveToEnd(int row)
{
    if (row < 0 || row >= mRows.size() - 1)
        return;
    // The target is counted before the row is taken out: moving row 1 of 4 passes 4, though the
    // row ends at index 3. Qt refuses a move of the last row to that target, hence the guard
    // above.
    beginMoveRows(QModelIndex(), row, row, QModelIndex(), int(mRows.size()));
    mRows.append(mRows.takeAt(row));
    endMoveRows();
}

int LocalDestinationModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(mRows.size());
}

int LocalDestinationModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant LocalDestinationModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= mRows.size())
        return QVariant();
    const QVariantMap &row = mRows.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return nameOf(row);
    if (role == Qt::DecorationRole)
        return row.value(kIcon);
    return QVariant();
}
