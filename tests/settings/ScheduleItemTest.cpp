// A scheduled job and its archived form, which the monitor reads.

#include "TestEnvironment.h"

#include "platform/KeyedArchive.h"
#include "session/ScheduleArchive.h"
#include "settings/OrvaneScheduleItem.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Starts from a new job and sets only what the display texts depend on; the other fields keep
// their defaults.
OrvaneScheduleItem itemWith(int frequency, const QStringList &days = {}, int status = 0)
{
    OrvaneScheduleItem item;
    item.frequency = frequency;
    item.selectedDaysForSchedule = days;
    item.status = status;
    return item;
}

// Fills the job with values such as frequency 5 and destination "Elsewhere", where a new job has 2
// and "My Orvane", so a field that the archive lost and a default replaced would show up in the
// comparison.
OrvaneScheduleItem fullItem()
{
    OrvaneScheduleItem item;
    item.scheduleType = 1;
    item.backupType = 3;
    // The 450 milliseconds are there to show that the archive keeps whole seconds only.
    item.scheduleTime = QDateTime(QDate(2026, 3, 4), QTime(21, 7, 9, 450));
    item.frequency = 5;
    item.status = 2;
    item.modify = 1;
    item.destination = QStringLiteral("Elsewhere");
    item.username = QStringLiteral("alice: bob");
    item.orvaneUserName = QStringLiteral("alice");
    item.profileName = QStringLiteral("bob");
    item.emailids = QStringLiteral("a@b.c, d@e.f");
    item.displayDesktopNotification = true;
    item.shouldStartMissedScheduleBackup = true;
    item.sendEmailNotification = true;
    item.userAtServer = QStringLiteral("alice@store.example");
    item.serverName = QStringLiteral("store.example");
    item.quotaServerName = QStringLiteral("web.example");
    item.password = QStringLiteral("scrambled");
    item.processReferenceFile = QStringLiteral("/some/set.plist");
    item.isUseSSL = true;
    item.scheduleTimeSettings = 0;
    item.selectedDaysForSchedule = {QStringLiteral("1"), QStringLiteral("3")};
    item.sendLogExtract = true;
    item.notifyOnFailure = true;
    item.isAutoSyncEnabled = true;
    // Not zero, so that the reset made by copy() can be seen.
    item.notifyMe = 7;
    item.scheduleBackupWillRestart = true;
    return item;
}

// Compares field by field without stopping at the first difference, so one run names every field
// that differs. The schedule time is left to the callers, since the archive shortens it, and
// notifyMe is compared only on request, since copy() does not carry it over.
void expectSameJob(const OrvaneScheduleItem &a, const OrvaneScheduleItem &b, bool notifyMeToo)
{
    EXPECT_EQ(a.scheduleType, b.scheduleType);
    EXPECT_EQ(a.backupType, b.backupType);
    EXPECT_EQ(a.frequency, b.frequency);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.modify, b.modify);
    EXPECT_EQ(a.destination, b.destination);
    EXPECT_EQ(a.username, b.username);
    EXPECT_EQ(a.orvaneUserName, b.orvaneUserName);
    EXPECT_EQ(a.profileName, b.profileName);
    EXPECT_EQ(a.emailids, b.emailids);
    EXPECT_EQ(a.displayDesktopNotification, b.displayDesktopNotification);
    EXPECT_EQ(a.shouldStartMissedScheduleBackup, b.shouldStartMissedScheduleBackup);
    EXPECT_EQ(a.sendEmailNotification, b.sendEmailNotification);
    EXPECT_EQ(a.userAtServer, b.userAtServer);
    EXPECT_EQ(a.serverName, b.serverName);
    EXPECT_EQ(a.quotaServerName, b.quotaServerName);
    EXPECT_EQ(a.password, b.password);
    EXPECT_EQ(a.processReferenceFile, b.processReferenceFile);
    EXPECT_EQ(a.isUseSSL, b.isUseSSL);
    EXPECT_EQ(a.scheduleTimeSettings, b.scheduleTimeSettings);
    EXPECT_EQ(a.selectedDaysForSchedule, b.selectedDaysForSchedule);
    EXPECT_EQ(a.sendLogExtract, b.sendLogExtract);
    EXPECT_EQ(a.notifyOnFailure, b.notifyOnFailure);
    EXPECT_EQ(a.isAutoSyncEnabled, b.isAutoSyncEnabled);
    EXPECT_EQ(a.scheduleBackupWillRestart, b.scheduleBackupWillRestart);
    if (notifyMeToo) {
        EXPECT_EQ(a.notifyMe, b.notifyMe);
    }
}

} // namespace

// These are the defaults of a job made in the program. A job decoded from an archive does not fall
// back on them, as the test of missing keys shows.
TEST(ScheduleItem, ANewJobIsDailyForNobody)
{
    const OrvaneScheduleItem item;
    EXPECT_EQ(item.frequency, 2);
    EXPECT_EQ(item.destination, QStringLiteral("My Orvane"));
    for (const QString &name : {item.username, item.orvaneUserName, item.profileName})
        EXPECT_EQ(name, QStringLiteral("None"));
    EXPECT_FALSE(item.isUseSSL);
    EXPECT_TRUE(item.selectedDaysForSchedule.isEmpty());
    // The address list must not be null, which is what a decoded job's text fields are when their
    // key is missing.
    EXPECT_FALSE(item.emailids.isNull());
    // The default time is the moment of construction, so a few seconds are allowed between that
    // and this check.
    EXPECT_LE(qAbs(item.scheduleTime.secsTo(QDateTime::currentDateTime())), 5);
}

TEST(ScheduleItem, SSLOnlyForTheExactYes)
{
    OrvaneScheduleItem item;
    for (const char *text : {"yes", "Yes", "NO", "", "YES "}) {
        // Set again before each text, so the test proves that setSSL switches the flag off and
        // does not merely leave it alone.
        item.isUseSSL = true;
        item.setSSL(QString::fromLatin1(text));
        EXPECT_FALSE(item.isUseSSL) << text;
    }
    item.setSSL(QStringLiteral("YES"));
    EXPECT_TRUE(item.isUseSSL);
}

// Frequency 5 lists the chosen days by name, with "1" as Monday, and the other frequencies have a
// fixed text. Numbers outside the known range give "None" for the frequency and "InvalidStatus"
// for the status, while status 0 gives an empty text. With the days "7" and "2" only "Tuesday"
// appears, because "7" names no day.
TEST(ScheduleItem, DisplayTexts)
{
    TestEnvironment env;
    struct Case {
        OrvaneScheduleItem item;
        QString frequency;
        QString status;
    };
    const Case cases[] = {
        {itemWith(0), QStringLiteral("Immediate"), QString()},
        {itemWith(1, {}, 1), QStringLiteral("Hourly "), QStringLiteral("In progress")},
        {itemWith(4, {}, 2), QStringLiteral("Monthly"), QStringLiteral("Canceled")},
        {itemWith(7, {}, 3), QStringLiteral("None"), QStringLiteral("Completed")},
        {itemWith(-1, {}, 4), QStringLiteral("None"), QStringLiteral("InvalidStatus")},
        {itemWith(5, {"1", "3", "5"}), QStringLiteral("Monday,Wednesday,Friday"), QString()},
        {itemWith(5, {"7", "2"}), QStringLiteral("Tuesday"), QString()},
        {itemWith(5), QStringLiteral("None"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frequency.toStdString());
        EXPECT_EQ(c.item.frequencyString(), c.frequency);
        // The scheduled days read the same as the frequency text in all of these cases, not only
        // for weekly jobs.
        EXPECT_EQ(c.item.scheduledDays(), c.frequency);
        EXPECT_EQ(c.item.statusString(), c.status);
    }
    OrvaneScheduleItem evening;
    evening.scheduleTime = QDateTime(QDate(2026, 1, 9), QTime(21, 5));
    // The month comes first and the clock has twelve hours: 9 January, 21:05 becomes "01/09/2026
    // 09:05 PM".
    EXPECT_EQ(evening.scheduleTimeString(), QStringLiteral("01/09/2026 09:05 PM"));
}

// Decodes an object that has only a user name, a time and a key the job does not know.
TEST(ScheduleItem, MissingKeysDecodeToNothingAndTheTimeIsRebuiltInWholeSeconds)
{
    platform::ArchivedObject object;
    object.className = QStringLiteral("OrvaneScheduleItem");
    object.fields = {{QStringLiteral("username"), QStringLiteral("alice: bob")},
                     {QStringLiteral("scheduleTime"), QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9, 999), QTimeZone::utc())},
                     {QStringLiteral("extraFromTheMonitor"), 12}};
    // Decoding does not begin with a new job's defaults: the frequency becomes 0 rather than 2,
    // and the destination is null.
    const OrvaneScheduleItem item = OrvaneScheduleItem::fromArchived(object);
    EXPECT_TRUE(item.destination.isNull()) << "not the new job's destination";
    EXPECT_EQ(item.frequency, 0);
    EXPECT_FALSE(item.isUseSSL);
    EXPECT_EQ(item.scheduleTime.timeSpec(), Qt::LocalTime);
    // The fraction is cut off, not rounded: 07:08:09.999 becomes 07:08:09, where rounding would
    // give 07:08:10. Comparing in UTC keeps the result independent of the machine's time zone.
    EXPECT_EQ(item.scheduleTime.toUTC(), QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9), QTimeZone::utc()));

    // The item decoded above is a separate value, so it still holds its time and the unknown key
    // checked below.
    object.fields.remove(QStringLiteral("scheduleTime"));
    EXPECT_FALSE(OrvaneScheduleItem::fromArchived(object).scheduleTime.isValid()) << "no time, no next run";
    EXPECT_EQ(item.toArchived().fields.value(QStringLiteral("extraFromTheMonitor")).toInt(), 12)
        << "keys of others are written back";
}

// Writes a full job to a file, reads it back and compares it, then copies it, and last looks at
// the XML form for the order of the keys.
TEST(ScheduleItem, RoundTripThroughTheArchiveKeepsEveryFieldAndTheKeyOrder)
{
    TestEnvironment env;
    const QString path = env.appRoot() + QStringLiteral("/Schedules.archive");
    const OrvaneScheduleItem item = fullItem();
    ASSERT_TRUE(ScheduleArchive::write(path, {item.toVariant()}));
    const auto back = ScheduleArchive::read(path);
    // The list must exist and have one element before first() may be called on it.
    ASSERT_TRUE(back && back->size() == 1);
    ASSERT_TRUE(OrvaneScheduleItem::isScheduleItem(back->first()));
    const OrvaneScheduleItem decoded = OrvaneScheduleItem::fromArchived(back->first().value<platform::ArchivedObject>());
    expectSameJob(decoded, item, true);
    EXPECT_EQ(decoded.scheduleTime, QDateTime(QDate(2026, 3, 4), QTime(21, 7, 9))) << "only the fraction goes";

    // A copy has every compared field of the job and the same time, but its notifyMe starts again
    // at 0 instead of 7.
    const OrvaneScheduleItem copy = decoded.copy();
    expectSameJob(copy, decoded, false);
    EXPECT_EQ(copy.scheduleTime, decoded.scheduleTime);
    EXPECT_EQ(copy.notifyMe, 0);

    // The keys in the job's order, the time a calendar date.
    const QString xml = QString::fromUtf8(
        platform::KeyedArchive::archive(QVariantList{item.toVariant()}, QStringLiteral("Schedules"), platform::PlistFormat::Xml));
    // Each search begins where the key before was found, so a key that stands earlier in the text
    // than its predecessor is not found and the assertion fails.
    qsizetype at = 0;
    for (const QString &key : OrvaneScheduleItem::archiveKeys()) {
        const qsizetype found = xml.indexOf(QStringLiteral("<key>%1</key>").arg(key), at);
        ASSERT_GE(found, 0) << key.toStdString() << " missing or out of order";
        at = found;
    }
    // Keyed archives store class names as strings, so this shows that the time was written as an
    // NSCalendarDate object and not as a plain date.
    EXPECT_TRUE(xml.contains(QStringLiteral("<string>NSCalendarDate</string>")));
}

// A job's own archived form holds a calendar date object, but an archive may also hold an ordinary
// date under the same key, and both have to decode.
TEST(ScheduleItem, APlainDateDecodesAsTheTime)
{
    TestEnvironment env;
    const QString path = env.appRoot() + QStringLiteral("/Schedules.archive");
    platform::ArchivedObject object;
    object.className = QStringLiteral("OrvaneScheduleItem");
    // There are no fractions of a second here, so the decoded time can be compared for equality.
    const QDateTime when(QDate(2026, 2, 1), QTime(18, 30));
    object.fields = {{QStringLiteral("scheduleTime"), when}, {QStringLiteral("frequency"), 2}};
    // Archives the hand-made object directly, since going through toVariant() would turn the time
    // into a calendar date.
    ASSERT_TRUE(platform::KeyedArchive::archiveToFile(path, QVariantList{QVariant::fromValue(object)},
                                                      QStringLiteral("Schedules")));
    const auto back = ScheduleArchive::read(path);
    ASSERT_TRUE(back && back->size() == 1);
    EXPECT_EQ(OrvaneScheduleItem::fromArchived(back->first().value<platform::ArchivedObject>()).scheduleTime, when);
}
