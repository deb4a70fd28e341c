#pragma once

#include "shell/OVViewController.h"

// The table of the online backup set.
class BackupsetViewController : public OVViewController {
    Q_OBJECT
public:
    explicit BackupsetViewController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("BackupsetView"), parent) {}
};
