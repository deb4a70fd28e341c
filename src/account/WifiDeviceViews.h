#pragma once

#include <QAbstractTableModel>
#include <QVariantList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

// The Wi-Fi backup device's own sign-in, shown in the sign-in box when the
// device's factory sign-in is refused.
class WifiDeviceSignInView : public QWidget {
public:
    explicit WifiDeviceSignInView(QWidget *parent = nullptr);

    QLineEdit *wifiUserName = nullptr;
    QLineEdit *wifiPassword = nullptr;
    QLabel *wifiErrorLabel = nullptr;
    QPushButton *signInButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QProgressBar *progress = nullptr;
};

// The networks found around this computer: one row per network, its name
// ("network") and its access point ("macid"), either possibly missing.
class NetworksTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setNetworks(const QVariantList &networks);
    QVariantList networks() const { return mNetworks; }
    QVariantMap networkAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariantList mNetworks;
};

// The home networks the device can be told to join, with the network's
// password, Refresh and Connect, the status line and its busy indicator.
class AvailableNetworksView : public QWidget {
public:
    explicit AvailableNetworksView(QWidget *parent = nullptr);

    // The chosen network: the selected row, else the first; empty without rows.
    QVariantMap chosenNetwork() const;

    NetworksTableModel *networks = nullptr;
    QTableView *networkTableView = nullptr;
    QLineEdit *routerPwdButton = nullptr;
    QPushButton *refreshButton = nullptr;
    QPushButton *connectButton = nullptr;
    QProgressBar *refreshIndicator = nullptr;
    QLabel *indicatorTextfield = nullptr;
    QPushButton *wifiNewDriveUserButton = nullptr;
    QPushButton *wifiCancelButton = nullptr;
};
