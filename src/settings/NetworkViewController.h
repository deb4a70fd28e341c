#pragma once

#include "ui/OVViewController.h"

// The bandwidth settings, shown in the backup view's bandwidth window.
class NetworkViewController : public OVViewController {
    Q_OBJECT
public:
    explicit NetworkViewController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("NetworkView"), parent) {}

    // Reloads the bandwidth settings from the daemon's preference file.
    virtual void loadPrefrences() {}
    // Applies the administrator lock of the pane; true when the locks file
    // exists.
    virtual bool lockbandWidth() { return false; }
};
