#pragma once

class ProgressViewController;

// What the progress panel tells its owner about the user's button presses.
class ProgressViewDelegateProtocol {
public:
    virtual ~ProgressViewDelegateProtocol() = default;
    virtual void toggleProgressView(ProgressViewController *panel, bool hidden) = 0;
    virtual void pauseProcess(ProgressViewController *panel) = 0;
    virtual void resumeProcess(ProgressViewController *panel) = 0;
    virtual void stopProcess(ProgressViewController *panel) = 0;
    // The slider moved; only the backup view answers it.
    virtual void sendBandwidthchaged(int) {}
    // Before a Hide; only the backup view answers it.
    virtual void setIsCustomBtnTap(bool) {}
    // The online backup view: the only owner told of Hide and shown the
    // deduplicated status row.
    virtual bool isOnlineBackupView() const { return false; }
};
