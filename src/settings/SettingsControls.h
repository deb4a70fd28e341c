#pragma once

#include <QString>

class OVMPCNameTextField;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QWidget;

// The controls of the settings pane that the store loads and saves, by the
// names the pane's behaviour uses. They are made together, children of one
// host widget, so that the pane's layout can take each one into its
// sections; until then the host keeps them.
struct SettingsControls {
    explicit SettingsControls(QWidget *host);

    // Continuous data protection.
    QWidget *cdpContainerBox;
    QCheckBox *cdpCheckboxBtn;
    QComboBox *cdpFrequencyPopUp;
    QLineEdit *mStartBackupTimerTextField;
    // Verification of the backup set.
    QWidget *verifyBackupSetContinerBox;
    QComboBox *verifySelectionPopup;
    QLineEdit *verifySelectionTextField;
    QSpinBox *verifySelectionStepper;
    QTimeEdit *verifySelectionDatePicker;
    // General options.
    QCheckBox *wakeupFromSleepCheckboxBtn;
    QCheckBox *powerOffAfterScheduledJobPrefBtn;
    QCheckBox *mScheduleBackupFailAlert;
    QLineEdit *mBackupFailTextField;
    QSpinBox *mBackupStepperForZarn;
    QSpinBox *mNotifyFailureStepper;
    QLabel *mNotifyFailureTextField;
    QLabel *toolTipForFailure;
    QCheckBox *mNotifySpecialFailure;
    QSpinBox *mNotifySpecialFailureStepper;
    QLabel *mNotifySpecialFailureTextField;
    QLabel *toolTipForSpecialFailure;
    QCheckBox *mEnableSoftwareUpdateCheckBox;
    QCheckBox *showHiddenFilesButtonForZarn;
    QCheckBox *uploadMultipleFileChunksBtn;
    QCheckBox *monochromeMenuIconButton;
    QCheckBox *launchMonitorOnStartup;
    QCheckBox *batteryStatus;
    QSpinBox *batteryPercentageStepper;
    QLabel *batteryPercentage;
    QLabel *batteryToolTip;
    QCheckBox *enableDeduplication;
    QCheckBox *optimizeCPU;
    // Archive cleanup.
    QCheckBox *automaticSyncButtonForZarn;
    QSpinBox *numberOfDayStepper;
    QSpinBox *percentageOfFilesStepper;
    QLabel *mPercentageOfFilesTextfield;
    QLabel *totalPercentageTextField;
    // Nickname and language.
    QLabel *mpcNameLabelTextField;
    OVMPCNameTextField *mpcNameText;
    QComboBox *languageButton;
    QLabel *chooseLanuageLabel;
    // Lock icons the store's steps show.
    QLabel *excludeLockIcon;
    QLabel *bandwidthLockIcon;
    QPushButton *SaveSettingsButton;
};
