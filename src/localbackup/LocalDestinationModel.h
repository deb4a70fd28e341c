#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QVariantMap>

// The destination list of the local backup view ("volumesDetails"): one
// row per destination, {"path": name, "imageIcon": icon} and, for a Wi-Fi
// drive found on the network, "IpAddress" and "deviceType". The location
// window's table shows it: the icon and the name.
class LocalDestinationModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    static QVariantMap volumeRow(const QString &name);
    static QVariantMap wifiRow(const QString &name);
    static QString nameOf(const QVariantMap &row);

    QList<QVariantMap> rows() const { return mRows; }
    void setRows(const QList<QVariantMap> &rows);
    void append(const QVariantMap &row);
    // The first row with the name; -1 without one.
    int indexOf(const QString &name) const;
    bool removeFirst(const QString &name);
    void removeAll(const QString &name);
    // Moves the row to the end.
    void moveToEnd(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<QVariantMap> mRows;
};
