// The settings store under the pane: loading every file into the controls
// with its defaults and older layouts, and saving them back with the
// daemon's notices, in the order the daemon and the monitor rely on.

#include "settings/SettingsViewController.h"

#include "foundation/config/DeduplicationSettings.h"
#include "foundation/config/ExclusionStore.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/NicknameFile.h"
#include "foundation/config/ProtectionFile.h"
#include "foundation/config/SettingsFile.h"
#include "foundation/config/User.h"
#include "foundation/config/VerifySelectionSettings.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/PropertyList.h"
#include "platform/SharedFiles.h"
#include "session/DeduplicationState.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "session/SessionValues.h"
#include "settings/AdvanceViewController.h"
#include "settings/NetworkViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSettings>
#include <QSpinBox>
#include <QTimeEdit>

namespace {

void daemonTrace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logDaemonTraceFlush(text, true);
}

QString applicationName()
{
    return HCLocalizedString(QStringLiteral("ApplicationName"));
}

// Whether the last sign-in's details allow the optimize-CPU option.
bool deduplicationOffered()
{
    // loadDeduplication hides the optimize-CPU box by this answer, and saveDeduplication then goes
    // by whether the box is hidden.
    const QVariantMap details = platform::PropertyList::readDictionary(
        SessionValues::keyPath(QStringLiteral("LastUserLoginDetailsFilePath")));
    return SessionValues::isTrue(details.value(QStringLiteral("dedup_enabled")));
}

} // namespace

// --- Verify selection.

void SettingsViewController::chkVerifySelectionDefaultSetting()
{
    QString error;
    const VerifySelectionSettings::Check check = VerifySelectionSettings::check(userName(), now(), &error);
    switch (check) {
    // The check has put defaults in place, so the controls are set to match: the time is now, and
    // the menu is rebuilt with "Days" as its one entry.
    case VerifySelectionSettings::Check::Defaulted:
        mControls.verifySelectionDatePicker->setTime(now().time());
        mControls.verifySelectionPopup->clear();
        mControls.verifySelectionPopup->addItem(HCLocalizedString(QStringLiteral("Days")));
        break;
    // No control is touched here. loadVerifySelection reads the entry after this check, so the
    // completed values reach the controls that way.
    case VerifySelectionSettings::Check::Completed:
        traceApp(QStringLiteral("------ Corrupted enumeration settings changed to default values --------"));
        break;
    case VerifySelectionSettings::Check::Unreadable:
        reportUnreadable(error);
        break;
    case VerifySelectionSettings::Check::Unchanged:
        break;
    }
}

// Writes the default selection and shows it. The controls take the defaults even when the write
// fails; the failure is reported beside that and does not stop the method.
void SettingsViewController::verifySelectionDefaultSetting()
{
    QString error;
    // Held until the method ends, because this method reports a failed write itself.
    const platform::SharedFiles::FailureToldByWriter told;
    if (!VerifySelectionSettings::writeDefault(userName(), now(), &error))
        reportUnreadable(error);
    mControls.verifySelectionDatePicker->setTime(now().time());
    mControls.verifySelectionPopup->clear();
    mControls.verifySelectionPopup->addItem(HCLocalizedString(QStringLiteral("Days")));
}

void SettingsViewController::verifyEnumSelection()
{
    chkVerifySelectionDefaultSetting();
}

// Fills the verify controls from the user's stored entry. Without an entry the menu still gets
// "Days", while the number and the time stay as they were.
void SettingsViewController::loadVerifySelection()
{
    // The flag works once: the first load after it is set runs the check, and later loads skip it.
    // The check comes before the entry is read below, so what it repaired is what gets shown.
    if (mIsLoginSuccessForVerifySucess) {
        chkVerifySelectionDefaultSetting();
        mIsLoginSuccessForVerifySucess = false;
    }
    QComboBox *menu = mControls.verifySelectionPopup;
    menu->clear();
    menu->addItem(HCLocalizedString(QStringLiteral("Days")));
    if (const std::optional<QVariantMap> entry = VerifySelectionSettings::entry(userName())) {
        const QString days = entry->value(QStringLiteral("VerifySelection")).toString();
        showQuietly(mControls.verifySelectionTextField, days);
        // Text that is not a number, or a missing key, counts as 0. A stored "7" shows as 7 in the
        // field and gives 7 to both the member and the stepper.
        mVerfiSelectionIntValue = days.toLongLong();
        mControls.verifySelectionStepper->setValue(int(mVerfiSelectionIntValue));
        // The entry stores the key of the unit, which is translated before the search. A unit the
        // menu lacks gives -1 and leaves "Days" chosen.
        const QString unit = HCLocalizedString(entry->value(QStringLiteral("EnumerationFrequency")).toString());
        if (const int index = menu->findText(unit); index >= 0)
            menu->setCurrentIndex(index);
        // The stored moment is turned into local time before its time of day is shown. A missing
        // or unreadable one is invalid, and the picker then keeps its time.
        const QDateTime time = entry->value(QStringLiteral("EnumerationTime")).toDateTime().toLocalTime();
        if (time.isValid())
            mControls.verifySelectionDatePicker->setTime(time.time());
    }
    // Disarmed after the controls are filled, so that filling them cannot leave it armed.
    setVerifySelectionDirtyArmed(false);
    verifySelectionChanged();
    emit loadTableViewsRequested();
}

// --- Continuous protection.

void SettingsViewController::loadProtection()
{
    // The menu is built in the order of frequencyTitles, so a menu index is also an index into
    // that list. saveProtection relies on this when it turns the current index back into a title.
    QComboBox *menu = mControls.cdpFrequencyPopUp;
    menu->clear();
    for (const QString &title : ProtectionFile::frequencyTitles())
        menu->addItem(HCLocalizedString(title));
    menu->setCurrentIndex(0);
    const ProtectionFile::State state = ProtectionFile::read(userName());
    // A missing protection file counts as off. The menu is then disabled and stays on its first
    // title.
    const bool on = state.exists && state.on;
    setSwitchButtonState(on, mControls.cdpCheckboxBtn);
    menu->setEnabled(on);
    // A frequency whose title is not in the list gives -1, which leaves the menu with nothing
    // chosen.
    if (on)
        menu->setCurrentIndex(int(ProtectionFile::frequencyTitles().indexOf(ProtectionFile::titleOf(state.frequency))));
    mControls.cdpContainerBox->show();
}

// The message carries the console user and the account name, but neither the switch nor the
// frequency.
void SettingsViewController::updateZarnCDPTimerDetails()
{
    sendToDaemon({{QStringLiteral("type"), QStringLiteral("CDPTimer")},
                  {QStringLiteral("data"), QVariantMap{{QStringLiteral("profileName"), HCUtility::currentConsoleUserName()},
                                                       {QStringLiteral("userName"), userName()}}}});
}

// Saves the switch and the chosen frequency, and tells the daemon only when the save says the
// timer changed. A failed write is traced and does not stop the caller's save.
void SettingsViewController::saveProtection()
{
    const int index = mControls.cdpFrequencyPopUp->currentIndex();
    // The untranslated title is what gets saved, not the menu's text. With nothing chosen the
    // index is -1 and the title is empty.
    const QString title = ProtectionFile::frequencyTitles().value(index);
    const ProtectionFile::Saved saved = ProtectionFile::save(userName(), mControls.cdpCheckboxBtn->isChecked(), title);
    if (!saved.written)
        traceApp(QStringLiteral("The protection settings were not written: %1").arg(saved.error));
    if (saved.timerChanged)
        updateZarnCDPTimerDetails();
}

// --- Deduplication.

void SettingsViewController::sendDedupStateChnagesMessage(bool deduplication)
{
    QVariantMap extra;
    // saveDeduplication sets this flag before it calls here, when a running backup is to be
    // cancelled along with the change.
    if (mShouldStopBackupForCPUOptimize)
        extra.insert(QStringLiteral("CPUOptimizeBackupCancel"), true);
    const std::optional<QVariantMap> message = DeduplicationState::message(deduplication, extra);
    if (!message) {
        traceApp(QStringLiteral("No device record: the deduplication state is not sent"));
        return;
    }
    // Cleared only once a message has been built. If there is no device record, the method has
    // returned above, and the cancel request stays set for the next message.
    mShouldStopBackupForCPUOptimize = false;
    daemonTrace(QStringLiteral("--- Sending Deduplication message from Orvane to Daemon  Dict : %1  ----")
                    .arg(QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(*message)).toJson(QJsonDocument::Compact))));
    sendToDaemon(*message);
}

// Shows the stored state without writing anything. The box is hidden when the last sign-in does
// not offer the option, which also makes saveDeduplication leave the stored state alone.
void SettingsViewController::loadDeduplication()
{
    mControls.optimizeCPU->setHidden(!deduplicationOffered());
    const DeduplicationSettings::State state = DeduplicationSettings::read(userName());
    mControls.optimizeCPU->setChecked(state.optimizeCpu);
    mControls.enableDeduplication->setChecked(state.deduplicationEnabled);
}

// Compares the box with the stored state and, on a change, writes the file and then tells the
// daemon. The result is false only when the user declines to restart a running backup; a failed
// write is traced and still gives true.
bool SettingsViewController::saveDeduplication()
{
    const QString user = userName();
    const DeduplicationSettings::State state = DeduplicationSettings::read(user);
    // With an unreadable state there is nothing to compare against, and a hidden box is no choice
    // of the user's. Neither counts as a failure, so the rest of the save goes on.
    if (!state.readable || mControls.optimizeCPU->isHidden())
        return true;
    const bool optimize = mControls.optimizeCPU->isChecked();
    // The two settings are opposites. With the box checked, deduplication is false; if the stored
    // value is true, they differ and the change is carried out below.
    const bool deduplication = !optimize;
    QString error;
    if (deduplication != state.storedDeduplicationEnabled) {
        // Without a session there is no running backup to ask about and nobody to ask, so the
        // change is written and sent straight away.
        const SessionState *running = session() ? &session()->state() : nullptr;
        // A running backup is restarted only with the user's consent, except when it is continuous
        // protection with deduplication, which takes the other branch.
        if (running && running->isAnyBackupRinning() && !running->isCDPOfDedup()) {
            const qint64 answer = session()->askUserWithTitle(
                HCLocalizedString(QStringLiteral("Backup is in progress. Click on 'Yes' if you wish to restart the "
                                                 "ongoing backup. Click 'No' otherwise.")),
                HCLocalizedString(QStringLiteral("ApplicationFullName")), {QStringLiteral("Yes"), QStringLiteral("No")});
            // Any answer but "Yes" leaves the file and the daemon untouched. The flag asks for the
            // controls to be loaded again, since the box no longer matches the stored state.
            if (answer != AlertAnswer::kFirstButton) {
                mShouldReloadSettingsUI = true;
                return false;
            }
            if (!DeduplicationSettings::write(user, optimize, &error))
                traceApp(error);
            // Must be set before the call below, which reads it to add the cancel entry to the
            // message.
            mShouldStopBackupForCPUOptimize = true;
            sendDedupStateChnagesMessage(deduplication);
        } else {
            if (session())
                session()->askUser(HCLocalizedString(QStringLiteral("Your online backup set will be scanned and the "
                                                                    "files in the backup set will be updated for the "
                                                                    "backup.")),
                                   {QStringLiteral("OK")});
            // A continuous protection backup of either kind is cancelled without a question; the
            // notice above offers only "OK".
            if (running && (running->isCDPOfDedup() || running->isCDPOfNonDedup()))
                mShouldStopBackupForCPUOptimize = true;
            if (!DeduplicationSettings::write(user, optimize, &error))
                traceApp(error);
            sendDedupStateChnagesMessage(deduplication);
        }
    } else if (!state.hasOptimizeCpu && !DeduplicationSettings::writeOptimizeCpu(user, optimize, &error)) {
        // Reached when the deduplication choice is unchanged but the file had no optimize-CPU
        // value yet. Only that value was to be added, and the daemon is not told.
        traceApp(error);
    }
    return true;
}

// --- Settings file.

void SettingsViewController::setAlertSchUI()
{
    // Read again from the file, not taken from the caller, so loadPrefrences calls this after it
    // has written its moved values.
    const ExclusionStore::Contents contents = ExclusionStore::read();
    const SettingsFile::Values values = SettingsFile::load(ExclusionStore::entry(contents.store, userName()));
    showQuietly(mControls.mBackupFailTextField, QString::number(values.backupFailDays));
    mControls.mBackupStepperForZarn->setValue(int(values.backupFailDays));
    showQuietly(mControls.mStartBackupTimerTextField, QStringLiteral("15"));
}

// Turns off the older start-backup timer once loadPrefrences has acted on it. An entry without the
// key is left alone, so the key is never created here.
void SettingsViewController::checkforBackupTimer()
{
    QString error;
    const ExclusionStore::Contents contents = ExclusionStore::read();
    if (!ExclusionStore::entry(contents.store, userName()).contains(SettingsKeys::kStartBackupTimer))
        return;
    const platform::SharedFiles::FailureToldByWriter told;
    // The value is set to false and the key stays, so a later load does not take the timer as on.
    if (!ExclusionStore::updateEntry(
            userName(), [](QVariantMap &entry) { entry.insert(SettingsKeys::kStartBackupTimer, false); }, &error))
        reportUnreadable(error, ExclusionStore::path());
}

// Puts the stored total percentage back into the view, dropping an unsaved one. Nothing is
// written.
void SettingsViewController::revertArchiveCleanupValueToDefault()
{
    const ExclusionStore::Contents contents = ExclusionStore::read();
    setMTotalPercentageOfFiles(
        ArchiveCleanupPreferences::fromEntry(ExclusionStore::entry(contents.store, userName())).totalPercentageOfFiles);
}

void SettingsViewController::saveArchiveCleanupPreferences()
{
    emit setMTotalPercentageOfFilesRequested(mTotalPercentageOfFilesValue);
    QString error;
    const platform::SharedFiles::FailureToldByWriter told;
    if (!ExclusionStore::updateEntry(
            userName(),
            [](QVariantMap &entry) { entry.insert(QStringLiteral("mTotalPercentageOfFiles"), qlonglong(100)); },
            &error))
        reportUnreadable(error, ExclusionStore::path());
}

// The texts hold the percentages as they are at the call, so this has to run again after either
// value changes; both the load and the save do so. The "%" after "%2" is literal: a value of 5
// reads "5%".
void SettingsViewController::refreshFailureToolTips()
{
    mControls.toolTipForFailure->setToolTip(
        QStringLiteral("%1 will notify your backup as \u2018Failure\u2019 if the number of files failed for backup is "
                       "more than  %2% of the total files backed up.")
            .arg(applicationName())
            .arg(mNumberOfNotifyFailureValue));
    mControls.toolTipForSpecialFailure->setToolTip(
        QStringLiteral("On selecting this option, %1 will notify your backup as \u2018Failure\u2019 if the number of "
                       "files missing for backup is more than  %2% of the total files backed up.")
            .arg(applicationName())
            .arg(mNumberOfNotifySpecialFailureValue));
}

void SettingsViewController::refreshBatteryToolTip()
{
    mControls.batteryToolTip->setToolTip(
        QStringLiteral("The scheduled backup will automatically stop when battery is %1% percent").arg(mBatteryStatusCount));
}

void SettingsViewController::loadBattery(const QVariantMap &entry)
{
    // The flag makes one load leave the battery controls as they are and is then cleared, so the
    // next load reads the stored values again.
    if (mIsDefaultBatterySettingLoaded) {
        mIsDefaultBatterySettingLoaded = false;
        return;
    }
    const SettingsFile::Values values = SettingsFile::load(entry);
    mControls.batteryStatus->setChecked(values.batteryButtonStatus != 0);
    // A stored 0 means no threshold to show, and the current one is kept.
    if (values.batteryPercent != 0)
        setBatteryStatusCount(values.batteryPercent);
    refreshBatteryToolTip();
}

// Fills the pane from the settings store and the other files, and moves older layouts on the way.
// The store is read once into a copy that is written back only if a value moved; helpers that read
// the file themselves must come after those writes.
void SettingsViewController::loadPrefrences()
{
    // What the load sets is no change of the user's.
    const QScopedValueRollback<bool> loading(mLoading, true);
    const bool storageAccount = User::sharedUser()->isZarnUser();
    const bool deduplicated = HCUtility::isDedupServer();
    const QString user = userName();
    // A load that a save runs is part of that save's report.
    if (mSaving == 0)
        mReported.clear();
    if (storageAccount)
        mControls.chooseLanuageLabel->setVisible(!mControls.languageButton->isHidden());
    resetAllSettingViewContainerDuringExpendCollapse();
    if (deduplicated)
        loadVerifySelection();
    if (storageAccount) {
        loadProtection();
    } else {
        mControls.languageButton->hide();
        mControls.chooseLanuageLabel->hide();
        mControls.cdpContainerBox->hide();
        mControls.verifyBackupSetContinerBox->hide();
    }

    ExclusionStore::Contents contents = ExclusionStore::read();
    // The load goes on with what could be read, but the writes below are skipped, so a store that
    // was not read properly is not replaced.
    if (!contents.isWritable())
        reportUnreadable(contents.error, ExclusionStore::path());
    QVariantMap entry = ExclusionStore::entry(contents.store, user);
    SettingsFile::Values values = SettingsFile::load(entry);
    if (!storageAccount) {
        // For these accounts two settings come from the older defaults when there are any. A key
        // missing there reads as false and does not fall back to the store's value.
        const QVariantMap older = HCUtility::GetUserDefaultsForRsyncUser(user);
        if (!older.isEmpty()) {
            values.showHiddenFiles = older.value(SettingsKeys::kShowHiddenFiles).toBool();
            values.powerAfterScheduledJob = older.value(SettingsKeys::kPowerAfterScheduledJob).toBool();
        }
    }
    mControls.wakeupFromSleepCheckboxBtn->setChecked(values.sleepWakeupMode);
    mControls.mNotifySpecialFailure->setChecked(values.notifySpecialFailureState);
    mControls.mEnableSoftwareUpdateCheckBox->setChecked(values.autoUpdate);
    setSwitchButtonState(values.cleanup.automaticSync, mControls.automaticSyncButtonForZarn);
    mControls.percentageOfFilesStepper->setEnabled(values.cleanup.automaticSync);
    mControls.numberOfDayStepper->setEnabled(values.cleanup.automaticSync);
    setMNumberOfDays(values.cleanup.numberOfDays);
    setMPercentageOfFiles(values.cleanup.percentageOfFiles);
    setMTotalPercentageOfFiles(values.cleanup.totalPercentageOfFiles);
    updatePeriodicCleanupLock();
    mControls.showHiddenFilesButtonForZarn->setChecked(values.showHiddenFiles);
    mControls.uploadMultipleFileChunksBtn->setChecked(values.uploadMultipleFileChunks);
    mControls.monochromeMenuIconButton->setChecked(values.monochromeMenuIcon);
    mControls.powerOffAfterScheduledJobPrefBtn->setChecked(values.powerAfterScheduledJob);
    mControls.mScheduleBackupFailAlert->setChecked(values.scheduleBackupFailAlert);
    mControls.launchMonitorOnStartup->setChecked(values.launchOnStartup);

    // The older start-backup timer becomes continuous protection.
    const std::optional<bool> startBackupTimer = SettingsFile::takeStartBackupTimer(entry);
    // Applies only when loadProtection found protection off, so a frequency already chosen is
    // kept. The menu was disabled then and has to be enabled along with the switch.
    if (startBackupTimer.value_or(false) && !mControls.cdpCheckboxBtn->isChecked() && HCUtility::isDedupUser()) {
        setSwitchButtonState(true, mControls.cdpCheckboxBtn);
        mControls.cdpFrequencyPopUp->setEnabled(true);
    }

    bool moved = false;
    setMNumberOfNotifyFailure(
        SettingsFile::takeFailureValue(contents.store, entry, SettingsKeys::kNotifyFailureValue, &moved));
    // The value was moved only in the copy in memory; without this write the next load would meet
    // the older layout again.
    if (moved && contents.isWritable()) {
        ExclusionStore::write(contents.store);
        daemonTrace(QStringLiteral("------ 1... Writing deduplication value indefault --------"));
    }
    loadDeduplication();
    setMNumberOfNotifySpecialFailure(
        SettingsFile::takeFailureValue(contents.store, entry, SettingsKeys::kNotifySpecialFailureValue, &moved));
    if (moved && contents.isWritable()) {
        ExclusionStore::write(contents.store);
        daemonTrace(QStringLiteral("------ 2... Writing deduplication value indefault --------"));
    }
    refreshFailureToolTips();
    setAlertSchUI();
    if (mAdvanceView)
        mAdvanceView->loadTimeMachineBackupSet();
    mpcNamefromFile();
    lockDetails();
    loadBattery(entry);
    // Comes after the writes above, which put back the copy read at the start. Run before them,
    // its change to the file could be overwritten by that copy.
    if (startBackupTimer.value_or(false))
        checkforBackupTimer();
    resetAllSettingViewContainerDuringExpendCollapse();
}

// Saves the pane in a fixed order: deduplication, the account's own files, the store, then the
// notices. It returns true when the user declined or no user is known, and otherwise whether the
// store was written.
bool SettingsViewController::savePreferences()
{
    // Made first, so it is destroyed last and covers the failures reported anywhere in the save.
    const GatheredFailures failures(this);
    ExclusionStore::Contents contents = ExclusionStore::read();
    const QString user = userName();
    QVariantMap entry = ExclusionStore::entry(contents.store, user);
    // The user chose to keep the running backup, so none of the other settings are saved either.
    if (!saveDeduplication())
        return true;
    // Entries are kept by user name, and without one there is no place for the values.
    if (user.isEmpty())
        return true;
    const bool storageAccount = User::sharedUser()->isZarnUser();
    // Starts from the stored values, so that settings not assigned below, such as the cleanup ones
    // of other accounts, keep what they had.
    SettingsFile::Values values = SettingsFile::load(entry);
    values.showHiddenFiles = mControls.showHiddenFilesButtonForZarn->isChecked();
    values.uploadMultipleFileChunks = mControls.uploadMultipleFileChunksBtn->isChecked();
    values.powerAfterScheduledJob = mControls.powerOffAfterScheduledJobPrefBtn->isChecked();
    if (storageAccount) {
        saveProtection();
        if (HCUtility::isDedupServer()) {
            QString error;
            const platform::SharedFiles::FailureToldByWriter told;
            VerifySelectionSettings::saveIfChanged(user, mControls.verifySelectionTextField->text(),
                                                   mControls.verifySelectionDatePicker->time(), now(), &error);
            reportUnreadable(error);
        }
        values.cleanup.automaticSync = mControls.automaticSyncButtonForZarn->isChecked();
        values.cleanup.numberOfDays = mNumberOfDaysValue;
        values.cleanup.percentageOfFiles = mPercentageOfFilesValue;
        setMTotalPercentageOfFiles(100);
        emit setMTotalPercentageOfFilesRequested(mTotalPercentageOfFilesValue);
    }
    NicknameFile::createWhenMissing();
    values.sleepWakeupMode = mControls.wakeupFromSleepCheckboxBtn->isChecked();
    values.scheduleBackupFailAlert = mControls.mScheduleBackupFailAlert->isChecked();
    values.monochromeMenuIcon = mControls.monochromeMenuIconButton->isChecked();
    values.notifySpecialFailureState = mControls.mNotifySpecialFailure->isChecked();
    values.autoUpdate = mControls.mEnableSoftwareUpdateCheckBox->isChecked();
    // Text that is not a number is saved as 0; "7" gives 7.
    values.backupFailDays = mControls.mBackupFailTextField->text().toLongLong();
    values.notifyFailureValue = mNumberOfNotifyFailureValue;
    values.notifySpecialFailureValue = mNumberOfNotifySpecialFailureValue;
    refreshFailureToolTips();
    QSettings().sync();
    if (mAdvanceView)
        mAdvanceView->saveTimeMachineBackupSet();
    // Stored as a number; loadBattery takes anything but 0 as on.
    values.batteryButtonStatus = mControls.batteryStatus->isChecked() ? 1 : 0;
    // -1 until the view set-up or a load gave the threshold.
    if (mBatteryStatusCount >= 0)
        values.batteryPercent = mBatteryStatusCount;
    refreshBatteryToolTip();
    values.launchOnStartup = mControls.launchMonitorOnStartup->isChecked();
    // Changes only the entry in memory. It is put back into the whole store below, so the other
    // accounts' entries are written out as they were read.
    SettingsFile::store(values, entry, storageAccount);
    bool written = false;
    if (contents.isWritable()) {
        contents.store.insert(user, entry);
        QString error;
        // Each failure this pane reports itself goes into the save's alert.
        const platform::SharedFiles::FailureToldByWriter told;
        written = ExclusionStore::write(contents.store, &error);
        if (!written)
            reportUnreadable(error, ExclusionStore::path());
    } else {
        // Another account's entries or the daemon's may be in it.
        reportUnreadable(contents.error, ExclusionStore::path());
    }
    if (session())
        session()->updateDetailsServer(QStringLiteral("archivecleanup"));
    daemonTrace(QStringLiteral("------ SavePreferences  Writing deduplication value indefault --------"));
    if (!HCUtility::isDedupServer())
        saveMPCName();
    // Posted after the store is written, so that a receiver reading the file finds the new
    // settings.
    SessionValues::postNotification(HCLocalizedString(QStringLiteral("ReloadPreferences")));
    if (mNetworkView) {
        const platform::SharedFiles::FailureToldByWriter told;
        reportUnreadable(mNetworkView->savePreferences());
    }
    // The write above replaces the file with a copy read at the start, so a receiver that changes
    // the store must run after it, not before.
    emit saveExcludeSettingsRequested();
    if (!mControls.SaveSettingsButton->isChecked() && session())
        session()->updateDetailsServer(QStringLiteral("Settings"));
    // Speaks for the store alone. Failures in the verify selection or the network view are
    // reported but do not change the result.
    return written;
}
