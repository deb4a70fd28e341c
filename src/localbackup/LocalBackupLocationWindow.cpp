/*
 * Builds the dialog that lists the backup drives of a model, with one selectable row, a busy row
 * and its buttons. The window does no searching itself: Refresh only emits refreshRequested, and
 * the code that handles it turns the busy row on and off with showSearching. OK and a double click
 * both accept the dialog without looking at the selection, so the caller reads selectedRow
 * afterwards and has to deal with -1.
 */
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
    // Blocks the parent window but not unrelated windows of the application. Qt applies modality
    // when a window is shown, so it is set beforehand.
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
    // The table does not take ownership of the model; it stays with whoever passed it in.
    mTable->setModel(model);
    // selectedRow relies on this: selectedRows reports a row only when all its columns are
    // selected.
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
    const QString searching = HCLocalizedString(QStringLiteral("Looking for Wi-Fi drives..."));
    mRefreshIndicator = new QProgressBar(this);
    mRefreshIndicator->setObjectName(QStringLiteral("refreshIndicator"));
    mRefreshIndicator->setAccessibleName(searching);
    // An equal minimum and maximum of 0 makes the bar show movement instead of a percentage.
    mRefreshIndicator->setRange(0, 0);
    mRefreshIndicator->setTextVisible(false);
    mRefreshIndicator->setFixedWidth(80);
    mRefreshStatus = new QLabel(searching, this);
    mRefreshStatus->setObjectName(QStringLiteral("refreshStatus"));
    // The row keeps its room while nothing is searched for, so that the
    // window does not jump when a search starts or ends.
    for (QWidget *busy : {static_cast<QWidget *>(mRefreshIndicator), static_cast<QWidget *>(mRefreshStatus)}) {
        // sizePolicy returns a copy, so the change takes effect only once it is set back on the
        // widget.
        QSizePolicy policy = busy->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        busy->setSizePolicy(policy);
        busy->hide();
    }
    mCancel = new QPushButton(HCLocalizedString(QStringLiteral("Cancel")), this);
    mOk = new QPushButton(HCLocalizedString(QStringLiteral("OK")), this);
    mOk->setObjectName(QStringLiteral("backupDestinationWindowOkButton"));
    // Enter presses OK unless another button has the focus.
    mOk->setDefault(true);
    // The busy bar and its words have a row of their own above the buttons,
    // where they have the room to be read.
    auto *status = new QHBoxLayout;
    status->addWidget(mRefreshIndicator);
    status->addWidget(mRefreshStatus);
    status->addStretch(1);
    layout->addLayout(status);
    buttons->addWidget(mRefresh);
    buttons->addStretch(1);
    buttons->addWidget(mCancel);
    buttons->addWidget(mOk);
    layout->addLayout(buttons);
    connect(mOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(mCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(mRefresh, &QPushButton::clicked, this, &LocalBackupLocationWindow::refreshRequested);
    // The first press of the double click has already selected the row, so the dialog is accepted
    // with that row.
    connect(mTable, &QTableView::doubleClicked, this, &QDialog::accept);
}

void LocalBackupLocationWindow::showSearching(bool searching)
{
    // Keeps the button from asking for a second search during the first. The caller has to pass
    // false after a failed search too, or Refresh stays disabled.
    mRefresh->setEnabled(!searching);
    mRefreshIndicator->setVisible(searching);
    mRefreshStatus->setVisible(searching);
}

int LocalBackupLocationWindow::selectedRow() const
{
    // A table without a selection model counts as having nothing selected. The row number is good
    // only until the model's rows change.
    const QModelIndexList rows = mTable->selectionModel() ? mTable->selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void LocalBackupLocationWindow::selectRow(int row)
{
    // Accepts the -1 that selectedRow returns, so a selection read earlier can be handed back, the
    // empty one included.
    if (row < 0)
        mTable->clearSelection();
    else
        mTable->selectRow(row);
}
