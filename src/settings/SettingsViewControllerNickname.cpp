// The computer nickname (kept locally, or on deduplicated accounts sent to
// the service through the transfer utility) and the interface language.

#include "settings/SettingsViewController.h"

#include "foundation/config/DeviceInfoFile.h"
#include "foundation/config/DictionaryFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/NicknameFile.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityMachine.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/SharedFiles.h"
#include "session/DeviceArguments.h"
#include "session/DeviceNickname.h"
#include "session/Session.h"
#include "session/SessionValues.h"
#include "storage/operations/ZarnDeviceJob.h"
#include "ui/OVMPCNameTextField.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QSettings>
#include <QThread>
#include <QTimer>

namespace {

// Names longer than this show cut in the middle, the whole name as tooltip.
const int kLongNickname = 51;
// The wait before the relaunch, so that the other programs have read the
// notice.
const int kRelaunchDelayMs = 2000;

// Runs parallel to kCodes: the same position means the same language in both lists, and the code
// converts between name and code by index. A language added to one list must be added to the other
// at the same place.
const QStringList kLanguageNames{QStringLiteral("English"), QStringLiteral("French"), QStringLiteral("German"),
                                 QStringLiteral("Spanish")};
const QStringList kCodes{QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("de"), QStringLiteral("es")};

// The order of the languages for each choice; French keeps its own.
QStringList languageOrder(const QString &name)
{
    if (name == QLatin1String("English"))
        return {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("de"), QStringLiteral("es")};
    if (name == QLatin1String("French"))
        return {QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("es")};
    if (name == QLatin1String("German"))
        return {QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("es")};
    if (name == QLatin1String("Spanish"))
        return {QStringLiteral("es"), QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("de")};
    // Names are matched exactly, in English. Any other name gives an empty list, which
    // ChangeLocalizedLanguageTo takes as having no preferred language.
    return {};
}

// Whether the caller is on the thread the object lives in. Methods that touch the pane's controls
// ask this first and queue themselves again when the answer is no.
bool onOwnThread(QObject *object)
{
    return QThread::currentThread() == object->thread();
}

} // namespace

// Puts the stored nickname back into the field and refreshes the locks and the drive index
// request. It overwrites whatever is typed there, so callers that want to keep the typed text must
// store it first, as saveMPCName does.
void SettingsViewController::mpcNamefromFile()
{
    // While a run is under way the typed name is not stored yet, and a reload here would replace
    // it with the old one.
    if (mIsMPCNameUpdateInProgress)
        return;
    if (!onOwnThread(this)) {
        QMetaObject::invokeMethod(this, [this] { mpcNamefromFile(); }, Qt::QueuedConnection);
        return;
    }
    lockDetails();
    const QString name = DeviceNickname::current();
    OVMPCNameTextField *field = mControls.mpcNameText;
    showQuietly(field, name);
    // A name of 50 characters shows whole; one of 51 is cut and gets the tooltip. The tooltip is
    // emptied otherwise, so that a shorter name does not keep the one of a longer name before it.
    const bool tooLong = name.size() >= kLongNickname;
    field->setProperty("truncatesInMiddle", tooLong);
    field->setToolTip(tooLong ? name : QString());
    // Shown from the start, not scrolled to the end.
    field->setCursorPosition(0);
    field->clearFocus();
    // Without a device file nothing is asked for. With a file whose record cannot be had, or lacks
    // a key, the signal still goes out with empty strings.
    if (DeviceInfoFile::exists()) {
        const QVariantMap record = DeviceInfoFile::record().value_or(QVariantMap());
        emit createDBPathsXMLRequested(record.value(QStringLiteral("device_id")).toString(),
                                       record.value(QStringLiteral("server_root")).toString());
    }
}

// Stores the field's text locally, then reloads the field through mpcNamefromFile, so that it ends
// up showing the stored nickname even when the write failed.
void SettingsViewController::saveMPCName()
{
    NicknameFile::createWhenMissing();
    QString name = HCUtility::getRemoteFolderName(mControls.mpcNameText->text());
    bool enabled = true;
    // An empty name is replaced by the machine's name on Zarn accounts. On others it is stored
    // empty and marked as not enabled.
    if (name.isEmpty()) {
        if (User::sharedUser()->isZarnUser())
            name = HCUtility::machineName();
        else
            enabled = false;
    }
    QString error;
    const platform::SharedFiles::FailureToldByWriter told;
    if (!NicknameFile::store(userName(), name, enabled, &error))
        reportUnreadable(error);
    mpcNamefromFile();
    if (isViewLoaded())
        view()->update();
}

void SettingsViewController::updateMPCNameInTextField(const QString &name)
{
    showQuietly(mControls.mpcNameText, HCUtility::getRemoteFolderName(name));
    saveMPCName();
}

// Sends the nickname only on deduplicated accounts; on others this does nothing. Passing false
// means the server details are updated after a successful run even if the name is the same.
void SettingsViewController::updateMPCName()
{
    if (HCUtility::isDedupServer())
        updateMPCNameCLUCommand(false);
}

void SettingsViewController::updateMPCNameCLUCommand(bool fromSave)
{
    // The field is read and the run started on the pane's thread; the run
    // itself never blocks it.
    if (!onOwnThread(this)) {
        QMetaObject::invokeMethod(this, [this, fromSave] { updateMPCNameCLUCommand(fromSave); },
                                  Qt::QueuedConnection);
        return;
    }
    // Requests are queued and served in order. One that arrives during a run just waits:
    // finishNicknameUpdate starts it when the run ends.
    mWaitingNicknameUpdates.append(fromSave);
    if (!mIsMPCNameUpdateInProgress)
        runNextNicknameUpdate();
}

// Starts the oldest waiting run, or does nothing when none waits. It does not check for a run in
// progress itself; that is left to its callers.
void SettingsViewController::runNextNicknameUpdate()
{
    if (mWaitingNicknameUpdates.isEmpty())
        return;
    const bool fromSave = mWaitingNicknameUpdates.takeFirst();
    mIsMPCNameUpdateInProgress = true;
    // The field is read when the run starts, not when it was asked for, so a request that waited
    // sends the text present now.
    QString name = HCUtility::getRemoteFolderName(mControls.mpcNameText->text());
    if (name.isEmpty())
        name = HCUtility::machineName();
    const QString deviceId =
        DeviceInfoFile::record().value_or(QVariantMap()).value(QStringLiteral("device_id")).toString();
    // The name sent is captured with the callback, because the field may hold another text by the
    // time the result arrives.
    ZarnDeviceJob::run(this, DeviceArguments::nicknameUpdate(name, deviceId),
                       [this, fromSave, name](const ZarnDeviceJob::Result &result) {
                           finishNicknameUpdate(fromSave, name, result.output, result.error);
                       });
}

void SettingsViewController::finishNicknameUpdate(bool fromSave, const QString &name, const QString &output,
                                                  const QString &error)
{
    Q_UNUSED(output);
    // Must be cleared before the branches below: both reach mpcNamefromFile, which returns at once
    // while the flag is set, and the field would not be reloaded.
    mIsMPCNameUpdateInProgress = false;
    if (!error.isEmpty()) {
        HCBackupProgressLogger::progressLogger()->logInteractiveTraceFlush(
            QStringLiteral("update mpc name error :===%1").arg(error), true);
        // Whatever the failure, the field shows what is stored: the typed
        // name was not taken.
        mpcNamefromFile();
    } else {
        saveMPCName();
        emit refreshRequested(QStringLiteral("MPCUpdated"));
        // Compared with the text the field held when editing last began. If no edit was begun the
        // old name is empty, and that does not count as a change.
        const bool changed = !mOldMPCName.isEmpty() && mOldMPCName != name;
        // A save that leaves "Desk" as "Desk" skips the server update; a save from "Desk" to
        // "Laptop" does it, and so does a run not started by a save.
        if ((!fromSave || changed) && session())
            session()->updateDetailsServer(QStringLiteral("Settings"));
    }
    emit mpcNameUpdateFinished();
    runNextNicknameUpdate();
}

// Keeps the name as it was before the edit, for finishNicknameUpdate to tell whether a save
// changed it.
void SettingsViewController::controlTextDidBeginEditing(QObject *object)
{
    if (object == mControls.mpcNameText)
        mOldMPCName = mControls.mpcNameText->text();
    clearPasteboard();
}

void SettingsViewController::clearPasteboard()
{
    // The field refuses paste by itself; what the user copied elsewhere stays
    // on the clipboard.
}

// --- Language.

void SettingsViewController::selectLanguage()
{
    QComboBox *menu = mControls.languageButton;
    const QString chosen = menu->currentText();
    // The question comes up only when a language is already known and another is picked. With no
    // known language, or the same one, the menu just goes back to the stored language below.
    if (!mPreferenceLanguage.isEmpty() && mPreferenceLanguage != chosen) {
        const QString application = HCLocalizedString(QStringLiteral("ApplicationFullName"));
        const qint64 answer = session() ? session()->askUserWithTitle(
                                              QStringLiteral("You are changing the application language to %1. The "
                                                             "%2 application will restart automatically to apply the "
                                                             "changes. Do you want to proceed?")
                                                  .arg(chosen, application),
                                              application, {QStringLiteral("Yes"), QStringLiteral("No")})
                                        : AlertAnswer::kSecondButton;
        // With no session there is nobody to ask, and the answer counts as No.
        if (answer == AlertAnswer::kFirstButton) {
            ChangeLocalizedLanguageTo(chosen);
            return;
        }
        // Only No puts the menu back; an answer that is neither button leaves it on the picked
        // entry.
        if (answer != AlertAnswer::kSecondButton)
            return;
    }
    // The menu is set by position in kCodes, so its entries must keep that order. A stored "de"
    // selects index 2; a missing or unknown code gives -1, raised to 0, which is English.
    const QString first = QSettings().value(QStringLiteral("AppleLanguages")).toStringList().value(0);
    menu->setCurrentIndex(int(qMax<qsizetype>(0, kCodes.indexOf(first))));
}

// Records the language in the application's settings and in the shared language file, sends the
// notice, then asks for the relaunch after a delay. The settings come first so that they are in
// place when others are told.
void SettingsViewController::ChangeLocalizedLanguageTo(const QString &language)
{
    const QStringList codes = languageOrder(language);
    QSettings defaults;
    if (codes.isEmpty())
        defaults.remove(QStringLiteral("AppleLanguages"));
    else
        defaults.setValue(QStringLiteral("AppleLanguages"), codes);
    // Goes from the first code back to its name: "German" gives "de" first, index 2, and so
    // "German" again.
    mPreferenceLanguage = codes.isEmpty() ? QString() : kLanguageNames.at(kCodes.indexOf(codes.first()));
    // Taken from the menu's current position, not from the language passed in.
    defaults.setValue(QStringLiteral("defaultLanguage"), mControls.languageButton->currentIndex());
    const QString languageFile =
        TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("ApplicationPrefLangFilePath")));
    // Read first and written back whole, so that the file's other entries survive. A file that
    // cannot be read is left alone, and a failed write is only traced; the change of language goes
    // on.
    DictionaryFile::Read<QVariantMap> file = DictionaryFile::read(languageFile);
    if (file.status == DictionaryFile::Status::Ok) {
        if (!codes.isEmpty())
            file.content.insert(QStringLiteral("AppleLanguages"), codes);
        QString error;
        if (!DictionaryFile::write(languageFile, file.content, &error))
            traceApp(QStringLiteral("The language file was not written: %1").arg(error));
    }
    // Written out now, so that a program started by the relaunch finds the new values.
    defaults.sync();
    QVariantMap notice{{QStringLiteral("userName"), userName()},
                       {QStringLiteral("profileName"), HCUtility::currentConsoleUserName()}};
    // The notice has no language entry when the name was unknown.
    if (!codes.isEmpty())
        notice.insert(QStringLiteral("language"), codes.first());
    changeLanguage(notice);
    // Other programs keep their preferences cached per user; they reread them
    // when this one starts again.
    traceApp(QStringLiteral("Relaunching in the language %1").arg(codes.value(0)));
    const auto relaunch = [this] { emit relaunchRequested(); };
    // The timer used without a session is tied to the pane, and does not fire if the pane is
    // destroyed within the two seconds.
    if (session())
        session()->afterDelay(kRelaunchDelayMs, relaunch);
    else
        QTimer::singleShot(kRelaunchDelayMs, this, relaunch);
}

void SettingsViewController::changeLanguage(const QVariantMap &userInfo)
{
    SessionValues::postNotification(HCLocalizedString(QStringLiteral("changeLanguage")), userInfo);
}
