#pragma once

#include "ui/OVViewController.h"

// The restore set: what the user has checked for a restore.
class RestoresetViewController : public OVViewController {
    Q_OBJECT
public:
    explicit RestoresetViewController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("RestoresetView"), parent) {}

    // Shows the stored restore set again.
    virtual void updateRestoreSet() {}
};
