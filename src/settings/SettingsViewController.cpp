#include "settings/SettingsViewController.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "platform/DistributedNotificationCenter.h"
#include "session/DaemonClient.h"
#include "session/Session.h"
#include "session/SessionValues.h"
#include "settings/NetworkViewController.h"
#include "ui/OVMPCNameTextField.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QSettings>
#include <QSpinBox>

namespace {

// Armed by a load: the verification menu's first change after it is the
// load's own, not the user's.
bool gVerifySelectionDirtyArmed = false;

// Watches the nickname field for the start of an edit.
class EditingStart : public QObject {
public:
    EditingStart(SettingsViewController *pane, QObject *field)
        : QObject(field)
        , mPane(pane)
    {
        field->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            mPane->controlTextDidBeginEditing(watched);
        return false;
    }

private:
    SettingsViewController *mPane;
};

const QStringList kLanguageCodes{QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("de"),
                                 QStringLiteral("es")};

} // namespace

SettingsViewController::SettingsViewController(QObject *parent)
    : OVViewController(QStringLiteral("SettingsView"), parent)
    , mControlsHost(new QWidget)
    , mControls(mControlsHost.get())
{
    new EditingStart(this, mControls.mpcNameText);
    // The language the application runs in, as the menu shows it.
    const QString first = QSettings().value(QStringLiteral("AppleLanguages")).toStringList().value(0);
    const qsizetype index = kLanguageCodes.indexOf(first);
    mControls.languageButton->setCurrentIndex(index < 0 ? 0 : int(index));
    mPreferenceLanguage = index < 0 ? QStringLiteral("en") : mControls.languageButton->itemText(int(index));
    mControls.languageButton->hide();
    // The daemon and the monitor ask for a reload by name.
    connect(platform::DistributedNotificationCenter::defaultCenter(),
            &platform::DistributedNotificationCenter::notificationPosted, this,
            [this](const QString &name, const QVariantMap &) {
                if (name == HCLocalizedString(QStringLiteral("LoadPreferences")))
                    loadPrefrences();
            });
}

SettingsViewController::~SettingsViewController() = default;

void SettingsViewController::setNetworkViewController(NetworkViewController *controller)
{
    mNetworkView = controller;
    if (!controller)
        return;
    controller->setSettingsLockIcon(mControls.bandwidthLockIcon);
    connect(controller, &NetworkViewController::dirtied, this, [this] { setIsDirtyWindow(true); });
}

void SettingsViewController::setAdvanceView(AdvanceViewController *controller)
{
    mAdvanceView = controller;
    if (controller)
        connect(controller, &AdvanceViewController::dirtied, this, [this] { setIsDirtyWindow(true); });
}

QString SettingsViewController::userName() const
{
    return User::sharedUser()->UserName();
}

QDateTime SettingsViewController::now() const
{
    return mClock ? mClock() : QDateTime::currentDateTime();
}

void SettingsViewController::traceApp(const QString &text) const
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

void SettingsViewController::reportUnreadable(const QString &error)
{
    // One line and one alert per file and save; the alert waits until the
    // sequence that asked for the save has finished.
    if (error.isEmpty() || mReported.contains(error))
        return;
    mReported.append(error);
    traceApp(error);
    if (session())
        session()->showAlertAfterDaemonMessage(error, {QStringLiteral("OK")});
}

void SettingsViewController::sendToDaemon(const QVariantMap &message)
{
    if (!session()) {
        traceApp(QStringLiteral("No daemon link: %1 not sent").arg(message.value(QStringLiteral("type")).toString()));
        return;
    }
    session()->daemon().sendDataTag(message, 0);
}

bool SettingsViewController::verifySelectionDirtyArmed()
{
    return gVerifySelectionDirtyArmed;
}

void SettingsViewController::setVerifySelectionDirtyArmed(bool armed)
{
    gVerifySelectionDirtyArmed = armed;
}

// --- The numbers bound to steppers, set through their accessors so that
// the stepper and its text follow.

namespace {

QString percentText(qint64 value)
{
    return QStringLiteral("%1%").arg(value);
}

} // namespace

void SettingsViewController::setMNumberOfDays(qint64 value)
{
    mNumberOfDaysValue = value;
    mControls.numberOfDayStepper->setValue(int(value));
}

void SettingsViewController::setMPercentageOfFiles(qint64 value)
{
    mPercentageOfFilesValue = value;
    mControls.percentageOfFilesStepper->setValue(int(value));
    mControls.mPercentageOfFilesTextfield->setText(percentText(value));
}

void SettingsViewController::setMTotalPercentageOfFiles(qint64 value)
{
    mTotalPercentageOfFilesValue = value;
    mControls.totalPercentageTextField->setText(percentText(value));
}

void SettingsViewController::setMNumberOfNotifyFailure(qint64 value)
{
    mNumberOfNotifyFailureValue = value;
    mControls.mNotifyFailureStepper->setValue(int(value));
    mControls.mNotifyFailureTextField->setText(percentText(value));
}

void SettingsViewController::setMNumberOfNotifySpecialFailure(qint64 value)
{
    mNumberOfNotifySpecialFailureValue = value;
    mControls.mNotifySpecialFailureStepper->setValue(int(value));
    mControls.mNotifySpecialFailureTextField->setText(percentText(value));
}

void SettingsViewController::setBatteryStatusCount(qint64 value)
{
    mBatteryStatusCount = value;
    mControls.batteryPercentageStepper->setValue(int(value));
    mControls.batteryPercentage->setText(percentText(value));
}

// --- Steps of the pane's sections; its layout gives them their looks.

void SettingsViewController::setSwitchButtonState(bool on, QAbstractButton *button)
{
    if (button)
        button->setChecked(on);
}

void SettingsViewController::verifySelectionChanged()
{
    emit formOperation(QStringLiteral("verifySelectionChanged"));
}

void SettingsViewController::resetAllSettingViewContainerDuringExpendCollapse()
{
    emit formOperation(QStringLiteral("resetAllSettingViewContainerDuringExpendCollapse"));
}
