#pragma once

#include "backupset/BackupsetViewController.h"

// The table of the network and external-drive part of the online set, in the
// backup tab's network-drive pane. It behaves as the online table except
// where noted: its visible rows come from the network-drive set files, its
// removals tell the daemon nothing of their own, and emptying it rebuilds
// the backup-type container. It also keeps rows of the online set, as the
// online table does, for the cleanup and enumeration requests.
class NetworkDriveBackupSetViewController : public BackupsetViewController {
    Q_OBJECT
public:
    explicit NetworkDriveBackupSetViewController(QObject *parent = nullptr);

    virtual void reloadMappedDriveBackupsetView();
    void updateNetworkDriveSize();
    QList<FileSystemNode> networkDriveArray() const { return mNetworkModel.rows(); }
    void setNetworkDriveArrayData(const QList<FileSystemNode> &rows) { mNetworkModel.setRows(rows); }
    void setTableMenu() override;
    void checkForFileCountAndSize() override;
    void deleteChosenItems() override;
    void viewWillAppear() override;

    DraggableTableView *mMappedDriveBackupsetTableView() const { return mMappedTable; }
    BackupSetTableModel &networkModel() { return mNetworkModel; }

protected:
    QWidget *loadView() override;
    DraggableTableView *editedTable() const override { return mMappedTable; }
    BackupSetTableModel &editedModel() override { return mNetworkModel; }
    bool refusesEdits() const override;
    QString refusalText() const override;
    bool sendsSetChanges() const override { return false; }
    void refreshCountedRows() override;
    bool passesFDATail() const override { return false; }
    bool skipsRefresh(bool fromTimer) const override;
    bool readsFileStatus() const override { return false; }
    void showZeroTotal() override;

private:
    void countOnlineRows();

    BackupSetTableModel mNetworkModel;
    QPointer<DraggableTableView> mMappedTable;
};
