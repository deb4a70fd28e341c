#pragma once

#include "shell/OVViewController.h"

// The schedule editor.
class SchedulerController : public OVViewController {
    Q_OBJECT
public:
    explicit SchedulerController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("SchedulerView"), parent) {}

    virtual void setSchedulerUIOnSelectionChange() {}
    virtual void lockSchedulerDetails() {}
    virtual void setIsDirtyWindow(bool) {}

    // Stops the timer that refreshes the display of scheduled jobs.
    virtual void stopSchduleTimer() {}
};
