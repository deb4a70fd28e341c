/*
 * Builds the controls of the settings pane in one go and gives them their fixed limits and
 * formats. The constructor makes each widget as a child of the host passed in, and the pointers
 * are then open to the pane, which fills in words, layouts and signal connections. The struct has
 * no destructor: Qt's parent chain deletes the widgets, first through the host and later through
 * whichever widget a layout moves them to.
 */
#include "settings/SettingsControls.h"

#include "ui/OVMPCNameTextField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>

namespace {

// A new spin box holds 0, and setRange pulls the value into the range, so a box for 1 to 30 starts
// at 1 and one for 0 to 100 stays at 0.
QSpinBox *stepper(QWidget *host, int minimum, int maximum)
{
    auto *box = new QSpinBox(host);
    box->setRange(minimum, maximum);
    return box;
}

} // namespace

// Members are initialised in the order the header declares them, so a new control goes in the same
// place in both lists. A null host would leave the widgets without an owner.
SettingsControls::SettingsControls(QWidget *host)
    : cdpContainerBox(new QWidget(host))
    , cdpCheckboxBtn(new QCheckBox(host))
    , cdpFrequencyPopUp(new QComboBox(host))
    , mStartBackupTimerTextField(new QLineEdit(host))
    , verifyBackupSetContinerBox(new QWidget(host))
    , verifySelectionPopup(new QComboBox(host))
    , verifySelectionTextField(new QLineEdit(host))
    , verifySelectionStepper(stepper(host, 1, 30))
    , verifySelectionDatePicker(new QTimeEdit(host))
    , wakeupFromSleepCheckboxBtn(new QCheckBox(host))
    , powerOffAfterScheduledJobPrefBtn(new QCheckBox(host))
    , mScheduleBackupFailAlert(new QCheckBox(host))
    , mBackupFailTextField(new QLineEdit(host))
    , mBackupStepperForZarn(stepper(host, 1, 365))
    , mNotifyFailureStepper(stepper(host, 0, 100))
    , mNotifyFailureTextField(new QLabel(host))
    , toolTipForFailure(new QLabel(host))
    , mNotifySpecialFailure(new QCheckBox(host))
    , mNotifySpecialFailureStepper(stepper(host, 0, 100))
    , mNotifySpecialFailureTextField(new QLabel(host))
    , toolTipForSpecialFailure(new QLabel(host))
    , mEnableSoftwareUpdateCheckBox(new QCheckBox(host))
    , showHiddenFilesButtonForZarn(new QCheckBox(host))
    , uploadMultipleFileChunksBtn(new QCheckBox(host))
    , monochromeMenuIconButton(new QCheckBox(host))
    , launchMonitorOnStartup(new QCheckBox(host))
    , batteryStatus(new QCheckBox(host))
    , batteryPercentageStepper(stepper(host, 0, 100))
    , batteryPercentage(new QLabel(host))
    , batteryToolTip(new QLabel(host))
    , enableDeduplication(new QCheckBox(host))
    , optimizeCPU(new QCheckBox(host))
    , automaticSyncButtonForZarn(new QCheckBox(host))
    , numberOfDayStepper(stepper(host, 1, 365))
    , percentageOfFilesStepper(stepper(host, 1, 100))
    , mPercentageOfFilesTextfield(new QLabel(host))
    , totalPercentageTextField(new QLabel(host))
    , mpcNameLabelTextField(new QLabel(host))
    , mpcNameText(new OVMPCNameTextField(host))
    , languageButton(new QComboBox(host))
    , chooseLanuageLabel(new QLabel(host))
    , excludeLockIcon(new QLabel(host))
    , bandwidthLockIcon(new QLabel(host))
    , SaveSettingsButton(new QPushButton(host))
{
    // These names are not put through translation, and their order fixes the index of each
    // language.
    languageButton->addItems({QStringLiteral("English"), QStringLiteral("French"), QStringLiteral("German"),
                              QStringLiteral("Spanish")});
    verifySelectionDatePicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // A percentage shows in its own box, not again in a text beside it.
    for (QSpinBox *percentage : {mNotifyFailureStepper, mNotifySpecialFailureStepper, batteryPercentageStepper,
                                 percentageOfFilesStepper})
        percentage->setSuffix(QStringLiteral("%"));
}
