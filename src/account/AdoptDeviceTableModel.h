#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariantList>

// The adopt window's device table: one row per device record, one column
// per record field; sorting is the adopt window's (it replaces the list).
class AdoptDeviceTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit AdoptDeviceTableModel(QObject *parent = nullptr);

    // The columns' identifiers, in order.
    static QStringList columnIdentifiers();
    void setDevices(const QVariantList &devices);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariantList mDevices;
};
