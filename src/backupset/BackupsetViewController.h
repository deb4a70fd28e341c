#pragma once

#include "shell/OVViewController.h"

#include <QVariantMap>

// The table of the online backup set.
class BackupsetViewController : public OVViewController {
    Q_OBJECT
public:
    explicit BackupsetViewController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("BackupsetView"), parent) {}

    // Sign-in and account set-up.
    virtual void reloadBackupsetView() {}
    virtual void startBackupSetTimer() {}
    virtual void setTableMenu() {}
    virtual void setShowFDAControls(bool show) { Q_UNUSED(show); }

    virtual void readBackupSetFromFile() {}
    virtual void reloadData() {}
    virtual void startScanning(const QString &) {}
    virtual void stopScanning() {}
    // The set's refresh timer (a sign-out stops it).
    virtual void stopTimer() {}
    virtual void checkForFileCountAndSize() {}
    virtual void updateFileCount(const QVariantMap &) {}
};
