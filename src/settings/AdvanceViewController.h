#pragma once

#include "ui/OVViewController.h"

#include "settings/TimeMachineNode.h"

#include <QList>
#include <QStringList>

#include <memory>

class QCheckBox;
class QLabel;
class QStandardItemModel;
class QTableView;

namespace platform {
class MountWatcher;
}

// The advanced settings: the account's automatic archive cleanup as the
// settings file holds it, and the Time Machine folders of the mounted
// volumes that the user puts into the online backup (their table shows only
// on a system that makes them).
class AdvanceViewController : public OVViewController {
    Q_OBJECT
public:
    explicit AdvanceViewController(QObject *parent = nullptr);
    ~AdvanceViewController() override;

    virtual void loadPrefrences();
    virtual void initialize();
    void savePreferences();

    // The table of Time Machine folders, rebuilt from the mounted volumes
    // and the account's saved list; saved with the settings.
    void loadTimeMachineBackupSet();
    void saveTimeMachineBackupSet();
    void toggleCheckBoxSate(int row);
    void addRemoveDefaultMessage();
    void monitorVolumes();
    void volumesChanged();
    // What the "name" column shows for a row.
    QString rowTitle(int row) const;

    const QList<TimeMachineNode> &mTimeMachineVolumes() const { return mRows; }
    QStringList timeMachineBackupSet() const { return mTimeMachineBackupSet; }
    void setTimeMachineBackupSet(const QStringList &set) { mTimeMachineBackupSet = set; }
    qint64 mPercentageOfFiles() const { return mPercentageOfFilesValue; }
    void setMPercentageOfFiles(qint64 value) { mPercentageOfFilesValue = value; }
    qint64 mNumberOfDays() const { return mNumberOfDaysValue; }
    void setMNumberOfDays(qint64 value) { mNumberOfDaysValue = value; }
    QCheckBox *automaticSyncButtonForZarn() const { return mAutomaticSyncForZarn; }
    QCheckBox *automaticSyncButton() const { return mAutomaticSync; }
    QLabel *mDefaultLabel() const { return mDefault; }
    QTableView *mTableView() const { return mTable; }

signals:
    // A check mark changed: the settings pane has unsaved changes.
    void dirtied();

protected:
    QWidget *loadView() override;

private:
    void reloadTable();

    QCheckBox *mAutomaticSyncForZarn = nullptr;
    QCheckBox *mAutomaticSync = nullptr;
    QTableView *mTable = nullptr;
    QStandardItemModel *mModel = nullptr;
    QLabel *mDefault = nullptr;
    QLabel *mNote = nullptr;
    qint64 mPercentageOfFilesValue = 5;
    qint64 mNumberOfDaysValue = 30;
    QList<TimeMachineNode> mRows;
    QStringList mTimeMachineBackupSet;
    std::unique_ptr<platform::MountWatcher> mMountWatcher;
    bool mObserving = false;
};
