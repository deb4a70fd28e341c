#include "localbackup/LocalBackupLocationWindow.h"

#include "foundation/config/HCLocalizedString.h"
#include "localbackup/LocalDestinationModel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

LocalBackupLocationWindow::LocalBackupLocationWindow(LocalDestinationModel *model, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("localBackupLocation"));
    setWindowTitle(HCLocalizedString(QStringLiteral("ApplicationFullName")));
    setWindowModality(Qt::WindowModal);
    resize(420, 320);
    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("localBackupLocationWindowIcon"));
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    header->addWidget(icon);
    auto *title = new QLabel(HCLocalizedString(QStringLiteral("Select the drive for your local backup")), this);
    title->setObjectName(QStringLiteral("localBackupLocationWindowTitle"));
    header->addWidget(title, 1);
    layout->addLayout(header);

    mTable = new QTableView(this);
    mTable->setObjectName(QStringLiteral("volumesTableView"));
    mTable->setAccessibleName(HCLocalizedString(QStringLiteral("Backup drives")));
    mTable->setModel(model);
    mTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    mTable->setSelectionMode(QAbstractItemView::SingleSelection);
    mTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mTable->horizontalHeader()->hide();
    mTable->horizontalHeader()->setStretchLastSection(true);
    mTable->verticalHeader()->hide();
    mTable->setShowGrid(false);
    layout->addWidget(mTable, 1);

    auto *buttons = new QHBoxLayout;
    mRefresh = new QPushButton(HCLocalizedString(QStringLiteral("Refresh")), this);
    mRefresh->setObjectName(QStringLiteral("locationRefresh"));
    mRefreshIndicator = new QProgressBar(this);
    mRefreshIndicator->setObjectName(QStringLiteral("refreshIndicator"));
    mRefreshIndicator->setRange(0, 0);
    mRefreshIndicator->setMaximumWidth(80);
    mRefreshIndicator->hide();
    mCancel = new QPushButton(HCLocalizedString(QStringLiteral("Cancel")), this);
    mOk = new QPushButton(HCLocalizedString(QStringLiteral("OK")), this);
    mOk->setObjectName(QStringLiteral("backupDestinationWindowOkButton"));
    mOk->setDefault(true);
    buttons->addWidget(mRefresh);
    buttons->addWidget(mRefreshIndicator);
    buttons->addStretch(1);
    buttons->addWidget(mCancel);
    buttons->addWidget(mOk);
    layout->addLayout(buttons);
    connect(mOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(mCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(mRefresh, &QPushButton::clicked, this, &LocalBackupLocationWindow::refreshRequested);
    connect(mTable, &QTableView::doubleClicked, this, &QDialog::accept);
}

int LocalBackupLocationWindow::selectedRow() const
{
    const QModelIndexList rows = mTable->selectionModel() ? mTable->selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void LocalBackupLocationWindow::selectRow(int row)
{
    if (row < 0)
        mTable->clearSelection();
    else
        mTable->selectRow(row);
}
