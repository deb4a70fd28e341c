/*
 * Runs the application's settings pane. The constructor builds lock icons, labels and buttons on
 * one host widget, then names and connects the controls and listens for reload requests; the
 * network and advance panes are attached later through setters, and their changes mark this window
 * dirty too. Numbers set by code go through setters that keep member and display in step while the
 * steppers' signals are blocked. Errors pass through reportUnreadable, which shows them singly or,
 * while a GatheredFailures object lives, collects them for one alert. A process-wide flag keeps
 * the verification menu's first run after a load from counting as an edit.
 */
#include "settings/SettingsViewController.h"

#include "foundation/config/AdminLocks.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/log/SharedFileRefusals.h"
#include "platform/DistributedNotificationCenter.h"
#include "session/DaemonClient.h"
#include "session/Session.h"
#include "session/SessionValues.h"
#include "settings/NetworkViewController.h"
#include "ui/LockImage.h"
#include "ui/OVMPCNameTextField.h"
#include "ui/QuietChange.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QToolButton>
#include <QEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QSpinBox>

namespace {

// Armed by a load: the verification menu's first change after it is the
// load's own, not the user's.
bool gVerifySelectionDirtyArmed = false;

// Watches the nickname field for the start of an edit.
class EditingStart : public QObject {
public:
    // The field is the QObject parent, so it deletes the filter with itself; that is why the
    // constructor of the pane can create one with new and keep no pointer.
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
        // False lets the event travel on, so the field still takes the focus as usual.
        return false;
    }

private:
    SettingsViewController *mPane;
};

// Hands the place of each left click on the widget to the action.
class ClickOn : public QObject {
public:
    // The filter belongs to the widget it watches, and so does the stored action. Whatever the
    // action captures must therefore outlive the widget or at least its last click.
    ClickOn(QWidget *widget, std::function<void(const QPoint &)> action)
        : QObject(widget)
        , mAction(std::move(action))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            // The cast relies on the type test just above: a MouseButtonRelease event is a
            // QMouseEvent. Its position is relative to the watched widget.
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton)
                mAction(mouse->position().toPoint());
        }
        return false;
    }

private:
    std::function<void(const QPoint &)> mAction;
};

// The order must match the entries of the language menu, because the constructor uses an index
// found here as the menu's index.
const QStringList kLanguageCodes{QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("de"),
                                 QStringLiteral("es")};

} // namespace

// The controls are built on the host widget, so mControlsHost has to be declared before mControls
// in the class: members are initialised in declaration order, whatever order is written here.
SettingsViewController::SettingsViewController(QObject *parent)
    : OVViewController(QStringLiteral("SettingsView"), parent)
    , mControlsHost(new QWidget)
    , mControls(mControlsHost.get())
{
    new EditingStart(this, mControls.mpcNameText);
    // Widgets created on the host belong to it. The raw pointers kept in members are borrowed and
    // stay valid only while mControlsHost lives.
    QWidget *host = mControlsHost.get();
    // Each name serves as the icon's object name and as its key in mLockIcons, so renaming one
    // means changing the places that ask for it by name as well. All the icons start hidden.
    for (const char *name : {"cdpLock", "cdpDedupLock", "daysAlertSchLock", "wakeUpLock", "pwrOffLock",
                             "notifyUpdateLock", "notifyFailureLock", "notifySpecialFailureLock",
                             "notifyDeduplicationLock", "verifyNowLock", "multiChunkUploadLock",
                             "monitorSystemStartLock", "blackAndWhiteIconLock", "showHiddenLock", "batteryLowLock",
                             "periodicCleanupLock"}) {
        auto *icon = new QLabel(host);
        icon->setObjectName(QString::fromLatin1(name));
        LockImage::set(icon, false);
        icon->setToolTip(QString::fromLatin1(AdminLocks::kLockedToolTip));
        icon->hide();
        mLockIcons.insert(QString::fromLatin1(name), icon);
    }
    mHelpBtn = new QPushButton(QStringLiteral("?"), host);
    mHelpBtn->setToolTip(HCLocalizedString(QStringLiteral(
        "\nThe Continuous Data Protection feature backs up files and folders in frequent intervals, on detecting "
        "changes in the files. It is not a replacement for the schedule backup operation - which backs up all the "
        "files in your Backup set and takes place even if you have enabled Continuous Data Protection.\n\n"
        "Continuous Data Protection will be skipped if immediate or scheduled backup is running and resume once the "
        "ongoing backup job is complete.")));
    mVerifyLabel = new QLabel(HCLocalizedString(QStringLiteral("Verify backup set every")), host);
    mStartBackupLabel = new QLabel(HCLocalizedString(QStringLiteral("Start the backup after")), host);
    mMinutesLabel = new QLabel(HCLocalizedString(QStringLiteral("minutes")), host);
    mAlertDaysLabel = new QLabel(HCLocalizedString(QStringLiteral("days")), host);
    mFrequencyLabel = new QLabel(HCLocalizedString(QStringLiteral("Frequency")), host);
    // Names the unit's pop-up for a screen reader; the days before it say enough on screen.
    mVerifyUnitLabel = new QLabel(HCLocalizedString(QStringLiteral("Verification interval")), host);
    mVerifyUnitLabel->setVisible(false);
    mAtLabel = new QLabel(HCLocalizedString(QStringLiteral("at")), host);
    mOrLabel = new QLabel(HCLocalizedString(QStringLiteral("or")), host);
    mNowButton = new QPushButton(HCLocalizedString(QStringLiteral("Verify Now")), host);
    mFailureLabel = new QLabel(HCLocalizedString(QStringLiteral("Notify as failure when failed files exceed")), host);
    mPeriodicCleanupOnOffLabel = new QLabel(QStringLiteral("OFF"), host);
    mCleanupNowButton = new QPushButton(HCLocalizedString(QStringLiteral("Cleanup Now")), host);
    mCleanupNowButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgb(243, 95, 92); color: white; font-weight: bold; padding: 6px 14px;"
        " border-radius: 4px; } QPushButton:pressed { background: rgb(191, 58, 55); }"));
    mCleanupToolTipButton = new QPushButton(QStringLiteral("i"), host);
    mPreparingFileListIndicator = new QProgressBar(host);
    mPreparingFileListIndicator->hide();
    mPrepareSyncListLabel = new QLabel(HCLocalizedString(QStringLiteral("Preparing file list...")), host);
    mPrepareSyncListLabel->hide();
    mCleanupWarningText = HCLocalizedString(QStringLiteral(
        "WARNING: The Archive Cleanup feature permanently deletes data from your account, by matching them one to "
        "one to the data in your current backup set. It is useful to free up space in your account as it deletes "
        "data from your account that no longer exists on your computer. Know More"));
    mCleanupWarningTextLabel = new QLabel(host);
    mCleanupWarningTextLabel->setObjectName(QStringLiteral("cleanupWarningTextLabel"));
    mCleanupWarningTextLabel->setWordWrap(true);
    mCleanupWarningTextLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mCleanupWarningTextLabel->setTextFormat(Qt::RichText);
    // With text interaction off the label handles no links itself, so the click filter installed
    // below passes on the position of each click instead.
    mCleanupWarningTextLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    setupArchiveCleaupWarningText();
    new ClickOn(mCleanupWarningTextLabel, [this](const QPoint &position) { handleKnowMoreAction(position); });
    mKnowMoreButton = new QPushButton(HCLocalizedString(QStringLiteral("Know more")), host);
    mKnowMoreButton->setFlat(true);
    mKnowMoreButton->setStyleSheet(QStringLiteral("QPushButton { color: rgb(0, 113, 188); border: none; padding: 0 4px; }"));
    // The panel reuses the help button's tooltip, so that must be set first; trimming drops the
    // line break it starts with. The panel has no parent and is owned by the smart pointer, unlike
    // the widgets on the host.
    mCdpPanel = std::make_unique<QLabel>(mHelpBtn->toolTip().trimmed());
    mCdpPanel->setObjectName(QStringLiteral("cdpPanel"));
    mCdpPanel->setWindowFlags(Qt::Tool);
    mCdpPanel->setWordWrap(true);
    mCdpPanel->setMaximumWidth(420);
    // setSwitchButtonState looks for this tag to decide whether the ON/OFF label follows the
    // button; the two numbers must stay equal.
    mControls.automaticSyncButtonForZarn->setProperty("tag", 1010);
    mControls.cdpFrequencyPopUp->setEnabled(false);
    nameControls();
    connectControls();
    // The language the application runs in, as the menu shows it.
    const QString first = QSettings().value(QStringLiteral("AppleLanguages")).toStringList().value(0);
    // Only an exact match counts: "de" gives index 2, while "de-AT" or a missing setting gives -1,
    // which falls back to the first entry and "en".
    const qsizetype index = kLanguageCodes.indexOf(first);
    mControls.languageButton->setCurrentIndex(index < 0 ? 0 : int(index));
    mPreferenceLanguage = index < 0 ? QStringLiteral("en") : mControls.languageButton->itemText(int(index));
    // The menu is hidden from the start, and its label with it: a label
    // over nothing names no choice.
    mControls.languageButton->hide();
    mControls.chooseLanuageLabel->hide();
    // The daemon and the monitor ask for a reload by name.
    connect(platform::DistributedNotificationCenter::defaultCenter(),
            &platform::DistributedNotificationCenter::notificationPosted, this,
            [this](const QString &name, const QVariantMap &) {
                // Every posting on the default centre arrives here, so the name alone selects the
                // reload; the map sent with it is not read.
                if (name == HCLocalizedString(QStringLiteral("LoadPreferences")))
                    loadPrefrences();
            });
}

SettingsViewController::~SettingsViewController() = default;

// Null is accepted and simply detaches the pointer. A real controller also receives the bandwidth
// lock icon, which lives among this pane's controls, and its changes mark this window dirty.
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

// A clock set in mClock replaces the system time, so code that depends on the time should ask here
// instead of calling currentDateTime directly.
QDateTime SettingsViewController::now() const
{
    return mClock ? mClock() : QDateTime::currentDateTime();
}

void SettingsViewController::traceApp(const QString &text) const
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

void SettingsViewController::reportUnreadable(const QString &error, const QString &file)
{
    // One line per file and save; one alert each outside a save, and during
    // a save one alert at its end for all of them. The alert waits until the
    // sequence that asked for the save has finished.
    if (error.isEmpty() || mReported.contains(error))
        return;
    // An empty file name counts as a first telling and skips the shared record, since there is no
    // file to look up.
    const bool firstTelling = file.isEmpty() || SharedFileRefusals::firstTelling(file);
    // A file already told of gets only a trace line, unless the user asked for the save; then the
    // error goes on to the alert so that the user learns why it failed.
    if (!firstTelling && !mUserSaving) {
        traceApp(error);
        return;
    }
    mReported.append(error);
    traceApp(error);
    // The error is already in mReported, and the outermost GatheredFailures shows the list when it
    // ends.
    if (mSaving > 0)
        return;
    if (session())
        session()->showAlertAfterDaemonMessage(error, {QStringLiteral("OK")});
}

// Saves may nest, and only the outermost starts a new list. With two levels the count goes 0, 1,
// 2, 1, 0: the list is cleared on the first step and the alert comes on the last.
SettingsViewController::GatheredFailures::GatheredFailures(SettingsViewController *pane)
    : mPane(pane)
{
    if (mPane->mSaving++ == 0)
        mPane->mReported.clear();
}

SettingsViewController::GatheredFailures::~GatheredFailures()
{
    // The decrement must stay first in the condition so that it happens on every path, including
    // those with nothing to show. The list is not emptied here, so the same error is not reported
    // again while it remains there.
    if (--mPane->mSaving > 0 || mPane->mReported.isEmpty() || !mPane->session())
        return;
    mPane->session()->showAlertAfterDaemonMessage(
        HCLocalizedString(QStringLiteral("Your settings could not be saved.")) + QStringLiteral("\n\n")
            + mPane->mReported.join(QLatin1Char('\n')),
        {QStringLiteral("OK")});
}

// Without a session the message is dropped, not queued, and only its type is traced. Nothing is
// returned, so callers cannot tell that it was not sent.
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

// Passing false makes the next verifySelectionChanged just set the flag again; the run after that
// marks the window dirty. The flag is a file-level variable, so all instances of the pane share
// it.
void SettingsViewController::setVerifySelectionDirtyArmed(bool armed)
{
    gVerifySelectionDirtyArmed = armed;
}

// --- The numbers bound to steppers, set through their accessors so that
// the stepper and its text follow.

namespace {

QString percentText(qint64 value)
{
    // Only %1 is a placeholder; the final percent sign has no digit after it and stays, so 25
    // becomes "25%".
    return QStringLiteral("%1%").arg(value);
}

} // namespace

void SettingsViewController::setMNumberOfDays(qint64 value)
{
    mNumberOfDaysValue = value;
    // While blocked, the stepper emits nothing, so a value filled in by code does not reach its
    // connected handlers as if the user had changed it. The block ends with the method.
    const QSignalBlocker quiet(mControls.numberOfDayStepper);
    mControls.numberOfDayStepper->setValue(int(value));
}

void SettingsViewController::setMPercentageOfFiles(qint64 value)
{
    mPercentageOfFilesValue = value;
    const QSignalBlocker quiet(mControls.percentageOfFilesStepper);
    mControls.percentageOfFilesStepper->setValue(int(value));
    // With the stepper silenced, no signal can carry the value to the text, so it is written here
    // directly.
    mControls.mPercentageOfFilesTextfield->setText(percentText(value));
}

void SettingsViewController::setMTotalPercentageOfFiles(qint64 value)
{
    mTotalPercentageOfFilesValue = value;
    // This total has no stepper to update, only its text.
    mControls.totalPercentageTextField->setText(percentText(value));
}

void SettingsViewController::setMNumberOfNotifyFailure(qint64 value)
{
    mNumberOfNotifyFailureValue = value;
    const QSignalBlocker quiet(mControls.mNotifyFailureStepper);
    mControls.mNotifyFailureStepper->setValue(int(value));
    mControls.mNotifyFailureTextField->setText(percentText(value));
}

void SettingsViewController::setMNumberOfNotifySpecialFailure(qint64 value)
{
    mNumberOfNotifySpecialFailureValue = value;
    const QSignalBlocker quiet(mControls.mNotifySpecialFailureStepper);
    mControls.mNotifySpecialFailureStepper->setValue(int(value));
    mControls.mNotifySpecialFailureTextField->setText(percentText(value));
}

void SettingsViewController::setBatteryStatusCount(qint64 value)
{
    mBatteryStatusCount = value;
    const QSignalBlocker quiet(mControls.batteryPercentageStepper);
    mControls.batteryPercentageStepper->setValue(int(value));
    mControls.batteryPercentage->setText(percentText(value));
}

// --- Steps of the pane's sections; its layout gives them their looks.

void SettingsViewController::setSwitchButtonState(bool on, QAbstractButton *button)
{
    if (!button)
        return;
    QuietChange::setChecked(button, on);
    // A button without the property yields 0 and leaves the label alone.
    if (button->property("tag").toInt() == 1010 && mPeriodicCleanupOnOffLabel)
        mPeriodicCleanupOnOffLabel->setText(on ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

void SettingsViewController::verifySelectionChanged()
{
    // Emitted before anything changes, so a directly connected listener still sees the old state.
    emit formOperation(QStringLiteral("verifySelectionChanged"));
    // An index of -1, meaning no selection, is treated like the first entry: both show the time
    // and its "at" label.
    const bool first = mControls.verifySelectionPopup->currentIndex() <= 0;
    mAtLabel->setVisible(first);
    mControls.verifySelectionDatePicker->setVisible(first);
    if (mControls.verifySelectionPopup->currentText() == HCLocalizedString(QStringLiteral("Days"))) {
        // Days are capped at 30: 45 becomes 30 and 12 stays. Text that is not a number reads as 0
        // and is left as typed.
        if (mControls.verifySelectionTextField->text().toLongLong() >= 30)
            showQuietly(mControls.verifySelectionTextField, QStringLiteral("30"));
        mControls.verifySelectionStepper->setMaximum(30);
    }
    // The run inside a load only arms the marking.
    if (verifySelectionDirtyArmed())
        setIsDirtyWindow(true);
    else
        setVerifySelectionDirtyArmed(true);
}

void SettingsViewController::setStartBackupTimerShown(bool shown)
{
    // Naming QWidget pointers as the element type lets the labels and the text field share one
    // list.
    for (QWidget *part : std::initializer_list<QWidget *>{mStartBackupLabel, mControls.mStartBackupTimerTextField,
                                                         mMinutesLabel})
        part->setVisible(shown);
}

void SettingsViewController::resetAllSettingViewContainerDuringExpendCollapse()
{
    emit formOperation(QStringLiteral("resetAllSettingViewContainerDuringExpendCollapse"));
    SettingsControls &c = mControls;
    if (!User::sharedUser()->isZarnUser()) {
        // isHidden tells whether the box itself was hidden; isVisible would also be false while
        // the window is not yet shown, and the hiding would then be skipped.
        if (!c.cdpContainerBox->isHidden()) {
            c.cdpContainerBox->hide();
            setStartBackupTimerShown(false);
            c.verifyBackupSetContinerBox->hide();
        }
        return;
    }
    c.cdpContainerBox->show();
    // Both conditions are needed, and the stored status is looked up only when the server is a
    // dedup one.
    const bool verifying = HCUtility::isDedupServer() && HCUtility::checkDedupStatusFromPlist();
    setStartBackupTimerShown(verifying);
    c.verifyBackupSetContinerBox->setVisible(verifying);
    for (const char *name : {"cdpLock", "cdpDedupLock"}) {
        // The icons are only hidden here; when not verifying they keep their state. The result is
        // used without a null test, so a name added to this loop needs an icon from the
        // constructor's list.
        if (verifying)
            lockIcon(QLatin1String(name))->hide();
    }
}
