#pragma once

#include "backupset/BackupSetRows.h"
#include "backupset/BackupSetTableModel.h"
#include "ui/DraggableTableView.h"
#include "ui/DraggableTableViewDelegate.h"
#include "ui/OVViewController.h"

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <functional>

class FileSystemController;
class QMimeData;
class SessionState;

// The table of the saved online backup set in the backup tab: one row per
// path with its size, or why it is missing; the totals label of the backup
// view; removal through a confirmation panel; drops of files; and what the
// daemon hears of it. It shows what the set files and the daemon say and
// measures nothing itself. The backup tab that hosts it is reached through
// the session's state and the requests below, which the shell connects.
class BackupsetViewController : public OVViewController, public DraggableTableViewDelegate {
    Q_OBJECT
public:
    // The context menu's items, in order.
    enum MenuItem { RemoveSelectedItem = 0, RemoveAllItem = 1, ViewExcludeItem = 2, SelectiveCleanupItem = 3 };

    explicit BackupsetViewController(QObject *parent = nullptr);
    ~BackupsetViewController() override;

    // The backup tab's set tree, and whether its split view takes drops now;
    // set by the shell.
    void setFileSystemControllerQuery(std::function<FileSystemController *()> query) { mTreeQuery = std::move(query); }
    void setShouldDragQuery(std::function<bool()> query) { mShouldDragQuery = std::move(query); }

    // --- Refresh ---
    // Rebuilds now, whatever the skip rule says.
    virtual void readBackupSetFromFile() { UpdateBackupSetSize(false); }
    virtual void reloadData();
    virtual void reloadBackupsetView();
    virtual void startBackupSetTimer();
    // A sign-out stops it too.
    virtual void stopTimer();
    bool isTimerActive() const { return mTimer.isActive(); }
    // fromTimer: the refresh timer asks, and the skip rule applies.
    virtual void UpdateBackupSetSize(bool fromTimer);
    virtual void checkForFileCountAndSize();
    // The daemon's totals; any thread.
    virtual void updateFileCount(const QVariantMap &details);
    virtual void startScanning(const QString &text) { emit scanningStarted(text); }
    virtual void stopScanning();
    virtual void displayGuide(bool show);
    virtual void setTableMenu();
    virtual void setControlsStatus(bool enabled);
    bool controlsStatus() const { return mControlsEnabled; }
    void refreshView();

    QList<FileSystemNode> backupSet() const { return mModel.rows(); }
    void setBackupSetArray(const QList<FileSystemNode> &rows) { mModel.setRows(rows); }
    // Full path -> whether the row is a folder.
    QVariantMap getBackupSetContents() const;
    bool showFDAControls() const { return mShowFDAControls; }
    virtual void setShowFDAControls(bool show) { mShowFDAControls = show; }

    // --- Removal ---
    void deleteIndexes(DraggableTableView *tableView, const QList<int> &rows) override;
    virtual void deleteIndexes(const QList<int> &rows);
    void deleteSeletedItems();
    void deleteAllItems();
    // The removal panel's confirm and cancel buttons.
    virtual void deleteChosenItems();
    void doNotDeleteSelectedItems();
    // The paths waiting for the panel's answer.
    QStringList mFilesPathsToBeDeleted() const { return mPendingPaths; }
    void handleTimeMachinePathRemoval();
    void SendBackupSetChangeMessageToDaemon();
    void forStartEnumerationForFiles();
    void performDeleteFromEnumeratedBackupsetWithFiles(const QStringList &files);
    virtual void updateDataPersistance();
    void doNotAllowBackupsetModification();
    void SelectiveArchieveCleanup();
    void ViewExclude();
    void singleClick(int row);

    // --- Table ---
    // Whether the menu item may be chosen now (and, for the remove items,
    // enables them).
    bool validateMenuItem(MenuItem item);
    bool isSelectiveCleanupHeldBack() const;
    void tableViewSortDescriptorsDidChange(const QString &key, bool ascending);
    bool validateDrop(const QMimeData *data) const;
    bool acceptDrop(const QMimeData *data);
    virtual void viewWillAppear();
    void themeChanged() override { viewWillAppear(); }

    BackupSetTableModel &model() { return mModel; }
    DraggableTableView *mBackupsetTableView() const { return mTable; }
    QMenu *tableViewMenu() const { return mMenu; }
    QLabel *mDefaultLabel() const { return mEmptyLabel; }
    QDialog *mFileListingPanel() const { return mPanel; }
    QPlainTextEdit *theTextView() const { return mTextView; }
    QPushButton *mDeleteSelectedFiles() const { return mConfirmButton; }

signals:
    // What the set tables ask of the backup tab, named after its members.
    void showFDAControlsRequested(bool show);
    void totalBackupSizeVisibilityRequested(bool visible);
    void totalBackupSizeTextRequested(const QString &text);
    void totalBackupSizeMappedDriveTextRequested(const QString &text);
    void timerInfoButtonHideRequested();
    void fileNameDisplayForEnumHideRequested();
    void backupsetEnumerationInProgressRequested(bool inProgress);
    void stopScanningRequested();
    // The guide joins the backup view beside its Backup Now button.
    void displayGuideRequested(QWidget *guide);
    // The daemon's count of the set began (the text to show while it runs).
    void scanningStarted(const QString &text);
    void SelArchieveCleanupRequested(const QVariantMap &paths);
    void openExcludeSettingsRequested();
    void enumNowRequested(bool enumerate);
    void startEnumerationForFilesRequested();
    void mainUIRequested();

protected:
    QWidget *loadView() override;
    // The view with one table over model, the empty-set label and the guide.
    QWidget *buildView(const QString &tableName, const QString &accessibleName, BackupSetTableModel *model);
    FileSystemController *treeController() const;
    // What the session's state says of the backup tab; no session: no.
    bool tabSays(bool (SessionState::*query)() const) const;
    // The table the user edits and its rows.
    virtual DraggableTableView *editedTable() const { return mTable; }
    virtual BackupSetTableModel &editedModel() { return mModel; }
    // Edits are refused (with the alert) while this answers true.
    virtual bool refusesEdits() const;
    virtual QString refusalText() const;
    virtual bool sendsSetChanges() const { return true; }
    QString appTitle() const;
    qint64 ask(const QString &message, const QStringList &buttons);
    void closePanel();
    // Reloads, empties the pending list and closes the panel.
    void finishRemoval();
    void openPanel();
    void reloadEditedTable();
    QDialog *removalPanel();
    void configureTable(DraggableTableView *table, BackupSetTableModel *model);
    // The cell, drop and sort hooks every set table's model shares.
    void wireModel(BackupSetTableModel &model);
    QMenu *buildMenu();
    // The daemon's counted rows, before the skip rule.
    virtual void refreshCountedRows();
    // Whether the refresh ends by passing the full-disk-access flag on.
    virtual bool passesFDATail() const { return true; }
    // The online part of the refresh; false when the set is empty.
    bool refreshOnlineRows();
    virtual bool skipsRefresh(bool fromTimer) const;
    // The online size list exists and was last written over five seconds ago.
    static bool sizeListIsStale();
    // Present paths take the daemon's "fileStatus".
    virtual bool readsFileStatus() const { return true; }
    virtual void showZeroTotal();
    // The notice shown in place of the rows when the set lists nothing.
    void showEmptySetNotice(const BackupSetRows::Listing &listing);
    void applyCountedRows(BackupSetTableModel &model, const BackupSetRows::Listing &listing, bool passesFDA);
    void sortRows(BackupSetTableModel &model, const QString &key, bool ascending);

    BackupSetTableModel mModel;
    std::function<FileSystemController *()> mTreeQuery;
    std::function<bool()> mShouldDragQuery;
    QStringList mPendingPaths;
    QTimer mTimer;
    bool mShowFDAControls = false;
    bool mControlsEnabled = true;

    QPointer<DraggableTableView> mTable;
    QPointer<QMenu> mMenu;
    QPointer<QLabel> mEmptyLabel;
    QPointer<QLabel> mImgView1;
    QPointer<QDialog> mPanel;
    QPointer<QPlainTextEdit> mTextView;
    QPointer<QPushButton> mConfirmButton;
};
