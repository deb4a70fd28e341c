#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class LocalDestinationModel;

// The local backup location window: the destinations as a table, a refresh
// of the Wi-Fi drives with its busy indicator and the words saying what it
// is busy with, OK and Cancel. It is window modal; the view acts on OK
// (accepted) and Cancel or closing (rejected).
class LocalBackupLocationWindow : public QDialog {
    Q_OBJECT
public:
    explicit LocalBackupLocationWindow(LocalDestinationModel *model, QWidget *parent = nullptr);

    QTableView *volumesTableView() const { return mTable; }
    QPushButton *backupDestinationWindowOkButton() const { return mOk; }
    QPushButton *cancelButton() const { return mCancel; }
    QPushButton *locationRefresh() const { return mRefresh; }
    QProgressBar *refreshIndicator() const { return mRefreshIndicator; }
    QLabel *refreshStatus() const { return mRefreshStatus; }
    // While the Wi-Fi drives are searched for: Refresh waits, the busy bar
    // and its words show; all of it goes when the search ends.
    void showSearching(bool searching);
    // The selected row; -1 without one.
    int selectedRow() const;
    void selectRow(int row);

signals:
    void refreshRequested();

private:
    QTableView *mTable = nullptr;
    QPushButton *mOk = nullptr;
    QPushButton *mCancel = nullptr;
    QPushButton *mRefresh = nullptr;
    QProgressBar *mRefreshIndicator = nullptr;
    QLabel *mRefreshStatus = nullptr;
};
