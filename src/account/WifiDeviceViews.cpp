/*
 * Builds two views for setting up a Wi-Fi backup device, a sign-in form and a list of networks to
 * join, with the table model behind the list. The views create their widgets and leave them in
 * public members; their owner connects the buttons and fills in the status. Networks enter through
 * setNetworks() as a list of maps, which the table reads through data(), and the user's choice
 * comes back out of chosenNetwork() as the whole map, including keys that have no column.
 */
#include "account/WifiDeviceViews.h"

#include "account/SignInControls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The map key shown in each column, in column order. columnCount() and data() follow this array,
// but the titles in headerData() are a separate switch, so a new or moved key must be changed
// there too.
const char *const kColumnKeys[] = {"network", "macid"};

} // namespace

WifiDeviceSignInView::WifiDeviceSignInView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mNewWifiLoginView"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->addStretch();
    column->addWidget(SignInControls::viewTitle(tr("Sign in to your backup device")), 0, Qt::AlignHCenter);
    // Wrapped below, since the sentence would otherwise set a very wide minimum width for the
    // view.
    auto *explanation = new QLabel(tr("This computer is on your backup device's own Wi-Fi network. Sign in to the device "
                                      "to connect it to your home network."));
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    auto *fields = new QFormLayout;
    wifiUserName = SignInControls::nameField();
    wifiUserName->setObjectName(QStringLiteral("wifiUserName"));
    wifiUserName->setPlaceholderText(tr("Device username"));
    fields->addRow(tr("Username"), wifiUserName);
    wifiPassword = SignInControls::secureField(QStringLiteral("wifiPassword"));
    fields->addRow(tr("Password"), wifiPassword);
    column->addLayout(fields);

    wifiErrorLabel = SignInControls::errorLabel(QStringLiteral("wifiErrorLabel"));
    column->addWidget(wifiErrorLabel);
    signInButton = SignInControls::signInButton(QStringLiteral("wifiAuthConnect"));
    column->addWidget(signInButton);
    // Leaving the device's set-up is a sign-out, as from the networks view.
    cancelButton = SignInControls::linkButton(QStringLiteral("wifiLoginCancelButton"));
    cancelButton->setText(tr("Cancel"));
    column->addWidget(cancelButton, 0, Qt::AlignHCenter);
    progress = SignInControls::busyBar(QStringLiteral("wifiProgressIndicator"));
    column->addWidget(progress);
    column->addStretch();
}

// The list is replaced between the two reset calls, which views need in order to drop what they
// remember of the old rows. The selection goes with it, so after a refresh chosenNetwork() falls
// back to the first row until the user selects again.
void NetworksTableModel::setNetworks(const QVariantList &networks)
{
    beginResetModel();
    mNetworks = networks;
    endResetModel();
}

// QList::value() gives an empty QVariant for a row outside the list, and toMap() an empty map for
// that or for an entry that is not a map, so no range check is needed before calling this.
QVariantMap NetworksTableModel::networkAt(int row) const
{
    return mNetworks.value(row).toMap();
}

int NetworksTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: only the invisible root has rows, and a cell asked for children answers
    // 0, as Qt expects of table models.
    return parent.isValid() ? 0 : int(mNetworks.size());
}

int NetworksTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(std::size(kColumnKeys));
}

QVariant NetworksTableModel::data(const QModelIndex &index, int role) const
{
    // Roles other than the displayed text get an empty value, which leaves fonts, colours and
    // alignment to the view's defaults.
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= mNetworks.size()
        || index.column() >= int(std::size(kColumnKeys)))
        return {};
    // Row 1, column 0 reads "network" from the second map. A missing key becomes an empty string,
    // so the cell stays blank.
    return networkAt(index.row()).value(QLatin1String(kColumnKeys[index.column()])).toString();
}

QVariant NetworksTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Rows have no titles; the table's vertical header is hidden as well.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return QObject::tr("Network");
    case 1:
        return QObject::tr("Access point");
    default:
        return {};
    }
}

AvailableNetworksView::AvailableNetworksView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mNewAvailableNetworksView"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->addWidget(SignInControls::viewTitle(tr("Choose the network for your backup device")), 0, Qt::AlignHCenter);

    // setModel() does not take ownership of a model, so this view is its parent and deletes it.
    networks = new NetworksTableModel(this);
    networkTableView = new QTableView;
    networkTableView->setObjectName(QStringLiteral("networkTableView"));
    networkTableView->setModel(networks);
    // chosenNetwork() relies on whole rows being selected: selectedRows() leaves out a row in
    // which just one cell is selected.
    networkTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    networkTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    networkTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    networkTableView->verticalHeader()->hide();
    networkTableView->horizontalHeader()->setStretchLastSection(true);
    // The column must already exist when its mode is set, so this comes after setModel(); the
    // model reports its two columns even without networks. With the last column stretched too,
    // both share the width.
    networkTableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    networkTableView->setMinimumHeight(140);
    column->addWidget(networkTableView, 1);

    auto *keyRow = new QFormLayout;
    routerPwdButton = SignInControls::secureField(QStringLiteral("routerPwdButton"));
    keyRow->addRow(tr("Network password"), routerPwdButton);
    column->addLayout(keyRow);

    auto *statusRow = new QHBoxLayout;
    refreshIndicator = SignInControls::busyBar(QStringLiteral("refreshIndicator"));
    refreshIndicator->setMaximumWidth(80);
    indicatorTextfield = new QLabel;
    indicatorTextfield->setObjectName(QStringLiteral("indicatorTextfield"));
    // Status text is shown literally, whatever characters it contains.
    indicatorTextfield->setTextFormat(Qt::PlainText);
    indicatorTextfield->setWordWrap(true);
    statusRow->addWidget(refreshIndicator);
    statusRow->addWidget(indicatorTextfield, 1);
    column->addLayout(statusRow);

    auto *buttons = new QHBoxLayout;
    wifiNewDriveUserButton = SignInControls::linkButton(QStringLiteral("wifiNewDriveUserButton"));
    wifiNewDriveUserButton->setText(tr("Sign in to the device as another user"));
    wifiCancelButton = new QPushButton(tr("Cancel"));
    wifiCancelButton->setObjectName(QStringLiteral("wifiCancelButton"));
    refreshButton = new QPushButton(tr("Refresh"));
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    connectButton = SignInControls::signInButton(QStringLiteral("connectButton"));
    buttons->addWidget(wifiNewDriveUserButton);
    buttons->addStretch();
    buttons->addWidget(wifiCancelButton);
    buttons->addWidget(refreshButton);
    buttons->addWidget(connectButton);
    column->addLayout(buttons);
}

QVariantMap AvailableNetworksView::chosenNetwork() const
{
    const QModelIndexList rows = networkTableView->selectionModel()->selectedRows();
    // Without a selection row 0 is asked for, and on an empty table networkAt() answers that with
    // an empty map. Callers should therefore check for an empty result before using it.
    return networks->networkAt(rows.isEmpty() ? 0 : rows.first().row());
}
