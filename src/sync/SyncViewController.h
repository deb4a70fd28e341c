#pragma once

#include "shell/OVViewController.h"

// The Cloud Drive view.
class SyncViewController : public OVViewController {
    Q_OBJECT
public:
    explicit SyncViewController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("SyncView"), parent) {}

    virtual void syncClicked(QObject *sender) { Q_UNUSED(sender); }
};
