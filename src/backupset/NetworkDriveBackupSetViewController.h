#pragma once

#include "shell/OVViewController.h"

// The table of the network-drive backup set.
class NetworkDriveBackupSetViewController : public OVViewController {
    Q_OBJECT
public:
    explicit NetworkDriveBackupSetViewController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("NetworkDriveBackupSetView"), parent) {}

    // Sign-in and account set-up.
    virtual void reloadMappedDriveBackupsetView() {}
    virtual void setTableMenu() {}
    virtual void setShowFDAControls(bool show) { Q_UNUSED(show); }

    virtual void setControlsStatus(bool enabled) { mControlsEnabled = enabled; }
    bool controlsStatus() const { return mControlsEnabled; }

private:
    bool mControlsEnabled = true;
};
