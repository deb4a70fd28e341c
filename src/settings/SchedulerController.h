#pragma once

#include "ui/OVViewController.h"

#include <QComboBox>
#include <QPointer>
#include <QString>
#include <QVariant>

class User;

// The schedule editor.
class SchedulerController : public OVViewController {
    Q_OBJECT
public:
    explicit SchedulerController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("SchedulerView"), parent) {}

    // Sign-in and account set-up.
    virtual void resetUI() {}
    virtual void createDefaultSchedule() {}
    virtual void onLoginSuccessForUser(User *user) { Q_UNUSED(user); }
    virtual void setNetworkDriveScheduleDuringOverInstallation() {}
    virtual void loadBackupType() {}
    virtual void setMSchedulerGuideCalledOnce(bool shown) { Q_UNUSED(shown); }

    virtual void setSchedulerUIOnSelectionChange() {}
    virtual void lockSchedulerDetails() {}
    virtual void setIsDirtyWindow(bool) {}

    // Whether a schedule item of the account, for any macOS user, runs a
    // backup other than a local one.
    virtual bool isScheduleBackupInProgressForUserIrrespectiveOfProfile(const QString &) const { return false; }
    // Refreshes the next-job texts of the tab list and of the scheduler.
    virtual void displayNextSchedule(const QVariant &) {}
    // Selects the backup-type item with the tag (0 online).
    virtual void SelectOnlineMenuItem(int) {}
    virtual void setIsScheduleRestore(bool) {}

    // Stops the timer that refreshes the display of scheduled jobs.
    virtual void stopSchduleTimer() {}
    // Whether a scheduled backup of this account runs now.
    virtual bool isScheduleBackupInProgress() const { return false; }
    // The kind of the running scheduled job (0 a backup), and the running
    // schedule item of the current user ({"backupType": 0 online, ...});
    // empty when none runs.
    virtual int scheduleOperationType() const { return 0; }
    virtual QVariantMap getRunningScheduleOfCurrentUser() const { return {}; }
    // Leaves the schedule notification details for the monitor.
    virtual void writeNotificationDetails() {}
    // Asked by the tab list.
    virtual bool isDirtyWindow() const { return false; }
    virtual void saveChanges() {}
    virtual void setStartImmediateJobButtonchanged(bool) {}
    virtual void setIsRestoreTab(bool) {}
    virtual void hideBackButton() {}
    virtual void showBackupButton() {}
    // Selects the network-drive backup type (tag 2).
    virtual void setNetworkDriveTag() {}
    virtual void displaySchedulerGuide(bool) {}
    // The help page of the scheduler; the main window's help button while it is in front.
    virtual void onlineHelp() {}
    // The tag of the item selected in mBackupTypePopUpButton (0 online backup).
    virtual int backupTypeTag() const { return 0; }
    // The schedule form's backup-type menu: online, local, network drive.
    virtual QComboBox *mBackupTypePopUpButton()
    {
        if (!mBackupTypes) {
            mBackupTypes = new QComboBox;
            mBackupTypes->setObjectName(QStringLiteral("mBackupTypePopUpButton"));
            mBackupTypes->addItems({QStringLiteral("Online Backup"), QStringLiteral("Local Backup"),
                                    QStringLiteral("Network Drive Backup")});
        }
        return mBackupTypes;
    }
    ~SchedulerController() override { delete mBackupTypes.data(); }

private:
    QPointer<QComboBox> mBackupTypes;
};
