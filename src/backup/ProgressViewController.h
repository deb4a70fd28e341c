#pragma once

#include "shell/OVViewController.h"

#include <QLabel>
#include <QString>

class ProgressViewDelegateProtocol;

// The progress panel that the backup and restore views show while a job runs.
// Its owner pushes every text into it. The display operations are the
// panel's own work, still to be drawn; owners call them, and tests record
// what they were handed.
class ProgressViewController : public OVViewController {
    Q_OBJECT
public:
    explicit ProgressViewController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("ProgressView"), parent) {}

    void setDelegate(ProgressViewDelegateProtocol *delegate) { mDelegateObject = delegate; }
    ProgressViewDelegateProtocol *delegate() const { return mDelegateObject; }

    // YES from a press of Stop until the next onOperationStart.
    bool isStopped() const { return mIsStopped; }
    void setIsStopped(bool value) { mIsStopped = value; }
    // What the Pause button offers: true while it reads "Resume".
    bool pauseButtonReadsResume() const { return mReadsResume; }

    virtual void setElapsedTime(const QString &) {}
    virtual void setEstimatedTime(const QString &) {}
    virtual void setRemaingFiles(const QString &) {}
    virtual void setCompletedFiles(const QString &) {}
    virtual void setMessage(const QString &) {}
    virtual void setFilePath(const QString &) {}
    virtual void setPercentage(const QString &) {}
    virtual void setSpeedtext(const QString &) {}
    virtual void setProgressStatus(const QString &) {}
    virtual void startIndeterminateProgressIndicator() {}
    virtual void stopIndeterminateProgressIndicator() {}
    virtual void onOperationStart()
    {
        mIsStopped = false;
        mReadsResume = false;
    }
    virtual void setHiddenStopButton(bool) {}
    virtual void setHiddenPauseButton(bool) {}
    // The owner reports the operation paused (true) or resumed (false).
    virtual void ongoingpause(bool paused) { mReadsResume = paused; }
    virtual void setBandwidthTrottleForKey(int, const QString &) {}
    virtual void displayBandWidthThrottle(bool) {}
    virtual void progressStatuViewHideShow() {}
    virtual void refreshView() {}

    // The Hide button: the owner shows its set view instead.
    void toggle();
    // The Pause/Resume button and the Stop button.
    void pause();
    void stop();

    // Fields that owners hide or show directly.
    QLabel *mElapsedTime_Dedup() { return &mElapsedTimeDedup; }
    QLabel *mEstimatedTime_Dedup() { return &mEstimatedTimeDedup; }
    QLabel *mCompletedFiles() { return &mCompletedFilesLabel; }
    QLabel *mRemaingFiles() { return &mRemainingFilesLabel; }
    QLabel *mElapsedTime_NetworkDrive() { return &mElapsedTimeNetworkDrive; }

private:
    ProgressViewDelegateProtocol *mDelegateObject = nullptr;
    bool mIsStopped = false;
    bool mReadsResume = false;
    QLabel mElapsedTimeDedup;
    QLabel mEstimatedTimeDedup;
    QLabel mCompletedFilesLabel;
    QLabel mRemainingFilesLabel;
    QLabel mElapsedTimeNetworkDrive;
};
