#pragma once

class QMouseEvent;

// What the main window asks its delegate on every left or right press
// anywhere in it, in this order, before the press goes on as usual: close
// the account panel, the visual help, the sync status button and the window
// that offers to enable all scheduled jobs. Each is empty unless answered.
class OVMainWindowDelegate {
public:
    virtual ~OVMainWindowDelegate() = default;
    virtual void hideDisconnectView() {}
    virtual void hideVisualHelp(QMouseEvent *) {}
    virtual void hideDisableSyncButton(QMouseEvent *) {}
    virtual void hideEnableAllScheduleJobsButton(QMouseEvent *) {}
};
