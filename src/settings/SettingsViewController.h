#pragma once

#include "ui/OVViewController.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "settings/AdvanceViewController.h"
#include "settings/NetworkViewController.h"
#include "settings/SettingsControls.h"
#include "ui/OVMPCNameTextField.h"


class APopoverViewController;
class QAbstractButton;
class QProgressBar;
class QScrollArea;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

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
    // Every lockable control enabled and every lock icon hidden, before the
    // locks are applied again after the sign-in.
    virtual void resetUI();
    // The sections in their default state; cleared at sign-out so that
    // updateExpandedHeaders restores them.
    virtual void setShouldExpandTab(bool expand) { mShouldExpandTab = expand; }
    bool shouldExpandTab() const { return mShouldExpandTab; }
    virtual void updateExpandedHeaders();
    virtual void mpcNamefromFile();
    // The main controller's save: no saved-changes box, no nickname push.
    virtual void saveSettings() { saveSettings(nullptr); }
    // The Save button's action (tag 10001 shows the saved-changes box).
    void saveSettings(QAbstractButton *sender);
    virtual void resetSettingsTabZarnUser();
    virtual void resetSettingsTabRsyncUser();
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
    // The administrator locks of the general section (a missing file
    // leaves the controls as they are), then the bandwidth pane's.
    virtual void lockDetails();
    virtual void setIsDirtyWindow(bool dirty) { mIsDirtyWindow = dirty; }
    // The General sub-tab.
    virtual void showGeneralView();
    virtual void updatePeriodicCleanupLock();
    // Unsaved settings.
    virtual bool isDirtyWindow() const { return mIsDirtyWindow; }
    // Writes the pane's values and tells the daemon; whether the settings
    // file was written (a failure is told to the user).
    virtual bool savePreferences();
    // False while a changed archive-cleanup setting waits to be applied.
    virtual bool isArchiveCleanupNowDone() const { return mIsArchiveCleanupNowDone; }
    // Stops the spinner of Cleanup Now; from any thread.
    virtual void stopCleanupProgressInd();
    virtual void setIsArchiveCleanupNowDone(bool done) { mIsArchiveCleanupNowDone = done; }

    // Asked by the tab list when the Settings row is left or picked.
    virtual void dismissSaveChanges();
    virtual bool isCdpPanelVisible() const;
    virtual void removeCdpHelpPanel();
    virtual void loadPrefrences(bool) { loadPrefrences(); }
    // The help page of the pane; the main window's help button while it is in front.
    virtual void onlineHelp();

    // --- Sub-tabs and sections ---
    void generalSetting();
    void exclusionsSetting();
    void archiveCleanupSetting();
    void bandwidthThrottleSetting();
    void updateTabButtons();
    void windowDidResize();
    int tabbedButton() const { return mTabbedButton; }
    QStackedWidget *settingContainerBox() { view(); return mSettingContainerBox; }
    // The exclusion view to show in its sub-tab, and whether the backup
    // tab's exclusion window holds it now (then it stays there).
    void setExcludeViewSource(std::function<QWidget *()> source) { mExcludeViewSource = std::move(source); }
    void setExclusionWindowVisibleQuery(std::function<bool()> query) { mExclusionWindowVisible = std::move(query); }
    // The tab buttons' x and width for the main background's width, in
    // the order General, Exclusions, Archive Cleanup, Bandwidth.
    static QList<std::pair<double, double>> tabButtonFrames(double mainWidth);
    // Sections: 0 general, 1 exclusions, 2 bandwidth, 3 archive cleanup.
    bool isSectionExpanded(int index);
    void toggleSection(int index);
    QWidget *mpcContainerBox() { view(); return mMpcContainerBox; }

    // --- Controls ---
    QLabel *lockIcon(const QString &name) const;
    bool hideBatteryText() const { return mHideBatteryText; }
    QPushButton *mCleanupNowButtonControl() const { return mCleanupNowButton; }
    bool isCleanupProgressShown() const;
    QLabel *periodicCleanupOnOffLabel() const { return mPeriodicCleanupOnOffLabel; }
    QWidget *cdpPanel() const { return mCdpPanel.get(); }
    void notifyFailureStepper(int value);
    void notifySpecialFailureStepper(int value);
    void verificationDaysTextChanged();
    void automaticSync();
    void cdpCheckboxSelected();
    void enableNotification();
    void cleanupNowAction();
    // The cleanup help bubble beside its button; one at a time in the
    // process, closed when the pane scrolls.
    void cleanupTooltipBtnAction();
    void closePopoverMessage();
    static bool isCleanupPopoverShown();
    QPushButton *cleanupToolTipButton() const { return mCleanupToolTipButton; }
    // The warning under the cleanup controls: a click opens the FAQ page only
    // on the words "Know More".
    QLabel *cleanupWarningTextLabel() const { return mCleanupWarningTextLabel; }
    void handleKnowMoreAction(const QPoint &position);
    // Where the characters [from, from + length) of the label's text lie in
    // the label, laid out at its size without padding.
    static QRectF boundingRectForCharacterRange(int from, int length, const QLabel *label);
    void knowMoreButtonAction();
    void setupArchiveCleaupWarningText();
    // The scroll area of the General sections.
    QScrollArea *scrollView() { view(); return mScrollView; }
    // Every lock icon of the pane, the bandwidth pane's and the exclusion
    // view's: white on dark backgrounds. The pane itself always asks for the
    // light look.
    void setLockButtonsImageForDarkMode(bool dark);
    void viewWillAppear();
    void themeChanged() override;
    // Verify Now: the backup set is scanned again by the backup tab.
    void nowAction();
    void setCDPUI(bool enabled);
    void setVetifyNowUI(bool enabled);
    void refreshView();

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
    // The backup tab runs the archive cleanup now.
    void cleanupCalledRequested();
    // The tab list's box that confirms saved changes.
    void saveChangesBoxHiddenRequested(bool hidden);
    // The plan-upgrade page.
    void upgradeRequested();
    // The exclusion view drops its unsaved changes and reloads its set.
    void reloadExcludeSetRequested();
    // The backup tab scans the backup set now, as asked from this pane.
    void verifyNowRequested();
    // The exclusion view's lock icons take the look.
    void setLockButtonsImageForDarkModeRequested(bool dark);

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;

private:
    void markDirty();
    void nameControls();
    void connectControls();
    // The pane's own change of a field's text: no edit of the user's.
    void showQuietly(QLineEdit *field, const QString &value);
    // The start-backup-timer field with its words.
    void setStartBackupTimerShown(bool shown);
    void setUpView();
    void selectTab(int index);
    QToolButton *sectionHeader(int index);
    void setSectionExpanded(int index, bool expanded);
    void applyDefaultSections();
    QString userName() const;
    void traceApp(const QString &text) const;
    // A failure with the file it is about is told once a run for that file,
    // whoever told it first, and at each save the user asks for; traced
    // each time.
    void reportUnreadable(const QString &error, const QString &file = QString());
    // While one lives, what the save cannot read or write (and the saves and
    // loads it runs) is gathered, and told in one alert when the outermost ends.
    class GatheredFailures {
    public:
        explicit GatheredFailures(SettingsViewController *pane);
        ~GatheredFailures();
        GatheredFailures(const GatheredFailures &) = delete;
        GatheredFailures &operator=(const GatheredFailures &) = delete;

    private:
        SettingsViewController *mPane;
    };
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
    // How many saves run, one inside another: what they could not read or
    // write is told in one alert when the outermost ends.
    int mSaving = 0;
    // While a save the user asked for runs: its failures are told whatever
    // was told before.
    bool mUserSaving = false;

    bool mIsDirtyWindow = false;
    // A load runs: the controls it sets mark nothing.
    bool mLoading = false;
    bool mIsArchiveCleanupNowDone = true;
    bool mShouldExpandTab = true;
    bool mShouldUpdateACValue = true;
    bool mHideBatteryText = false;
    int mTabbedButton = 0;
    std::function<QWidget *()> mExcludeViewSource;
    std::function<bool()> mExclusionWindowVisible;
    QMap<QString, QLabel *> mLockIcons;
    // Made with the controls, laid out by the view.
    QPushButton *mHelpBtn = nullptr;
    QLabel *mVerifyLabel = nullptr;
    // The start-backup-timer field's words before and after it.
    QLabel *mStartBackupLabel = nullptr;
    QLabel *mMinutesLabel = nullptr;
    // The unit after the alert's days.
    QLabel *mAlertDaysLabel = nullptr;
    QLabel *mFrequencyLabel = nullptr;
    QLabel *mVerifyUnitLabel = nullptr;
    QLabel *mAtLabel = nullptr;
    QLabel *mOrLabel = nullptr;
    QPushButton *mNowButton = nullptr;
    QLabel *mFailureLabel = nullptr;
    QLabel *mPeriodicCleanupOnOffLabel = nullptr;
    QPushButton *mCleanupNowButton = nullptr;
    QPushButton *mCleanupToolTipButton = nullptr;
    QProgressBar *mPreparingFileListIndicator = nullptr;
    QLabel *mPrepareSyncListLabel = nullptr;
    QLabel *mCleanupWarningTextLabel = nullptr;
    QPushButton *mKnowMoreButton = nullptr;
    // The warning's text as the user reads it; the label shows it styled.
    QString mCleanupWarningText;
    // The protection help, a panel of its own.
    std::unique_ptr<QLabel> mCdpPanel;
    // The view's parts.
    QWidget *mMpcContainerBox = nullptr;
    QTabBar *mTabBar = nullptr;
    QStackedWidget *mSettingContainerBox = nullptr;
    QWidget *mExclusionPage = nullptr;
    QWidget *mBandwidthPage = nullptr;
    QScrollArea *mScrollView = nullptr;
    QScrollArea *mCleanupScrollView = nullptr;
    QPointer<QToolButton> mSectionHeaders[4];
    QPointer<QWidget> mSectionBoxes[4];
};
