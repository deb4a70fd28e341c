#pragma once

#include "ui/OVViewController.h"

#include <QVariant>

// The Cloud Drive view.
class SyncViewController : public OVViewController {
    Q_OBJECT
public:
    explicit SyncViewController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("SyncView"), parent) {}

    // None turns sync off.
    virtual void setSyncStatus(const QVariant &) {}

    virtual void syncClicked(QObject *sender) { Q_UNUSED(sender); }
    // Closes the selective-sync window when the account signs out.
    virtual void removeSSChildWindowOnDisconnect() {}
    virtual void updateSyncViewWithState(const QString &) {}
    // The help page of the view; the main window's help button while it is in front.
    virtual void onlineHelp() {}
    // A click elsewhere in the main window hides the status button.
    virtual void hideStatusButton() {}
};
