#pragma once

#include "ui/OVViewController.h"

#include "foundation/config/BandwidthPreferences.h"

#include <QDateTime>
#include <QPointer>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;

// The bandwidth settings: one throttle value, or with auto-pause on, one
// while the computer is in use and one while it is idle. Shown in the
// settings pane's Bandwidth tab and in the backup view's bandwidth window.
// The daemon's preference file holds the values; the daemon is told when
// they change.
class NetworkViewController : public OVViewController {
    Q_OBJECT
public:
    explicit NetworkViewController(QObject *parent = nullptr);

    // Reloads the bandwidth settings from the daemon's preference file.
    virtual void loadPrefrences();
    // Writes the shown values and tells the daemon what changed; why they
    // were not written, empty when they were.
    virtual QString savePreferences();
    // Applies the administrator lock of the pane; true when the locks file
    // exists.
    virtual bool lockbandWidth();
    // The switch: the stored values of the mode chosen.
    void autoPase();
    void bandwidthThrottleVaclueChange(int value);
    void bandwidthThrottleIdleVaclueChange(int value);
    void ResetUIOnAutoPuase(bool on);
    // Save of the bandwidth window: saves and closes the window.
    void saveSetting();
    void dismissSaveChanges();
    // Loads again when the daemon changed the file since it was last read.
    void updateBandwidthTrottle();
    void setupAutoPauseSwitchStateImageOnUISwitch();

    // The values as the controls show them.
    BandwidthPreferences::Values shownValues() const;
    QDateTime mOrvaneDaemonLMD() const { return mDaemonFileDate; }
    // The settings pane's lock icon of this section, kept with this pane's.
    void setSettingsLockIcon(QLabel *icon) { mSettingsLockIcon = icon; }

    QCheckBox *mEnableAutopauseCheckbox() const { return mSwitch; }
    QSlider *bandwidthThrottingSlider() const { return mMainSlider; }
    QLabel *bandwidthThrottingValue() const { return mMainValue; }
    QSlider *mBandwidthThrottlingIdleSlider() const { return mIdleSlider; }
    QLabel *mBandwidthThrottlingIdleValueField() const { return mIdleValue; }
    QLabel *mMacIsInUseText() const { return mInUseText; }
    QLabel *bandWidthTitle() const { return mTitle; }
    QLabel *bandwidthLockIcon() const { return mLockIcon; }
    QPushButton *BandwidthSaveSettings() const { return mSave; }

signals:
    // The user changed a value: the settings pane has unsaved changes.
    void dirtied();

protected:
    QWidget *loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(const BandwidthPreferences::Values &values);
    void setMainValue(qint64 value);
    void setIdleValue(qint64 value);
    QString writeFile(const QVariantMap &content);
    void setLockShown(bool locked, bool enabled);

    QPointer<QLabel> mSettingsLockIcon;
    QDateTime mDaemonFileDate;
    QLabel *mTitle = nullptr;
    QCheckBox *mSwitch = nullptr;
    QLabel *mInUseText = nullptr;
    QSlider *mMainSlider = nullptr;
    QLabel *mMainValue = nullptr;
    QLabel *mNotInUseText = nullptr;
    QSlider *mIdleSlider = nullptr;
    QLabel *mIdleValue = nullptr;
    QLabel *mPercentage = nullptr;
    QLabel *mLockIcon = nullptr;
    QPushButton *mSave = nullptr;
};
