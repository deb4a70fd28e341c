#pragma once

#include "shell/OVViewController.h"

// The progress panel that the backup and restore views show while a job runs.
class ProgressViewController : public OVViewController {
    Q_OBJECT
public:
    explicit ProgressViewController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("ProgressView"), parent) {}
};
