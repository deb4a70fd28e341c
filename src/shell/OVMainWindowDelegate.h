#pragma once

class QMouseEvent;

// What the main window asks its delegate on every left or right press
// anywhere in it, in this order, before the press goes on as usual: close
// the account panel, the visual help, the sync status button and the window
// that offers to enable all scheduled jobs. And whether a close may go on.
class OVMainWindowDelegate {
public:
    virtual ~OVMainWindowDelegate() = default;
    virtual void hideDisconnectView() = 0;
    virtual void hideVisualHelp(QMouseEvent *event) = 0;
    virtual void hideDisableSyncButton(QMouseEvent *event) = 0;
    virtual void hideEnableAllScheduleJobsButton(QMouseEvent *event) = 0;
    virtual bool windowShouldClose() = 0;
};
