/*
 * Keeps the scheduled jobs in step between the archive on disk, the list mAllConfiguredSchedules
 * and the form. A change runs from the form into the list through updateSchedulerDetails, and
 * reaches the disk only with saveSchedulerDetails. The methods that return one user's jobs reload
 * the list first, which drops unsaved changes and replaces the item objects, so an edit has to be
 * saved before such a call. The timer-driven display looks up the running or next job in a fresh
 * read of the archive and reports it through signals. Archive elements that are not jobs travel
 * along untouched.
 */
#include "settings/SchedulerController.h"
#include "settings/SchedulerForm.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/AtomicFile.h"
#include "platform/SharedFiles.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/PropertyList.h"
#include "session/ScheduleArchive.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "session/SessionValues.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>

namespace {

// Each tick reads the archive from disk at least once, and a second time when no job is running,
// so a shorter interval means more file access.
constexpr int kDisplayIntervalMs = 5000;
// These are keys for HCLocalizedString and are translated where the buttons are made, not shown as
// they stand.
const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");

QString schedulesPath()
{
    return SessionValues::applicationFile(ApplicationFile::SchedulerSettingsFile);
}

QString consoleUser()
{
    return HCUtility::currentConsoleUserName();
}

// The notification file holds 0 and 1 instead of booleans, hence the int. A missing button counts
// as off.
int state(const QAbstractButton *button)
{
    return button && button->isChecked() ? 1 : 0;
}

// The pseudo-random draws of the recommended time: a small generator of our
// own, so that the draws do not touch anyone else's sequence.
class Draws {
public:
    // The same seed gives the same sequence each time; recommendedCalendarDateForSchedule relies
    // on that to get one result within the same minute.
    explicit Draws(quint32 seed) : mState(seed) {}
    int next()
    {
        // The arithmetic is unsigned so that it wraps around at 32 bits, which the recurrence
        // needs; signed overflow would be undefined.
        mState = mState * 1103515245u + 12345u;
        // Drops the low 16 bits and keeps a value from 0 to 32767. Seed 1 gives the state
        // 1103527590 and the draw 16838.
        return int((mState / 65536u) % 32768u);
    }

private:
    quint32 mState;
};

} // namespace

SchedulerController::SchedulerController(QObject *parent)
    : OVViewController(QStringLiteral("SchedulerView"), parent)
{
    // The monitor starts from the application's preferences; a copy it
    // already has is its own and stays.
    const QString source = SessionValues::keyPath(QStringLiteral("ApplicationPreferenceFile"));
    const QString target = SessionValues::keyPath(QStringLiteral("MonitorPreferenceFile"));
    if (QFileInfo::exists(source) && !QFileInfo::exists(target) && !QFile::copy(source, target))
        SessionValues::trace(QStringLiteral("The monitor's preferences were not copied to %1").arg(target));
    // Written out for the monitor, never cleared.
    QSettings().sync();
    // Only the list is filled here. The form may not exist yet, which is why methods that touch it
    // call ensureForm first.
    reloadAllConfiguredSchedules();
}

SchedulerController::~SchedulerController()
{
    // The two menus are deleted by hand with the controller; deleting a null pointer does nothing,
    // so it does not matter if one was never set.
    delete mBackupTypes.data();
    delete mLocalBackupTypes.data();
}

// --- Owner ---

QString SchedulerController::accountName()
{
    return ScheduleArchive::accountName();
}

// Joins account and console user, as in "acct: desk", so the same account used by two console
// users has separate jobs.
QString SchedulerController::currentOwnerKey()
{
    return ScheduleArchive::ownerKey(accountName(), consoleUser());
}

// --- Archive ---

std::optional<QList<SchedulerController::ScheduleEntry>> SchedulerController::orvaneSchedulerDetailsForAllUsers() const
{
    // An archive that cannot be read gives nullopt, not an empty list, so that callers can tell a
    // failed read from having no jobs.
    const auto elements = ScheduleArchive::read(schedulesPath());
    if (!elements)
        return std::nullopt;
    QList<ScheduleEntry> entries;
    for (const QVariant &element : *elements) {
        // An element that is no job keeps its place in the list with a null item and its raw
        // value. Every loop over the entries therefore has to test item before using it.
        if (OrvaneScheduleItem::isScheduleItem(element))
            entries.append({std::make_shared<OrvaneScheduleItem>(
                                OrvaneScheduleItem::fromArchived(element.value<platform::ArchivedObject>())),
                            QVariant()});
        else
            entries.append({nullptr, element});
    }
    return entries;
}

// Replaces the whole list with newly decoded objects. Item pointers fetched before this call no
// longer match any entry, so removeFromAll would not find them.
void SchedulerController::reloadAllConfiguredSchedules()
{
    mAllConfiguredSchedules = orvaneSchedulerDetailsForAllUsers().value_or(QList<ScheduleEntry>());
}

// The returned pointers are the list's own objects, not copies: a change to one of them is a
// change to what saveSchedulerDetails writes. They stay matched to the list only until the next
// reload.
QList<SchedulerController::ScheduleItemPtr> SchedulerController::orvaneSchedulerDetailsForUser(const QString &owner)
{
    reloadAllConfiguredSchedules();
    QList<ScheduleItemPtr> items;
    const QString console = consoleUser();
    for (const ScheduleEntry &entry : std::as_const(mAllConfiguredSchedules)) {
        if (entry.item && ScheduleArchive::isOwnedBy(entry.item->username, owner, console))
            items.append(entry.item);
    }
    return items;
}

QList<SchedulerController::ScheduleItemPtr> SchedulerController::orvaneSchedulerDetailsForCurrentUser()
{
    return orvaneSchedulerDetailsForUser(currentOwnerKey());
}

// Jobs are encoded again from their current fields and other elements go back as they were read,
// in list order. Leaving out the second kind would delete them from the archive at the next save.
QVariantList SchedulerController::elementsToWrite() const
{
    QVariantList elements;
    for (const ScheduleEntry &entry : mAllConfiguredSchedules)
        elements.append(entry.item ? entry.item->toVariant() : entry.element);
    return elements;
}

// Compares pointers, not contents, so of two jobs with equal fields exactly the given one goes. It
// returns right after the removal because the remaining indexes have then shifted.
void SchedulerController::removeFromAll(const ScheduleItemPtr &item)
{
    for (qsizetype i = 0; i < mAllConfiguredSchedules.size(); ++i) {
        if (mAllConfiguredSchedules.at(i).item == item) {
            mAllConfiguredSchedules.removeAt(i);
            return;
        }
    }
}

// Writes the notification details, the cut-off details and the archive in that order, then tells
// the session. The result and the error text speak for the archive alone; problems with the two
// detail files only go to the trace.
bool SchedulerController::saveSchedulerDetails(QString *error)
{
    ensureForm();
    // The form's choices go over the defaults when the file is new.
    const bool existed = QFileInfo::exists(SessionValues::keyPath(QStringLiteral("NotificationDetailsFilePath"),
                                                                  User::sharedUser()->UserName()));
    // With no file yet, this call writes fixed defaults and ignores the form. The second call
    // below then finds a file and enters the form's choices, so both are needed for a new account.
    writeNotificationDetails();
    if (!existed)
        writeNotificationDetails();
    saveCutoffDetails();
    // Never deleted first: a failed write leaves the jobs as they were.
    QString why;
    const bool written = ScheduleArchive::write(schedulesPath(), elementsToWrite(), &why);
    if (!written)
        SessionValues::trace(QStringLiteral("The scheduled jobs were not saved: %1").arg(why));
    if (error)
        *error = why;
    // The server is told only about jobs that reached the disk. The two detail files have been
    // dealt with by now and are not rolled back.
    if (!written)
        return false;
    const int tag = backupTypeTag();
    updateSchedulerDetailsInBrowser(tag == 1   ? QStringLiteral("local")
                                    : tag == 2 ? QStringLiteral("NetworkDrive")
                                               : QStringLiteral("online"));
    return written;
}

// The kind has no influence on the call: the session gets "Scheduler" in each case. Without a
// session nothing is sent.
void SchedulerController::updateSchedulerDetailsInBrowser(const QString &kind)
{
    Q_UNUSED(kind);
    if (Session *current = session())
        current->updateDetailsServer(QStringLiteral("Scheduler"));
}

// Combines today's date with the clock shown in the form, without milliseconds; without a form it
// is midnight. The result may already have passed, so callers run it through nextTransferDate
// afterwards.
QDateTime SchedulerController::formTimeToday() const
{
    const QTime time = mForm ? mForm->scheduleTimeField->time() : QTime(0, 0);
    return QDateTime(now().date(), QTime(time.hour(), time.minute(), time.second()));
}

// Needs an existing form and does not create one, so callers run ensureForm first. The job's days,
// time and frequency are set by the callers.
void SchedulerController::applyFormFlags(OrvaneScheduleItem &item) const
{
    item.sendEmailNotification = mForm->emailNotification->isChecked();
    // checkedId is -1 when no button of the group is checked; qMax turns that into 0.
    item.notifyMe = qMax(0, mForm->notifyMe->checkedId());
    item.emailids = mForm->emailField->text();
    item.notifyOnFailure = mForm->desktopNotification->isChecked();
    item.shouldStartMissedScheduleBackup = mForm->missedJob->isChecked();
}

// Builds a job that belongs to the signed-in account and the console user but adds it to no list.
// Kind, time and frequency are still the constructor's and are left to the caller.
SchedulerController::ScheduleItemPtr SchedulerController::newItemOfCurrentUser() const
{
    User *user = User::sharedUser();
    auto item = std::make_shared<OrvaneScheduleItem>();
    item->orvaneUserName = user->UserName();
    item->profileName = consoleUser();
    item->username = currentOwnerKey();
    item->password = TextExtensions::encryptedString(user->isZarnUser() ? user->EncodedPwd() : user->LoggedPassword());
    item->userAtServer = QStringLiteral("%1@%2").arg(accountName(), user->ZarnServerIP());
    item->serverName = user->ZarnServerIP();
    item->setSSL(QStringLiteral("YES"));
    // A null address is skipped so that the field keeps the constructor's empty text instead of
    // being archived as a null value.
    if (!user->WebServerIP().isNull())
        item->quotaServerName = user->WebServerIP();
    return item;
}

// Builds a job from the form, takes out the jobs it replaces and appends it to the list. Nothing
// is written to disk here; that is left to saveSchedulerDetails.
void SchedulerController::createNewScheduleFromUI()
{
    ensureForm();
    const bool zarn = User::sharedUser()->isZarnUser();
    const QString console = consoleUser();
    const QString account = accountName();
    const ScheduleItemPtr item = newItemOfCurrentUser();
    const int tag = backupTypeTag();
    if (mIsRestoreTab) {
        item->scheduleType = 1;
        item->backupType = 3;
        item->processReferenceFile = SessionValues::applicationFile(ApplicationFile::RestoreSetSizePath);
    } else {
        item->scheduleType = 0;
        // Only a Zarn user can have a local (1) or network drive (2) job. Anyone else gets 0
        // whatever the menu shows, and with it the ordinary backup set file.
        const int type = zarn && (tag == 1 || tag == 2) ? tag : 0;
        item->backupType = type;
        item->processReferenceFile = SessionValues::applicationFile(
            type == 1 ? ApplicationFile::LocalBackupsetPath
                      : type == 2 ? ApplicationFile::networkDriveBackupSetPath : ApplicationFile::BackupsetPath);
    }
    item->scheduleTime = formTimeToday();
    item->displayDesktopNotification = mForm->desktopNotification->isChecked();
    applyFormFlags(*item);
    item->selectedDaysForSchedule = getDaysFromUI();
    // All seven days checked is stored as daily (2), anything less as selected days (5): five
    // checked boxes give 5 and a list of five numbers. The daily box is tested first and wins over
    // the immediate one.
    if (mForm->daily->isChecked())
        item->frequency = item->selectedDaysForSchedule.size() == 7 ? 2 : 5;
    else if (mForm->startImmediate->isChecked())
        item->frequency = 0;

    // The comparison below has to run against the jobs now on disk. The new item is not in the
    // list yet, so the reload cannot lose it.
    reloadAllConfiguredSchedules();
    if (!mIsRestoreTab) {
        // One job of a backup kind per console user, whichever account made it.
        const QString owner = currentOwnerKey();
        // Runs from the end so that removeAt shifts only entries that have already been looked at.
        for (qsizetype i = mAllConfiguredSchedules.size() - 1; i >= 0; --i) {
            const ScheduleItemPtr &other = mAllConfiguredSchedules.at(i).item;
            if (!other || other->backupType != tag)
                continue;
            // A job without a console part counts with its whole owner text.
            const QString otherConsole = other->username.contains(QLatin1String(": "))
                                             ? ScheduleArchive::consolePart(other->username)
                                             : other->username;
            if (other->username == account || other->username == owner || otherConsole == console)
                mAllConfiguredSchedules.removeAt(i);
        }
    }
    // Until here scheduleTime holds just the form's clock on today's date. nextTransferDate needs
    // that clock and the frequency, so both have to be set before this line.
    item->scheduleTime = nextTransferDate(*item);
    mAllConfiguredSchedules.append({item, QVariant()});
}

// Takes the user's jobs out of the list, changes the first one that matches the form, and puts the
// remaining ones back. A job is deleted by not being put back. The outcome is in memory only until
// saveSchedulerDetails runs.
void SchedulerController::updateSchedulerDetails()
{
    ensureForm();
    QList<ScheduleItemPtr> owned = orvaneSchedulerDetailsForCurrentUser();
    for (const ScheduleItemPtr &item : std::as_const(owned))
        removeFromAll(item);
    const bool zarn = User::sharedUser()->isZarnUser();
    const int tag = backupTypeTag();
    const int kindType = zarn && (tag == 1 || tag == 2) ? tag : 0;
    const auto ofKind = [&](const ScheduleItemPtr &item) {
        if (mIsRestoreTab)
            return item->scheduleType == 1;
        return item->backupType == kindType;
    };
    const bool exists = std::any_of(owned.cbegin(), owned.cend(), ofKind);
    const bool daily = mForm->daily->isChecked();
    const bool immediate = mForm->startImmediate->isChecked();
    // The jobs taken out above are not lost on this path: createNewScheduleFromUI reloads the list
    // from disk, which brings them back before the new one is appended.
    if (!exists && (daily || immediate)) {
        createNewScheduleFromUI();
        return;
    }
    // Collected separately because the loop below removes entries from owned, which must not
    // happen while going through owned itself.
    QList<ScheduleItemPtr> candidates;
    for (const ScheduleItemPtr &item : std::as_const(owned)) {
        if (mIsRestoreTab ? item->scheduleType == 1
                          : item->scheduleType == 0 && (!zarn || item->backupType == tag))
            candidates.append(item);
    }
    // With daily or immediate checked, the first candidate is updated and the loop ends, so a
    // second candidate stays in owned unchanged. With neither checked, the loop runs through and
    // drops every candidate: of two matching jobs both are gone.
    for (const ScheduleItemPtr &item : std::as_const(candidates)) {
        owned.removeOne(item);
        item->scheduleType = mIsRestoreTab ? 1 : 0;
        // A restore job stays the restore's kind whatever the backup menu shows.
        if (zarn && !mIsRestoreTab)
            item->backupType = tag;
        item->scheduleTime = formTimeToday();
        applyFormFlags(*item);
        item->selectedDaysForSchedule = getDaysFromUI();
        if (daily) {
            item->frequency = item->selectedDaysForSchedule.size() == 7 ? 2 : 5;
        } else if (immediate) {
            item->frequency = 0;
        } else {
            continue; // deleted
        }
        item->scheduleTime = nextTransferDate(*item);
        owned.append(item);
        break;
    }
    // The kept jobs are appended at the end, so their position in the archive can change with each
    // update.
    for (const ScheduleItemPtr &item : std::as_const(owned))
        mAllConfiguredSchedules.append({item, QVariant()});
}

// Proposes an evening time between 18:00 and 23:59. The seed is the number of minutes since a
// fixed date modulo 13, so there are at most 13 different proposals, and calls within the same
// minute agree.
QDateTime SchedulerController::recommendedCalendarDateForSchedule() const
{
    const QDateTime current = now();
    const QDateTime epoch(QDate(2000, 1, 1), QTime(1, 1, 1));
    const qint64 minutes = epoch.secsTo(current) / 60;
    const qint32 m = qint32(minutes);
    // The absolute value is taken in 64 bits, because negating the smallest 32-bit number would
    // overflow.
    const quint32 seed = quint32(m < 0 ? -qint64(m) : qint64(m)) % 13u;
    // Minute and hour each start a generator with the same seed, so both see the same first draw.
    // With seed 1 that is 16838: the minute is 38, while the hour would be 14 and is drawn again.
    // The second draw, 5758, gives 22, and the proposal is 22:38.
    Draws minuteDraws(seed);
    int minute = minuteDraws.next() % 60;
    // Keeps the proposal off the full hour. Seed 0 is such a case: its first draw is 0, so the
    // minute becomes 10.
    if (minute == 0)
        minute = 10;
    Draws hourDraws(seed);
    int hour = hourDraws.next() % 24;
    // Draws until the hour is 18 or later. The count makes sure the loop ends; should it run out,
    // the next test settles on 18.
    for (int draws = 0; hour < 18 && draws < 10000; ++draws)
        hour = hourDraws.next() % 24;
    if (hour < 18)
        hour = 18;
    QDateTime recommended(current.date(), QTime(hour, minute, 0));
    if (recommended < current)
        recommended = recommended.addDays(1);
    return recommended;
}

// Gives a user without jobs a daily online backup and saves it at once. A user who has a job of
// whatever kind gets that one shown instead, so repeated calls do not pile up defaults.
void SchedulerController::createDefaultSchedule()
{
    ensureForm();
    const QList<ScheduleItemPtr> existing = orvaneSchedulerDetailsForCurrentUser();
    if (!existing.isEmpty()) {
        setSchedulerUI(existing);
        return;
    }
    const ScheduleItemPtr item = newItemOfCurrentUser();
    item->scheduleType = 0;
    item->backupType = 0;
    item->processReferenceFile = SessionValues::applicationFile(ApplicationFile::BackupsetPath);
    item->displayDesktopNotification = true;
    item->shouldStartMissedScheduleBackup = true;
    // The recommendation's own date: today's evening, or tomorrow's once it
    // has passed.
    const QDateTime current = now();
    QDateTime time = recommendedCalendarDateForSchedule();
    if (time < current)
        time = current.addSecs(3 * 3600);
    item->scheduleTime = QDateTime(time.date(), QTime(time.time().hour(), time.time().minute(), time.time().second()));

    // Reload and append belong together: the append must come after the reload, which would
    // otherwise discard the new job before it is saved.
    reloadAllConfiguredSchedules();
    mAllConfiguredSchedules.append({item, QVariant()});
    // The form is set before the save because saveSchedulerDetails takes the notification and
    // cut-off details from the form, not from the item.
    setQuietly(mForm->desktopNotification, true);
    setQuietly(mForm->missedJob, true);
    setQuietly(mForm->cutoff, false);
    setQuietly(mForm->cutoffTime, QDateTime(current.date(), QTime(5, 0, 0)));
    saveSchedulerDetails();
    // The jobs are read back from the archive, so the form shows what is stored.
    setSchedulerUI(orvaneSchedulerDetailsForCurrentUser());
}

// --- Notification details and cut-off ---

std::optional<QVariantMap> SchedulerController::notificationDetails() const
{
    // nullopt stands for a missing file as well as for one that cannot be read. The writers check
    // whether the file exists to tell the two apart.
    const QString path =
        SessionValues::keyPath(QStringLiteral("NotificationDetailsFilePath"), User::sharedUser()->UserName());
    bool ok = false;
    const QVariantMap details = platform::PropertyList::readDictionary(path, &ok);
    return ok ? std::optional<QVariantMap>(details) : std::nullopt;
}

std::optional<QVariantMap> SchedulerController::cutoffDetails() const
{
    const QString path =
        SessionValues::keyPath(QStringLiteral("NotificationDetailsRootFilePath"), User::sharedUser()->UserName());
    bool ok = false;
    const QVariantMap details = platform::PropertyList::readDictionary(path, &ok);
    return ok ? std::optional<QVariantMap>(details) : std::nullopt;
}

// Takes one of three ways: a new file gets fixed defaults, a backup tab changes the keys of the
// kind shown, and the restore tab builds the dictionary anew from the restore choices and selected
// old keys.
void SchedulerController::writeNotificationDetails()
{
    const QString userName = User::sharedUser()->UserName();
    if (userName.isEmpty())
        return; // nobody signed in: no account's file
    ensureForm();
    const QString path = SessionValues::keyPath(QStringLiteral("NotificationDetailsFilePath"), userName);
    const std::optional<QVariantMap> existing = notificationDetails();
    // A file that exists but could not be read is not treated as new, since the defaults would
    // then replace the user's stored choices.
    if (!existing && QFileInfo::exists(path)) {
        SessionValues::trace(QStringLiteral("Could not read %1; left as it is").arg(path));
        return;
    }
    const int email = state(mForm->emailNotification.get());
    const QString emails = mForm->emailField->text();
    const int notify = qMax(0, mForm->notifyMe->checkedId());
    const int desktop = state(mForm->desktopNotification.get());
    const int missed = state(mForm->missedJob.get());
    QVariantMap details;
    if (!existing) {
        details = {{QStringLiteral("emailEnableState"), 0},
                   {QStringLiteral("desktopNotfnState"), 1},
                   {QStringLiteral("startMissedJobState"), 1},
                   {QStringLiteral("emailIDs"), QString()},
                   {QStringLiteral("emailEnableStateOfLocal"), 0},
                   {QStringLiteral("emailIDsOfLocal"), QString()},
                   {QStringLiteral("emailEnableStateOfNetworkDrive"), 0},
                   {QStringLiteral("emailIDsOfNetworkDrive"), QString()}};
    } else if (!mIsRestoreTab) {
        // Starts from the stored dictionary so that the other kinds keep their values. For a local
        // backup the address goes to "emailIDsOfLocal", for an online one to plain "emailIDs". The
        // desktop and missed-job states have no suffix and are shared by the kinds.
        details = *existing;
        const int tag = backupTypeTag();
        const QString suffix = tag == 1 ? QStringLiteral("OfLocal") : tag == 2 ? QStringLiteral("OfNetworkDrive") : QString();
        details.insert(QStringLiteral("emailEnableState") + suffix, email);
        details.insert(QStringLiteral("emailIDs") + suffix, emails);
        details.insert(QStringLiteral("notifyMe") + suffix, notify);
        details.insert(QStringLiteral("desktopNotfnState"), desktop);
        details.insert(QStringLiteral("startMissedJobState"), missed);
    } else {
        // Unlike the backup branch, this one does not start from the stored dictionary, so an old
        // key stays only if it is copied below. A new key that has to outlive a save from the
        // restore tab must be added here.
        const QVariantMap &old = *existing;
        details = {{QStringLiteral("emailEnableStateOfRestore"), email},
                   {QStringLiteral("emailIDsOfRestore"), emails},
                   {QStringLiteral("notifyMeOfRestore"), notify},
                   {QStringLiteral("desktopNotfnStateOfRestore"), desktop},
                   {QStringLiteral("restoreStartMissedJobState"), missed}};
        for (const char *key : {"emailEnableState", "emailIDs", "desktopNotfnState"}) {
            if (old.contains(QLatin1String(key)))
                details.insert(QLatin1String(key), old.value(QLatin1String(key)));
        }
        // These two keys are written even if the file lacked them: notifyMe then takes the form's
        // value and startMissedJobState takes 1.
        details.insert(QStringLiteral("notifyMe"), old.value(QStringLiteral("notifyMe"), notify));
        details.insert(QStringLiteral("startMissedJobState"), old.value(QStringLiteral("startMissedJobState"), 1));
        const QStringList local{QStringLiteral("emailEnableStateOfLocal"), QStringLiteral("emailIDsOfLocal"),
                                QStringLiteral("notifyMeOfLocal")};
        // The local choices are kept only as a complete set. The defaults above contain no
        // "notifyMeOfLocal", so the first save from the restore tab after them takes the other
        // branch and fills the local keys from the form.
        const bool localKept = std::all_of(local.cbegin(), local.cend(), [&old](const QString &key) {
            return old.contains(key);
        }) && old.contains(QStringLiteral("desktopNotfnState"));
        if (localKept) {
            for (const QString &key : local)
                details.insert(key, old.value(key));
        } else {
            details.insert(local.at(0), email);
            details.insert(local.at(1), emails);
            details.insert(local.at(2), notify);
            // Replaces the value copied from the old file a few lines up, so in this branch the
            // desktop state is the form's.
            details.insert(QStringLiteral("desktopNotfnState"), desktop);
        }
        // The network-drive choices stay as they were.
        for (const char *key : {"emailEnableStateOfNetworkDrive", "emailIDsOfNetworkDrive", "notifyMeOfNetworkDrive"}) {
            if (old.contains(QLatin1String(key)))
                details.insert(QLatin1String(key), old.value(QLatin1String(key)));
        }
    }
    SessionValues::writeDictionary(path, details);
}

// Uses the keys without a suffix whatever kind or tab is shown, and leaves the other keys that
// were read as they are. As in the other writers, nothing happens when nobody is signed in.
void SchedulerController::writeNotificationDetailsForRsyncUser()
{
    const QString userName = User::sharedUser()->UserName();
    if (userName.isEmpty())
        return;
    ensureForm();
    const QString path = SessionValues::keyPath(QStringLiteral("NotificationDetailsFilePath"), userName);
    QVariantMap details = notificationDetails().value_or(QVariantMap());
    details.insert(QStringLiteral("emailEnableState"), state(mForm->emailNotification.get()));
    details.insert(QStringLiteral("emailIDs"), mForm->emailField->text());
    details.insert(QStringLiteral("notifyMe"), qMax(0, mForm->notifyMe->checkedId()));
    details.insert(QStringLiteral("desktopNotfnState"), state(mForm->desktopNotification.get()));
    details.insert(QStringLiteral("startMissedJobState"), state(mForm->missedJob.get()));
    SessionValues::writeDictionary(path, details);
}

// Stores the cut-off switch and time in a file of their own, with separate keys per backup kind.
// Keys of kinds not shown are carried over from the existing file.
void SchedulerController::saveCutoffDetails()
{
    const QString userName = User::sharedUser()->UserName();
    if (userName.isEmpty())
        return;
    ensureForm();
    const QString path = SessionValues::keyPath(QStringLiteral("NotificationDetailsRootFilePath"), userName);
    const std::optional<QVariantMap> existing = cutoffDetails();
    if (!existing && QFileInfo::exists(path)) {
        SessionValues::trace(QStringLiteral("Could not read %1; left as it is").arg(path));
        return;
    }
    QVariantMap details = existing.value_or(QVariantMap());
    const bool on = mForm->cutoff->isChecked();
    const QDateTime time = mForm->cutoffTime->dateTime();
    // The prefix names the kind: "Local" gives "LocalEnableCutoffTimeKey" and
    // "LocalCutoffTimeKey", and the empty prefix gives the keys of the online backup.
    const auto set = [&](const char *prefix) {
        details.insert(QLatin1String(prefix) + QStringLiteral("EnableCutoffTimeKey"), on);
        details.insert(QLatin1String(prefix) + QStringLiteral("CutoffTimeKey"), time);
    };
    // A new file gets the local and the online keys at once, both from the form. The network drive
    // keys appear only once that kind is saved.
    if (!existing) {
        set("Local");
        set("");
    }
    // On the restore tab with the online kind selected no prefix applies, so an existing file is
    // written back with its values unchanged.
    const int tag = backupTypeTag();
    if (tag == 1)
        set("Local");
    else if (tag == 2)
        set("NetworkDrive");
    else if (!mIsRestoreTab)
        set("");
    SessionValues::writeDictionary(path, details);
}

// --- Next run ---

QDateTime SchedulerController::nextTransferDate(const OrvaneScheduleItem &item) const
{
    // The clock is read once, so that the comparisons below all refer to the same moment even
    // around midnight or a full hour.
    const QDateTime current = now();
    // Only the time of day is taken from the stored time; the date comes from today. A job whose
    // date lies far back thus moves straight to its next run, without stepping through the missed
    // ones. A null time counts as midnight.
    const QTime at = item.scheduleTime.isValid() ? item.scheduleTime.time() : QTime(0, 0);
    const QTime clock(at.hour(), at.minute(), at.second());
    const QDateTime base(current.date(), clock);
    switch (item.frequency) {
    case 1: {
        // Hourly jobs use only the minute and second. At 14:40 a job set for 09:15 gives 14:15,
        // which has passed, so the next run is 15:15.
        const QDateTime thisHour(current.date(), QTime(current.time().hour(), clock.minute(), clock.second()));
        return thisHour < current ? thisHour.addSecs(3600) : thisHour;
    }
    case 2:
        // A time equal to now is not earlier than now and stays today. At 18:00 a job for 17:30
        // moves to tomorrow, one for 18:00 does not.
        return base < current ? base.addDays(1) : base;
    case 3:
        return base < current ? base.addDays(7) : base;
    case 4:
        // A month on from the 31st is the next month's last day.
        return base < current ? base.addMonths(1) : base;
    case 5:
        return nextScheduleDateForSelectedDays(&item);
    // An immediate job keeps today's date even when its time has just passed; moving it on would
    // delay it by a whole day.
    default:
        return base;
    }
}

QDateTime SchedulerController::nextScheduleDateForSelectedDays(const OrvaneScheduleItem *item) const
{
    if (!item)
        return {};
    const QDateTime current = now();
    const QTime at = item->scheduleTime.isValid() ? item->scheduleTime.time() : QTime(0, 0);
    QDateTime candidate(current.date(), QTime(at.hour(), at.minute(), at.second()));
    // Checks today and the following six days. If today is Wednesday, the time has passed two
    // hours ago and the days are "1" and "3", Wednesday is refused and the search ends five days
    // on, on Monday.
    for (int step = 0; step < 7; ++step) {
        // Qt counts Monday as 1 and Sunday as 7; the remainder turns Sunday into 0 and leaves the
        // others, which matches the stored day numbers.
        const int weekday = candidate.date().dayOfWeek() % 7;
        for (const QString &entry : item->selectedDaysForSchedule) {
            bool ok = false;
            const int day = entry.trimmed().toInt(&ok);
            // Whole minutes, cut: 59 seconds late is still on time.
            if (ok && day == weekday && candidate.secsTo(current) / 60 <= 0)
                return candidate;
        }
        candidate = candidate.addDays(1);
    }
    // Reached after seven steps, so this is today's weekday one week on. That is the right answer
    // when today is the only selected day and its time has passed; an empty day list gets the same
    // date.
    return candidate;
}

// Finds the earliest run among the jobs of one owner in a fresh read of the archive, without
// changing the list. The result is a copy, so changing it has no effect on what is saved. nullopt
// means either no such job or no readable archive.
std::optional<OrvaneScheduleItem> SchedulerController::getNextScheduleForUser(const QString &owner) const
{
    const auto entries = orvaneSchedulerDetailsForAllUsers();
    if (!entries)
        return std::nullopt;
    // An owner without ": " is taken as an account name and completed with the console user. The
    // loop accepts the completed key as well as the text as given, so jobs stored under the bare
    // account name are found too.
    const QString key = owner.contains(QLatin1String(": ")) ? owner : ScheduleArchive::ownerKey(owner, consoleUser());
    std::optional<OrvaneScheduleItem> next;
    for (const ScheduleEntry &entry : *entries) {
        if (!entry.item || !entry.item->scheduleTime.isValid())
            continue;
        if (entry.item->username != key && entry.item->username != owner)
            continue;
        // Of equal times the later job wins.
        if (!next || next->scheduleTime >= entry.item->scheduleTime)
            next = *entry.item;
    }
    return next;
}

// --- Display ---

void SchedulerController::startSchduleJobDisplayTimer()
{
    // A second call leaves the running timer alone, so repeated logins do not lead to several
    // timers refreshing the form.
    if (mDisplayTimer)
        return;
    mDisplayTimer = new QTimer(this);
    mDisplayTimer->setInterval(kDisplayIntervalMs);
    connect(mDisplayTimer, &QTimer::timeout, this, &SchedulerController::displayNextScheduleTimerFired);
    mDisplayTimer->start();
}

void SchedulerController::stopSchduleJobDisplayTimer()
{
    if (!mDisplayTimer)
        return;
    mDisplayTimer->stop();
    // Deferred deletion allows this to be called from within the timer's own timeout. The pointer
    // is cleared at once, so a new timer can be started right away.
    mDisplayTimer->deleteLater();
    mDisplayTimer = nullptr;
}

bool SchedulerController::isDisplayTimerRunning() const
{
    return mDisplayTimer && mDisplayTimer->isActive();
}

// Skips the refresh while a question is open and notes that one is due. However many ticks pass
// meanwhile, ask makes up for them with a single refresh.
void SchedulerController::displayNextScheduleTimerFired()
{
    if (mQuestionsOpen > 0) {
        // The form must not be reloaded under an open question.
        ++mTicksWhileAsking;
        mRefreshOwed = true;
        return;
    }
    displayNextSchedule(QVariant());
}

qint64 SchedulerController::ask(const QString &message, const QStringList &buttons)
{
    Session *current = session();
    // Without a session nobody can be asked. The second button is the "No" of the yes/no questions
    // here, so the running job is left alone.
    if (!current)
        return AlertAnswer::kSecondButton;
    // A counter instead of a flag, so that with nested questions the refresh waits until the last
    // one is closed.
    ++mQuestionsOpen;
    const qint64 answer =
        current->askUserWithTitle(message, HCLocalizedString(QStringLiteral("ApplicationFullName")), buttons);
    --mQuestionsOpen;
    if (mQuestionsOpen == 0 && mRefreshOwed) {
        mRefreshOwed = false;
        // Once the answer has been acted on.
        QTimer::singleShot(0, this, [this] { displayNextSchedule(QVariant()); });
    }
    return answer;
}

// Returns a null text when the file cannot be read. That equals neither "0" (disabled) nor "2"
// (paused), so the display then goes by the archive alone.
QString SchedulerController::schedulerStatus() const
{
    const QString path = SessionValues::keyPath(QStringLiteral("SchedulerStatusFilePath"));
    // A few bytes say the status; anything larger is not the scheduler's.
    const platform::SharedFiles::Contents file = platform::SharedFiles::read(path, 4096);
    return file.status == platform::SharedFiles::Contents::Read ? QString::fromUtf8(file.bytes.left(64)).trimmed()
                                                                 : QString();
}

// A failure is only traced; the callers go on to stop the job all the same.
void SchedulerController::writeSchedulerState()
{
    const QString path = SessionValues::applicationFile(ApplicationFile::SchedulerState);
    QString error;
    if (path.isEmpty() || !platform::AtomicFile::write(path, QByteArrayLiteral("3"), platform::FileAccess::Shared, &error))
        SessionValues::trace(QStringLiteral("Could not write the scheduler state file %1: %2").arg(path, error));
}

// Leaves the controls alone while the session reports a running backup, so the timer does not
// enable them again in the middle of a run.
void SchedulerController::setBackupLocationControls(const std::optional<OrvaneScheduleItem> &next)
{
    Session *current = session();
    const SessionState *sessionState = current ? &current->state() : nullptr;
    if (sessionState && (sessionState->mBackupRunning() || sessionState->isLocalBackupRunning()))
        return;
    emit volumesPopUpButtonEnabledRequested(true);
    User *user = User::sharedUser();
    // On other plans the button is enabled. On the "Unlimited" plan it is off when the next job is
    // an immediate one, and otherwise on only for users who are not Zarn users.
    bool enabled = true;
    if (user->mAccountPlanType() == QLatin1String("Unlimited"))
        enabled = next && next->frequency == 0 ? false : !user->isZarnUser();
    emit backupLocationButtonEnabledRequested(enabled);
}

// A running job of any user decides which of the two displays is used, not just one of the
// signed-in account.
void SchedulerController::displayNextSchedule(const QVariant &sender)
{
    Q_UNUSED(sender);
    ensureForm();
    const std::optional<OrvaneScheduleItem> running = getRunningSchedule();
    if (running)
        displayWhileRunning(*running);
    else
        displayWhenIdle(running);
}

void SchedulerController::displayWhenIdle(const std::optional<OrvaneScheduleItem> &)
{
    const QString account = accountName();
    const QString owner = currentOwnerKey();
    const std::optional<OrvaneScheduleItem> next = getNextScheduleForUser(account);
    emit setSchedulerMiniHeadingStringRequested(HCLocalizedString(QStringLiteral("Next Scheduled Event")),
                                                next.has_value(), next ? next->username : QString());
    emit displayTabHeaderButtonsRequested(true);
    setBackupLocationControls(next);

    // Stays unset if the next job has started between the two reads of the archive; the text on
    // display is then left alone until the following tick.
    std::optional<QString> text;
    if (next && next->status != 1) {
        text = next->scheduleTimeStringForNextSchedule();
        // Once the user has clicked the immediate box, the timer must no longer set it from the
        // archive, or the unsaved choice would be undone within seconds.
        if (!mStartImmediateJobButtonchanged) {
            if (next->username == account) {
                setQuietly(mForm->startImmediate, false);
            } else if (next->username == owner && !mIsRestoreTab) {
                // The box shows the next job only if that is an immediate backup of the kind in
                // the menu; an immediate local job does not check it while the online kind is
                // shown.
                setQuietly(mForm->startImmediate, next->scheduleType == 0 && next->backupType == backupTypeTag()
                                                   && next->frequency == 0);
            }
        }
    } else if (!next) {
        text = HCLocalizedString(QStringLiteral("No Event"));
        if (!mStartImmediateJobButtonchanged)
            setQuietly(mForm->startImmediate, false);
        mForm->scheduleTimeField->setEnabled(!lockSchedulerDetails());
    }
    // Comes last so that a disabled scheduler replaces the time or the "No Event" text chosen
    // above.
    if (schedulerStatus() == QLatin1String("0"))
        text = HCLocalizedString(QStringLiteral("Backup status : Disabled"));
    if (text)
        emit setNextScheduleStringRequested(*text);
}

void SchedulerController::displayWhileRunning(const OrvaneScheduleItem &running)
{
    const QString userName = User::sharedUser()->UserName();
    // Two separate questions are asked about the running job: whether it belongs to the current
    // owner key, which governs the form, and further down whether its account name differs from
    // the signed-in one, which governs the heading.
    const bool owners = ScheduleArchive::isOwnedBy(running.username, currentOwnerKey(), consoleUser());
    Session *current = session();
    const bool scheduledRunShown = current && current->state().isNonInteractiveBackupRunning();
    const bool scheduledRestoreShown = current && current->state().isNonInteractiveRestoreRunning();
    if (owners && running.scheduleType == 0) {
        // The user's own backup holds the location fixed while it runs. The volume menu is held
        // only for a local backup, the kind that uses it.
        emit backupLocationButtonEnabledRequested(false);
        if (running.backupType == 1)
            emit volumesPopUpButtonEnabledRequested(false);
    }
    const bool otherAccount = running.orvaneUserName != userName;
    // A paused scheduler is handled completely here and returns, so that the headings about a job
    // in progress do not replace the paused one.
    if (schedulerStatus() == QLatin1String("2")) {
        if (otherAccount)
            emit setSchedulerMiniHeadingStringRequested(HCLocalizedString(QStringLiteral("Backup status : Paused")), true,
                                                        running.username);
        if (scheduledRunShown) {
            emit displayTabHeaderButtonsRequested(false);
            emit setNextScheduleStringRequested(QString());
            emit setSchedulerMiniHeadingStringRequested(QString(), false, QString());
        }
        if (owners)
            setSchedulerUI(orvaneSchedulerDetailsForCurrentUser());
        return;
    }
    if (otherAccount) {
        emit displayTabHeaderButtonsRequested(true);
        emit setSchedulerMiniHeadingStringRequested(
            running.scheduleType != 0 ? QStringLiteral("Scheduled restore is in progress...")
                                      : HCLocalizedString(QStringLiteral("Scheduled backup is in progress...")),
            true, running.username);
        emit setNextScheduleStringRequested(HCLocalizedString(QStringLiteral("Show progress details")));
    } else if (scheduledRunShown || scheduledRestoreShown) {
        // The session is already showing this run itself, so the tab buttons are hidden and the
        // schedule texts cleared.
        emit displayTabHeaderButtonsRequested(false);
        emit setNextScheduleStringRequested(QString());
        emit setSchedulerMiniHeadingStringRequested(QString(), false, QString());
    }
    // From here on the form is changed, which a job of another owner must not do.
    if (!owners)
        return;
    const int tag = backupTypeTag();
    const bool matchesForm = tag >= 0 && tag <= 2 && running.backupType == tag;
    if (!mIsRestoreTab && running.scheduleType == 0 && running.modified() == 0 && matchesForm) {
        // Called for its reload of the list; the returned jobs are not needed.
        orvaneSchedulerDetailsForCurrentUser();
        if (!mStartImmediateJobButtonchanged)
            setQuietly(mForm->startImmediate, running.frequency == 0);
        return;
    }
    if (mIsRestoreTab && running.scheduleType != 0 && running.modified() == 0) {
        setSchedulerUI(orvaneSchedulerDetailsForCurrentUser());
        return;
    }
    // Remaining cases, such as a running job of another kind than the one shown: the form keeps
    // its values and only the time field follows the administrator lock.
    mForm->scheduleTimeField->setEnabled(!lockSchedulerDetails());
}

void SchedulerController::onLoginSuccessForUser(User *user)
{
    Q_UNUSED(user);
    setSchedulerUI(orvaneSchedulerDetailsForCurrentUser());
    startSchduleJobDisplayTimer();
    // Login can happen more than once for the same controller. Without the flag each login would
    // add a connection, and one notification would update the tab several times.
    if (!mObservingUpdate) {
        mObservingUpdate = true;
        connect(platform::DistributedNotificationCenter::defaultCenter(),
                &platform::DistributedNotificationCenter::notificationPosted, this,
                [this](const QString &name, const QVariantMap &info) {
                    if (name == HCLocalizedString(QStringLiteral("updateSchedularUI")))
                        UpdateSchedulerTab(info);
                });
    }
}

void SchedulerController::UpdateSchedulerTab(const QVariantMap &)
{
    if (mIsRestoreTab)
        setRestoreScheduleerUI();
    else
        setSchedulerUIOnSelectionChange();
}

// --- Running jobs ---

bool SchedulerController::isScheduleBackupInProgress() const
{
    return getRunningSchedule().has_value();
}

// Returns a copy of the first job with status 1 in archive order, whoever owns it. It reads the
// archive anew and leaves the list and the item pointers taken from it as they are.
std::optional<OrvaneScheduleItem> SchedulerController::getRunningSchedule() const
{
    const auto entries = orvaneSchedulerDetailsForAllUsers();
    if (!entries)
        return std::nullopt;
    for (const ScheduleEntry &entry : *entries) {
        if (entry.item && entry.item->status == 1)
            return *entry.item;
    }
    return std::nullopt;
}

// Unlike getRunningSchedule this goes through the list and therefore reloads it, which drops
// unsaved changes. The result is a copy and outlives later reloads.
std::optional<OrvaneScheduleItem> SchedulerController::getRunningScheduleOfCurrentUser()
{
    for (const ScheduleItemPtr &item : orvaneSchedulerDetailsForCurrentUser()) {
        if (item->status == 1)
            return *item;
    }
    return std::nullopt;
}

bool SchedulerController::isScheduleBackupInProgressForUser(const QString &account)
{
    const QList<ScheduleItemPtr> items = orvaneSchedulerDetailsForUser(ScheduleArchive::ownerKey(account, consoleUser()));
    return std::any_of(items.cbegin(), items.cend(), [](const ScheduleItemPtr &item) { return item->status == 1; });
}

// Compares only the account part of the owner, so "acct: desk1" and "acct: desk2" both count for
// "acct". Restore jobs, kind 3, are left out.
bool SchedulerController::isScheduleBackupInProgressForUserIrrespectiveOfProfile(const QString &account) const
{
    const auto entries = orvaneSchedulerDetailsForAllUsers();
    if (!entries)
        return false;
    for (const ScheduleEntry &entry : *entries) {
        if (entry.item && entry.item->status == 1 && entry.item->backupType != 3
            && ScheduleArchive::accountPart(entry.item->username) == account)
            return true;
    }
    return false;
}

// 0 means an online backup as well as no running job; isScheduleBackupInProgress tells them apart.
// Kinds outside 0 to 2 are reported as 3.
int SchedulerController::runningScheduleBackupType() const
{
    const std::optional<OrvaneScheduleItem> running = getRunningSchedule();
    if (!running)
        return 0;
    return running->backupType >= 0 && running->backupType <= 2 ? running->backupType : 3;
}

// True for a running restore; false for a running backup and also when nothing runs.
bool SchedulerController::scheduleOperationType() const
{
    const std::optional<OrvaneScheduleItem> running = getRunningSchedule();
    return running && running->scheduleType != 0;
}

// --- Control ---

void SchedulerController::stopScheduleOperation(const OrvaneScheduleItem &item)
{
    // Only sends requests and a notification. Neither the list nor the archive is changed, so
    // removing the job is up to the caller.
    emit stopProcessRequested(item.backupType);
    emit sendScheduleStopForUserRequested(item.backupType, item.orvaneUserName);
    emit launchMonitorRequested();
    SessionValues::postNotification(HCLocalizedString(QStringLiteral("ScheduleProgress")),
                                    {{QStringLiteral("State"), QStringLiteral("stop")}});
}

// Removes at most one job, the first that fits: for a restore the type is enough, for a backup the
// kind in the menu has to match too. The change is in the list only and is lost if the list is
// reloaded before a save.
void SchedulerController::removeSchduleJobsForUser(const QString &owner, int scheduleType)
{
    const int tag = backupTypeTag();
    for (const ScheduleItemPtr &item : orvaneSchedulerDetailsForUser(owner)) {
        if ((scheduleType == 1 && item->scheduleType == 1)
            || (scheduleType == 0 && item->scheduleType == 0 && item->backupType == tag)) {
            removeFromAll(item);
            return;
        }
    }
}

// Chooses by the tab shown instead of a given type, and does not remove a job that is running. On
// the restore tab the first restore job decides: it is removed if idle, and the search ends either
// way.
void SchedulerController::removeSchduleJobsForUser(const QString &owner)
{
    const int tag = backupTypeTag();
    const QList<ScheduleItemPtr> items = orvaneSchedulerDetailsForUser(owner);
    if (mIsRestoreTab) {
        for (const ScheduleItemPtr &item : items) {
            if (item->scheduleType != 1)
                continue;
            if (item->status != 1)
                removeFromAll(item);
            return;
        }
        return;
    }
    for (const ScheduleItemPtr &item : items) {
        if (item->scheduleType != 0)
            continue;
        if (item->status == 1)
            return; // a running job holds the others
        if (item->backupType == tag) {
            removeFromAll(item);
            return;
        }
    }
}

// Works on the archive file directly, without the form or a separate save. The result is false
// only if the removal failed; an account without jobs counts as done.
bool SchedulerController::removeAllScheduleJobsOfUser(const QString &account)
{
    const QString console = consoleUser();
    QList<OrvaneScheduleItem> runningJobs;
    // The running jobs are copied before the removal, because afterwards the archive no longer
    // says which ones have to be stopped.
    for (const ScheduleItemPtr &item : orvaneSchedulerDetailsForUser(ScheduleArchive::ownerKey(account, console))) {
        if (item->status == 1)
            runningJobs.append(*item);
    }
    const int removed = ScheduleArchive::removeJobsOfAccount(schedulesPath(), account, console);
    if (removed < 0)
        SessionValues::trace(QStringLiteral("Could not remove the scheduled jobs of %1").arg(account));
    else
        SessionValues::trace(QStringLiteral("Removed %1 scheduled jobs of %2").arg(removed).arg(account));
    for (const OrvaneScheduleItem &item : std::as_const(runningJobs))
        stopScheduleOperation(item);
    // Fetching the jobs also reloads the list, so a later save does not write the removed jobs
    // back.
    setSchedulerUI(orvaneSchedulerDetailsForCurrentUser());
    return removed >= 0;
}

// Handles a click on the immediate box in three stages: a running job of the user that fits the
// form is stopped after a question, another clash with a running job only gives a message, and
// otherwise the immediate job is created or removed in the list.
void SchedulerController::ImmidiatelyRunSchedule(QAbstractButton *sender)
{
    ensureForm();
    const bool on = sender ? sender->isChecked() : mForm->startImmediate->isChecked();
    setIsDirtyWindow(true);
    // Set before a question can open, so that a timer refresh does not put the box back to the
    // archive's state.
    mStartImmediateJobButtonchanged = true;
    const int tag = backupTypeTag();
    const std::optional<OrvaneScheduleItem> running = getRunningScheduleOfCurrentUser();
    // The job has to fit the tab in each case. Its kind must match the menu for a backup, while on
    // the restore tab the type alone is enough.
    if (running
        && (running->backupType == tag || (running->scheduleType == 1 && mIsRestoreTab))
        && running->scheduleType == (mIsRestoreTab ? 1 : 0)) {
        const QStringList buttons{HCLocalizedString(kYes), HCLocalizedString(kNo)};
        if (on && running->modified() == 0 && running->status == 1) {
            if (ask(QStringLiteral("Scheduled job is in progress. Would you like to stop it and start an immediate backup?"),
                    buttons) != AlertAnswer::kFirstButton) {
                setSchedulerUI(orvaneSchedulerDetailsForCurrentUser());
                return;
            }
            if (!running->username.isNull())
                removeSchduleJobsForUser(running->username, running->scheduleType);
            // With both boxes off, updateSchedulerDetails below takes the matching job out instead
            // of creating or changing one. Clearing them after that call would keep the job.
            setQuietly(mForm->daily, false);
            setQuietly(mForm->startImmediate, false);
            resetAllDays(false);
            // Under the administrator lock the time fields keep their state; they are enabled only
            // when the lock is off.
            if (!lockSchedulerDetails()) {
                mForm->cutoffTime->setEnabled(true);
                mForm->scheduleTimeField->setEnabled(true);
            }
            setIsDirtyWindow(false);
            refreshView();
            updateSchedulerDetails();
            displayNextSchedule(QVariant());
            // The state file is written before the stop requests go out.
            writeSchedulerState();
            stopScheduleOperation(*running);
            return;
        }
        // Switching the box off asks only if the running job is itself an immediate one; a running
        // daily job does not bring up this question.
        if (!on && running->frequency == 0 && running->modified() == 0 && running->status == 1) {
            if (ask(QStringLiteral("Scheduled job is in progress. Would you like to stop it and delete the job?"), buttons)
                != AlertAnswer::kFirstButton) {
                setSchedulerUI(orvaneSchedulerDetailsForCurrentUser());
                return;
            }
            setQuietly(mForm->daily, false);
            resetAllDays(false);
            if (!lockSchedulerDetails()) {
                mForm->cutoffTime->setEnabled(true);
                mForm->scheduleTimeField->setEnabled(true);
            }
            removeSchduleJobsForUser(running->username, running->scheduleType);
            displayNextSchedule(QVariant());
            setIsDirtyWindow(false);
            writeSchedulerState();
            stopScheduleOperation(*running);
            return;
        }
    }
    // Reached when the running job did not lead to a question above. Only switching on is refused,
    // and only for the same owner and kind; a job of another kind or user does not stand in the
    // way.
    if (const std::optional<OrvaneScheduleItem> any = getRunningSchedule()) {
        const QString ownKey = ScheduleArchive::ownerKey(User::sharedUser()->UserName(), consoleUser());
        if (any->username == ownKey && on && tag == any->backupType) {
            if (ask(QStringLiteral("A scheduled job is already in progress, hence the immediate backup can not be processed."),
                    {HCLocalizedString(QStringLiteral("OK"))})
                == AlertAnswer::kFirstButton)
                setSchedulerUIOnSelectionChange();
            return;
        }
    }
    const bool locked = lockSchedulerDetails();
    // Immediate and daily exclude each other, so the daily box and the days are cleared whichever
    // way the immediate box was switched.
    setQuietly(mForm->daily, false);
    resetAllDays(false);
    if (!locked)
        mForm->cutoffTime->setEnabled(true);
    if (!on) {
        if (!locked)
            mForm->scheduleTimeField->setEnabled(true);
        // Takes the job out of the list only; it stays in the archive until the next save.
        removeSchduleJobsForUser(currentOwnerKey());
        return;
    }
    // The job takes its time from this field, and nextTransferDate leaves an immediate job on
    // today's date, so setting it to now makes the job due at once. The field is then disabled
    // because the time is no longer the user's to choose.
    setQuietly(mForm->scheduleTimeField, now());
    if (!locked)
        mForm->scheduleTimeField->setEnabled(false);
    refreshView();
    updateSchedulerDetails();
}

// --- The form ---

QDateTimeEdit *SchedulerController::scheduleTimeField() { ensureForm(); return mForm->scheduleTimeField.get(); }
// As with the other accessors here, the form is created first if needed, so they can be used
// before anything else has asked for it.
QCheckBox *SchedulerController::desktopNotificationButton() { ensureForm(); return mForm->desktopNotification.get(); }
QCheckBox *SchedulerController::enableEmailIDNotificationForScheduleJobPreferenceButton()
{
    ensureForm();
    return mForm->emailNotification.get();
}
QButtonGroup *SchedulerController::notifyMe() { ensureForm(); return mForm->notifyMe.get(); }
QLineEdit *SchedulerController::mUserEmailField() { ensureForm(); return mForm->emailField.get(); }
QCheckBox *SchedulerController::shouldStartMissedScheduleBackupButton() { ensureForm(); return mForm->missedJob.get(); }
QCheckBox *SchedulerController::dailyScheduleJobButton() { ensureForm(); return mForm->daily.get(); }
QCheckBox *SchedulerController::startImmediateJobButton() { ensureForm(); return mForm->startImmediate.get(); }
QList<QCheckBox *> SchedulerController::mDayMatrix() { ensureForm(); return mForm->days; }
QCheckBox *SchedulerController::enableCutoffForScheduleJobPreferenceButton() { ensureForm(); return mForm->cutoff.get(); }
QDateTimeEdit *SchedulerController::cutoffTime() { ensureForm(); return mForm->cutoffTime.get(); }

// Returns the "tag" numbers of the checked cells as text, in cell order. The tags have to count
// from Sunday as 0, because nextScheduleDateForSelectedDays compares them with weekdays counted
// that way; a cell's position is not used.
QStringList SchedulerController::getDaysFromUI()
{
    ensureForm();
    QStringList days;
    for (const QCheckBox *cell : std::as_const(mForm->days)) {
        if (cell->isChecked())
            days.append(QString::number(cell->property("tag").toInt()));
    }
    return days;
}

// A missing menu and a menu without a selection, whose index is -1, both give 0, the online
// backup.
int SchedulerController::backupTypeTag() const
{
    return mBackupTypes ? qMax(0, mBackupTypes->currentIndex()) : 0;
}

// Goes by mShownTag, not by the menu's current index; a tag without a title falls back to the
// first one.
QString SchedulerController::mBackupTypePopUpButtonTitle() const
{
    return backupTypeTitles().value(mShownTag, backupTypeTitles().constFirst());
}

// Sets every day cell alike and then emits formOperation once, after the last cell, so a listener
// finds all the days in their new state.
void SchedulerController::resetAllDays(bool selected)
{
    ensureForm();
    for (QCheckBox *cell : std::as_const(mForm->days))
        setQuietly(cell, selected);
    emit formOperation(QStringLiteral("resetAllDays"));
}

