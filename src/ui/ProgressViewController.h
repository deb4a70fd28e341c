#pragma once

#include "ui/OVViewController.h"

#include <QString>

#include <optional>

class ProgressViewDelegateProtocol;
class ProgressViewLevelIndicator;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class SwatchButton;

// The progress panel that the backup, restore, search, trash and local
// backup views show while a job runs. Its owner pushes every text into it;
// the panel keeps only whether Stop was pressed and which bandwidth setting
// its slider shows, and reports button presses to its delegate.
class ProgressViewController : public OVViewController {
    Q_OBJECT
public:
    explicit ProgressViewController(QObject *parent = nullptr);

    void setDelegate(ProgressViewDelegateProtocol *delegate) { mDelegateObject = delegate; }
    ProgressViewDelegateProtocol *delegate() const { return mDelegateObject; }

    // YES from a press of Stop until the next onOperationStart.
    bool isStopped() const { return mIsStopped; }
    void setIsStopped(bool value) { mIsStopped = value; }
    // What the Pause button offers: true while it reads "Resume".
    bool pauseButtonReadsResume() const;
    QString mCurrentBandWidthKey() const { return mCurrentBandWidthKeyValue; }

    // Display operations; texts are shown as they are, never as markup.
    virtual void setElapsedTime(const QString &text);
    virtual void setEstimatedTime(const QString &text);
    virtual void setRemaingFiles(const QString &text);
    virtual void setCompletedFiles(const QString &text);
    virtual void setMessage(const QString &text);
    virtual void setFilePath(const QString &text);
    virtual void setPercentage(const QString &text);
    virtual void setSpeedtext(const QString &text);
    virtual void setProgressStatus(const QString &text);
    // The operation's size is not known yet: the bar is busy, with the
    // file list's word beside it, until the next percentage.
    void showSizeUnknown();
    virtual void startIndeterminateProgressIndicator();
    virtual void stopIndeterminateProgressIndicator();
    virtual void onOperationStart();
    virtual void setHiddenStopButton(bool hidden);
    virtual void setHiddenPauseButton(bool hidden);
    // The owner reports the operation paused (true) or resumed (false).
    virtual void ongoingpause(bool paused);
    void pauseToResume();
    void resumeToPause();
    virtual void setBandwidthTrottleForKey(int value, const QString &key);
    virtual void displayBandWidthThrottle(bool show);
    virtual void progressStatuViewHideShow();
    virtual void refreshView();
    void setHidden(bool hidden);
    void themeChanged() override;
    void themeShouldChanged();
    void setupButtonUI();
    void viewWillAppear();

    // Button actions.
    // The Hide button: the owner shows its set view instead.
    void toggle();
    // The Pause/Resume button and the Stop button.
    void pause();
    void stop();
    void bandwidthThrottleVaclueChange(int value);
    void autoPause() {}

    // Outlets.
    QLabel *mProceesStatus();
    QLabel *mFilePath();
    QLabel *mElapsedTime();
    QLabel *mEstimatedTime();
    QLabel *mPercentageText();
    QLabel *mSpeedText();
    QLabel *mMessage();
    QLabel *mFilesPreparingTextLabel();
    QLabel *mBandwidthThrottingValue();
    QLabel *mBandwidthLabel();
    QWidget *mProgressStatusView();
    QWidget *mProgressStatusView_Dedup();
    QProgressBar *mHorizontalProgressIndicator();
    QProgressBar *mProgressIndicator();
    QSlider *mBandwidthThrottlingSlider();
    QPushButton *mAlertToolTipForAutoPause();
    QPushButton *mBandwidthHelpButton();
    SwatchButton *mPauseButton();
    SwatchButton *mStopButton();
    QPushButton *hideProgressBtn();
    QFrame *progressViewBox();
    ProgressViewLevelIndicator *mLevelIndicator();
    // Fields that owners hide or show directly.
    QLabel *mElapsedTime_Dedup();
    QLabel *mEstimatedTime_Dedup();
    QLabel *mCompletedFiles();
    QLabel *mRemaingFiles();
    QLabel *mElapsedTime_NetworkDrive();

    // The spinner and its label are up.
    bool isPreparingFileList();

signals:
    // Each text the owner hands the panel, by field, as handed (also the
    // ones the panel keeps back while the file list is being prepared).
    void fieldSet(const QString &field, const QString &text);
    // The owner has reset the panel for a new operation.
    void operationStarted();

protected:
    QWidget *loadView() override;

private:
    struct Outlets;
    Outlets &outlets();
    void awakeFromNib();
    // The status rows, or the dedup account's Backup tab's own.
    void showRows(bool dedupRow);
    void showAutoPauseInformation();
    void renderPauseTitle();

    ProgressViewDelegateProtocol *mDelegateObject = nullptr;
    bool mIsStopped = false;
    QString mCurrentBandWidthKeyValue;
    Outlets *mOutlets = nullptr;
    bool mBuilding = false;
    // The rows last chosen, shown when the panel is built.
    std::optional<bool> mDedupRowsAsked;
};
