/*
 * Presents the device records as a read-only table, one row per record. The static kColumns array
 * fixes the order and titles of the columns, and a cell finds its record field through the flow's
 * recordKeyForColumn, the same mapping the flow sorts by. New or reordered records arrive as a
 * whole list through setDevices.
 */
#include "account/AdoptDeviceTableModel.h"

#include "account/AdoptWindowFlow.h"
#include "foundation/config/HCLocalizedString.h"

#include <QVariantMap>

namespace {
struct Column {
    const char *identifier;
    const char *title;
};
// A column's position here is its section number in headerData and data, so reordering the entries
// moves header and cells together.
const Column kColumns[] = {{"nickName", "Computer Name"}, {"os", "Operating System"}, {"time", "Created On"},
                           {"ip", "IP Address"},          {"id", "Device ID"},        {"link", "Server Root"}};
} // namespace

AdoptDeviceTableModel::AdoptDeviceTableModel(QObject *parent) : QAbstractTableModel(parent) {}

QStringList AdoptDeviceTableModel::columnIdentifiers()
{
    QStringList identifiers;
    for (const Column &column : kColumns)
        identifiers << QLatin1String(column.identifier);
    return identifiers;
}

void AdoptDeviceTableModel::setDevices(const QVariantList &devices)
{
    // The reset pair makes attached views drop their old indexes, which may point past the end of
    // a shorter list.
    beginResetModel();
    mDevices = devices;
    endResetModel();
}

int AdoptDeviceTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells in a flat table have no children.
    return parent.isValid() ? 0 : int(mDevices.size());
}

int AdoptDeviceTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(std::size(kColumns));
}

QVariant AdoptDeviceTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= mDevices.size() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const QString key = AdoptWindowFlow::recordKeyForColumn(QLatin1String(kColumns[index.column()].identifier));
    return mDevices.at(index.row()).toMap().value(key).toString();
}

QVariant AdoptDeviceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    return HCLocalizedString(QLatin1String(kColumns[section].title));
}
