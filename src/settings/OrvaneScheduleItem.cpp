/*
 * Translates a scheduled job between its in-memory form and the keyed object in the archive, and
 * words it for display. fromArchived picks out the fields it knows by key and puts the remaining
 * ones in otherFields; toArchived starts from otherFields and lays its own fields on top, so a
 * load followed by a save keeps keys this class does not know. A null text and an empty text are
 * kept apart in both directions. The key strings appear three times, in kKeys, in fromArchived and
 * in toArchived, and have to agree.
 */
#include "settings/OrvaneScheduleItem.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/system/HCUtilityParsers.h"
#include "platform/KeyedArchive.h"
#include "session/ScheduleArchive.h"

#include <QLocale>

namespace {

// Keys of the archive, in the order of the job's fields.
const QStringList kKeys{
    QStringLiteral("scheduleType"),
    QStringLiteral("backupType"),
    QStringLiteral("scheduleTime"),
    QStringLiteral("frequency"),
    QStringLiteral("status"),
    QStringLiteral("modify"),
    QStringLiteral("destination"),
    QStringLiteral("username"),
    QStringLiteral("orvaneUserName"),
    QStringLiteral("profileName"),
    QStringLiteral("emailids"),
    QStringLiteral("displayDesktopNotification"),
    QStringLiteral("shouldStartMissedScheduleBackup"),
    QStringLiteral("sendEmailNotification"),
    QStringLiteral("userAtServer"),
    QStringLiteral("serverName"),
    QStringLiteral("quotaServerName"),
    QStringLiteral("password"),
    QStringLiteral("processReferenceFile"),
    QStringLiteral("isUseSSL"),
    QStringLiteral("scheduleTimeSettings"),
    QStringLiteral("selectedDaysForSchedule"),
    QStringLiteral("sendLogExtract"),
    QStringLiteral("notifyOnFailure"),
    QStringLiteral("isAutoSyncEnabled"),
    QStringLiteral("notifyMe"),
    QStringLiteral("scheduleBackupWillRestart"),
};

// The time of day and the date in local time, whole seconds.
QDateTime localWholeSeconds(const QDateTime &time)
{
    // A null time stays null, so a job without a next run does not turn into one that is due;
    // toArchived then writes a null value for it.
    if (!time.isValid())
        return {};
    // Converting first and then rebuilding from date and clock drops the milliseconds and any
    // foreign time zone: 10:15:30.750 becomes 10:15:30 local time. Comparisons of run times
    // elsewhere can then count on whole seconds.
    const QDateTime local = time.toLocalTime();
    return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute(), local.time().second()));
}

// A null text becomes a null value and an empty text stays an empty text. fromArchived reads the
// null value back as a null text, so the difference survives a round trip.
QVariant nullable(const QString &text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

} // namespace

// The list also decides what counts as foreign in fromArchived: a field that is added to the class
// but not to this list would be stored in otherFields as well.
const QStringList &OrvaneScheduleItem::archiveKeys()
{
    return kKeys;
}

// The texts start as empty rather than null, so a new job archives them as empty texts. Frequency,
// status and the flags come from the member initialisers in the class, which is where a new job
// gets its daily frequency of 2.
OrvaneScheduleItem::OrvaneScheduleItem()
    : scheduleTime(localWholeSeconds(QDateTime::currentDateTime()))
    , destination(QStringLiteral("My Orvane"))
    , username(QStringLiteral("None"))
    , orvaneUserName(QStringLiteral("None"))
    , profileName(QStringLiteral("None"))
    , emailids(QLatin1String(""))
    , userAtServer(QLatin1String(""))
    , serverName(QLatin1String(""))
    , quotaServerName(QLatin1String(""))
    , password(QLatin1String(""))
    , processReferenceFile(QLatin1String(""))
{
}

bool OrvaneScheduleItem::isScheduleItem(const QVariant &element)
{
    return ScheduleArchive::isJob(element);
}

OrvaneScheduleItem OrvaneScheduleItem::fromArchived(const platform::ArchivedObject &object)
{
    // The Decoded constructor leaves out the defaults of a new job, so the texts start null and
    // the time starts invalid. With the public constructor, an archive without a "scheduleTime"
    // would give a job due now.
    OrvaneScheduleItem item{Decoded{}};
    const QVariantMap &f = object.fields;
    // A missing key yields an invalid QVariant, which converts to 0 here and to false in the next
    // lambda. A job without "frequency" therefore reads as 0, not as the 2 of a new job.
    const auto integer = [&f](const char *key) { return f.value(QLatin1String(key)).toLongLong(); };
    const auto flag = [&f](const char *key) { return f.value(QLatin1String(key)).toBool(); };
    // Only a text is a text: anything else in its place reads as nil.
    const auto text = [&f](const char *key) {
        const QVariant value = f.value(QLatin1String(key));
        return value.typeId() == QMetaType::QString ? value.toString() : QString();
    };
    item.scheduleType = int(integer("scheduleType"));
    item.backupType = int(integer("backupType"));
    const QVariant time = f.value(QStringLiteral("scheduleTime"));
    // The type is tested instead of converting whatever is there, so a text that happens to look
    // like a date is not taken for a run time.
    if (time.typeId() == QMetaType::QDateTime)
        item.scheduleTime = localWholeSeconds(time.toDateTime());
    item.frequency = int(integer("frequency"));
    item.status = int(integer("status"));
    item.modify = int(integer("modify"));
    item.destination = text("destination");
    item.username = text("username");
    item.orvaneUserName = text("orvaneUserName");
    item.profileName = text("profileName");
    item.emailids = text("emailids");
    item.displayDesktopNotification = flag("displayDesktopNotification");
    item.shouldStartMissedScheduleBackup = flag("shouldStartMissedScheduleBackup");
    item.sendEmailNotification = flag("sendEmailNotification");
    item.userAtServer = text("userAtServer");
    item.serverName = text("serverName");
    item.quotaServerName = text("quotaServerName");
    item.password = text("password");
    item.processReferenceFile = text("processReferenceFile");
    item.isUseSSL = flag("isUseSSL");
    item.scheduleTimeSettings = int(integer("scheduleTimeSettings"));
    // A missing or non-list value gives an empty list. The entries are taken as they are;
    // scheduledDays checks the numbers when they are used.
    for (const QVariant &day : f.value(QStringLiteral("selectedDaysForSchedule")).toList())
        item.selectedDaysForSchedule.append(day.toString());
    item.sendLogExtract = flag("sendLogExtract");
    item.notifyOnFailure = flag("notifyOnFailure");
    item.isAutoSyncEnabled = flag("isAutoSyncEnabled");
    item.notifyMe = integer("notifyMe");
    item.scheduleBackupWillRestart = flag("scheduleBackupWillRestart");
    // This has to compare with the full key list: a known key that slipped in here would be
    // carried along as foreign, although toArchived would still overwrite it with the field's own
    // value.
    for (auto it = f.begin(); it != f.end(); ++it) {
        if (!kKeys.contains(it.key()))
            item.otherFields.insert(it.key(), it.value());
    }
    return item;
}

platform::ArchivedObject OrvaneScheduleItem::toArchived() const
{
    platform::ArchivedObject object;
    object.className = QString::fromLatin1(kClassName);
    object.keyOrder = kKeys;
    // The foreign fields go in first so that the job's own values, inserted further down, win if a
    // key occurs in both.
    object.fields = otherFields;
    QVariantList days;
    for (const QString &day : selectedDaysForSchedule)
        days.append(day);
    // QVariantMap sorts by key, so the order of these lines has no effect on the archive; the
    // order is passed on separately in keyOrder.
    const QVariantMap own{
        {QStringLiteral("scheduleType"), scheduleType},
        {QStringLiteral("backupType"), backupType},
        {QStringLiteral("scheduleTime"),
         scheduleTime.isValid() ? platform::KeyedArchive::calendarDate(scheduleTime) : QVariant()},
        {QStringLiteral("frequency"), frequency},
        {QStringLiteral("status"), status},
        {QStringLiteral("modify"), modify},
        {QStringLiteral("destination"), nullable(destination)},
        {QStringLiteral("username"), nullable(username)},
        {QStringLiteral("orvaneUserName"), nullable(orvaneUserName)},
        {QStringLiteral("profileName"), nullable(profileName)},
        {QStringLiteral("emailids"), nullable(emailids)},
        {QStringLiteral("displayDesktopNotification"), displayDesktopNotification},
        {QStringLiteral("shouldStartMissedScheduleBackup"), shouldStartMissedScheduleBackup},
        {QStringLiteral("sendEmailNotification"), sendEmailNotification},
        {QStringLiteral("userAtServer"), nullable(userAtServer)},
        {QStringLiteral("serverName"), nullable(serverName)},
        {QStringLiteral("quotaServerName"), nullable(quotaServerName)},
        {QStringLiteral("password"), nullable(password)},
        {QStringLiteral("processReferenceFile"), nullable(processReferenceFile)},
        {QStringLiteral("isUseSSL"), isUseSSL},
        {QStringLiteral("scheduleTimeSettings"), scheduleTimeSettings},
        {QStringLiteral("selectedDaysForSchedule"), days},
        {QStringLiteral("sendLogExtract"), sendLogExtract},
        {QStringLiteral("notifyOnFailure"), notifyOnFailure},
        {QStringLiteral("isAutoSyncEnabled"), isAutoSyncEnabled},
        {QStringLiteral("notifyMe"), notifyMe},
        {QStringLiteral("scheduleBackupWillRestart"), scheduleBackupWillRestart},
    };
    // insert replaces an existing value, which is what puts the job's own fields over the foreign
    // ones.
    for (auto it = own.begin(); it != own.end(); ++it)
        object.fields.insert(it.key(), it.value());
    return object;
}

OrvaneScheduleItem OrvaneScheduleItem::copy() const
{
    OrvaneScheduleItem other = *this;
    other.notifyMe = 0;
    return other;
}

// Frequency 5 is handed to scheduledDays, which hands every other frequency back here. The two
// conditions exclude each other, so the calls cannot go round in a circle.
QString OrvaneScheduleItem::frequencyString() const
{
    switch (frequency) {
    case 0:
        return HCLocalizedString(QStringLiteral("Immediate"));
    case 1:
        return HCLocalizedString(QStringLiteral("Hourly "));
    case 2:
        return HCLocalizedString(QStringLiteral("Daily"));
    case 3:
        return HCLocalizedString(QStringLiteral("Weekdays"));
    case 4:
        return HCLocalizedString(QStringLiteral("Monthly"));
    case 5:
        return scheduledDays();
    default:
        return HCLocalizedString(QStringLiteral("None"));
    }
}

// An idle job gives an empty text, while a status outside 0 to 3 gives "InvalidStatus", so callers
// can tell the two apart.
QString OrvaneScheduleItem::statusString() const
{
    switch (status) {
    case 0:
        return QLatin1String("");
    case 1:
        return HCLocalizedString(QStringLiteral("In progress"));
    case 2:
        return QStringLiteral("Canceled");
    case 3:
        return QStringLiteral("Completed");
    default:
        return QStringLiteral("InvalidStatus");
    }
}

// Lists the day names in stored order, without sorting or removing duplicates: "0", "x", "6" gives
// "Sunday,Saturday". An empty list gives "None", but a list with no usable entry gives an empty
// text.
QString OrvaneScheduleItem::scheduledDays() const
{
    if (frequency != 5)
        return frequencyString();
    if (selectedDaysForSchedule.isEmpty())
        return QStringLiteral("None");
    static const char *const names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    QStringList picked;
    for (const QString &day : selectedDaysForSchedule) {
        bool ok = false;
        const int number = day.trimmed().toInt(&ok);
        // The range test guards the index into the seven names; entries that are no number or lie
        // outside 0 to 6 are left out.
        if (ok && number >= 0 && number <= 6)
            picked.append(QString::fromLatin1(names[number]));
    }
    return picked.join(QLatin1Char(','));
}

// The C locale keeps the text the same whatever language the user has set; 18:07 is written as
// "06:07 PM". A system locale here would make the same time give different keys on different
// computers.
QString OrvaneScheduleItem::scheduleTimeString() const
{
    return QLocale::c().toString(scheduleTime, QStringLiteral("MM/dd/yyyy hh:mm AP"));
}

bool OrvaneScheduleItem::getTimeFormat()
{
    return HCUtility::is24HourTimeFormatEnabled();
}

// With the 24-hour clock a fixed US English locale is used, so 18:07 shows as "18:07". The 12-hour
// form takes the system locale, which supplies its own words for AM and PM after "06:07".
QString OrvaneScheduleItem::scheduleTimeStringForNextSchedule() const
{
    if (getTimeFormat())
        return QLocale(QLocale::English, QLocale::UnitedStates).toString(scheduleTime, QStringLiteral("MM/dd/yyyy HH:mm"));
    return QLocale::system().toString(scheduleTime, QStringLiteral("MM/dd/yyyy hh:mm AP"));
}
