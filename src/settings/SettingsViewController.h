#pragma once

#include "ui/OVViewController.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "settings/AdvanceViewController.h"
#include "settings/NetworkViewController.h"
#include "settings/SettingsControls.h"
#include "ui/OVMPCNameTextField.h"


class QAbstractButton;

// The settings panes: the store's load and save over the pane's controls,
// the computer nickname and the interface language. What it asks of other
// views goes out as signals the shell connects.
class SettingsViewController : public OVViewController {
    Q_OBJECT
public:
    explicit SettingsViewController(QObject *parent = nullptr);
    ~SettingsViewController() override;

    // Sign-in and account set-up.
    virtual void setIsLoginSuccessForVerifySucess(bool success) { mIsLoginSuccessForVerifySucess = success; }
    bool isLoginSuccessForVerifySucess() const { return mIsLoginSuccessForVerifySucess; }
    virtual void resetUI() {}
    // The expanded settings tab, collapsed at sign-out.
    virtual void setShouldExpandTab(bool) {}
    virtual void updateExpandedHeaders() {}
    virtual void mpcNamefromFile();
    virtual void saveSettings() {}
    virtual void resetSettingsTabZarnUser() {}
    virtual void resetSettingsTabRsyncUser() {}
    virtual void ChangeLocalizedLanguageTo(const QString &language);

    void setAdvanceView(AdvanceViewController *controller);
    AdvanceViewController *advanceView() const { return mAdvanceView; }
    void setNetworkViewController(NetworkViewController *controller);
    NetworkViewController *networkViewController() const { return mNetworkView; }
    // The computer-name field.
    OVMPCNameTextField *mpcNameText() { return mControls.mpcNameText; }
    // The lock icon of the exclusions section.
    QLabel *excludeLockIcon() { return mControls.excludeLockIcon; }
    virtual void loadPrefrences();
    virtual void updateMPCName();
    virtual void lockDetails() {}
    virtual void setIsDirtyWindow(bool) {}
    virtual void showGeneralView() {}
    virtual void updatePeriodicCleanupLock() {}
    // Unsaved settings.
    virtual bool isDirtyWindow() const { return false; }
    virtual void savePreferences();
    // False while a changed archive-cleanup setting waits to be applied.
    virtual bool isArchiveCleanupNowDone() const { return true; }
    // Stops the spinner of Cleanup Now.
    virtual void stopCleanupProgressInd() {}
    virtual void setIsArchiveCleanupNowDone(bool) {}

    // Asked by the tab list when the Settings row is left or picked.
    virtual void dismissSaveChanges() {}
    virtual bool isCdpPanelVisible() const { return false; }
    virtual void removeCdpHelpPanel() {}
    virtual void loadPrefrences(bool) { loadPrefrences(); }
    // The help page of the pane; the main window's help button while it is in front.
    virtual void onlineHelp() {}

    // --- The store.
    SettingsControls &controls() { return mControls; }
    void setAlertSchUI();
    void chkVerifySelectionDefaultSetting();
    void verifySelectionDefaultSetting();
    void verifyEnumSelection();
    void checkforBackupTimer();
    void sendDedupStateChnagesMessage(bool deduplication);
    void updateZarnCDPTimerDetails();
    void saveArchiveCleanupPreferences();
    void revertArchiveCleanupValueToDefault();
    bool shouldReloadSettingsUI() const { return mShouldReloadSettingsUI; }
    void setShouldReloadSettingsUI(bool value) { mShouldReloadSettingsUI = value; }
    bool shouldStopBackupForCPUOptimize() const { return mShouldStopBackupForCPUOptimize; }
    void setShouldStopBackupForCPUOptimize(bool value) { mShouldStopBackupForCPUOptimize = value; }
    bool isDefaultBatterySettingLoaded() const { return mIsDefaultBatterySettingLoaded; }
    void setIsDefaultBatterySettingLoaded(bool value) { mIsDefaultBatterySettingLoaded = value; }
    qint64 verfiSelectionIntValue() const { return mVerfiSelectionIntValue; }
    qint64 mNumberOfNotifyFailure() const { return mNumberOfNotifyFailureValue; }
    qint64 mNumberOfNotifySpecialFailure() const { return mNumberOfNotifySpecialFailureValue; }
    qint64 batteryStatusCount() const { return mBatteryStatusCount; }
    qint64 mNumberOfDays() const { return mNumberOfDaysValue; }
    qint64 mPercentageOfFiles() const { return mPercentageOfFilesValue; }
    qint64 mTotalPercentageOfFiles() const { return mTotalPercentageOfFilesValue; }
    void setMNumberOfDays(qint64 value);
    void setMPercentageOfFiles(qint64 value);
    void setMTotalPercentageOfFiles(qint64 value);
    void setMNumberOfNotifyFailure(qint64 value);
    void setMNumberOfNotifySpecialFailure(qint64 value);
    void setBatteryStatusCount(qint64 value);
    // The first verification change after a load only arms dirty marking.
    static bool verifySelectionDirtyArmed();
    static void setVerifySelectionDirtyArmed(bool armed);
    // The clock of the stored dates; tests set their own.
    void setClock(std::function<QDateTime()> clock) { mClock = std::move(clock); }

    // --- The pane's steps that set its sections and controls.
    virtual void setSwitchButtonState(bool on, QAbstractButton *button);
    virtual void verifySelectionChanged();
    virtual void resetAllSettingViewContainerDuringExpendCollapse();

    // --- Nickname and language.
    void saveMPCName();
    void updateMPCNameInTextField(const QString &name);
    void updateMPCNameCLUCommand(bool fromSave);
    void controlTextDidBeginEditing(QObject *object);
    void clearPasteboard();
    void selectLanguage();
    void changeLanguage(const QVariantMap &userInfo);
    bool isMPCNameUpdateInProgress() const { return mIsMPCNameUpdateInProgress; }
    QString oldMPCName() const { return mOldMPCName; }
    QString preferenceLanguage() const { return mPreferenceLanguage; }
    void setPreferenceLanguage(const QString &language) { mPreferenceLanguage = language; }

signals:
    // Each step this pane leaves to its layout, by name.
    void formOperation(const QString &name);
    // The exclusion view reloads its tables.
    void loadTableViewsRequested();
    // The exclusion view saves and tells the daemon.
    void saveExcludeSettingsRequested();
    // The backup tab takes the limit of its next cleanup.
    void setMTotalPercentageOfFilesRequested(qint64 value);
    // The restore side rebuilds the drive index of this computer's device
    // and reloads the drive's nicknames.
    void createDBPathsXMLRequested(const QString &wrappedDeviceId, const QString &serverRoot);
    // The restore view reloads for the reason given ("MPCUpdated").
    void refreshRequested(const QVariant &reason);
    // The application starts again in the language chosen, then ends.
    void relaunchRequested();
    // A nickname run of the transfer utility ended (tests wait for it).
    void mpcNameUpdateFinished();

private:
    QString userName() const;
    void traceApp(const QString &text) const;
    void reportUnreadable(const QString &error);
    void sendToDaemon(const QVariantMap &message);
    // Load steps.
    void loadVerifySelection();
    void loadProtection();
    void loadSettingsFile();
    void loadDeduplication();
    void loadBattery(const QVariantMap &entry);
    void refreshFailureToolTips();
    void refreshBatteryToolTip();
    // Save steps; false when the user stopped the save.
    bool saveDeduplication();
    void saveProtection();
    void runNextNicknameUpdate();
    void finishNicknameUpdate(bool fromSave, const QString &name, const QString &output, const QString &error);
    QDateTime now() const;

    std::unique_ptr<QWidget> mControlsHost;
    SettingsControls mControls;
    QPointer<AdvanceViewController> mAdvanceView;
    QPointer<NetworkViewController> mNetworkView;
    std::function<QDateTime()> mClock;
    bool mIsLoginSuccessForVerifySucess = false;
    bool mShouldReloadSettingsUI = false;
    bool mShouldStopBackupForCPUOptimize = false;
    bool mIsDefaultBatterySettingLoaded = false;
    bool mIsMPCNameUpdateInProgress = false;
    // Waiting nickname runs, by their fromSave; one runs at a time.
    QList<bool> mWaitingNicknameUpdates;
    qint64 mVerfiSelectionIntValue = 1;
    qint64 mNumberOfNotifyFailureValue = 5;
    qint64 mNumberOfNotifySpecialFailureValue = 5;
    qint64 mBatteryStatusCount = -1;
    qint64 mNumberOfDaysValue = 30;
    qint64 mPercentageOfFilesValue = 5;
    qint64 mTotalPercentageOfFilesValue = 100;
    QString mOldMPCName;
    QString mPreferenceLanguage;
    // Files found unreadable by the save under way; each is reported once.
    QStringList mReported;
};
