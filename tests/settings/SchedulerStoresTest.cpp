// Jobs made and changed from the form, the default job of a first sign-in,
// and the notification and cut-off files beside the archive.

#include "SchedulerTestSupport.h"

#include "platform/PropertyList.h"

#include <QCheckBox>
#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QLineEdit>

namespace {

// Asked for under "alice", the user name the fixture signs in with, so a test reads back the file
// the scheduler writes for that account.
QString notificationPath()
{
    return SessionValues::keyPath(QStringLiteral("NotificationDetailsFilePath"), QStringLiteral("alice"));
}
// Same account but another key than the notification path, so the two stores can be read apart.
QString cutoffPath()
{
    return SessionValues::keyPath(QStringLiteral("NotificationDetailsRootFilePath"), QStringLiteral("alice"));
}

} // namespace

// The form is set as a load sets it, quietly: the stores' rules are under
// test here, not the actions a user's change of a control sets off.
class SchedulerFormTest : public SchedulerTest {
protected:
    // The base must run first, as it makes the scheduler whose time field is set here. 20:15
    // differs from the 22:00 that job() gives by default, so a held job at 20:15 is one the form
    // wrote.
    void SetUp() override
    {
        SchedulerTest::SetUp();
        QuietChange::setTime(scheduler().scheduleTimeField(), QTime(20, 15));
    }
    // The tag is the pop-up's index and also the backupType expected in the job: 0 online, 1
    // local, 2 network drive. The restore's kind, 3, comes from setIsRestoreTab instead.
    void chooseKind(int tag) { scheduler().mBackupTypePopUpButton()->setCurrentIndex(tag); }
    // Sets the whole row, the first cells on and the rest off, so nothing is left from an earlier
    // call: 6 leaves just the last day off, 7 leaves none off.
    void selectDays(int count)
    {
        const QList<QCheckBox *> cells = scheduler().mDayMatrix();
        for (int day = 0; day < cells.size(); ++day)
            QuietChange::setChecked(cells.at(day), day < count);
    }
    // Keeps the held order and any duplicates, so comparing the result with a list also checks how
    // many jobs there are.
    QStringList ownersOfKind(int backupType)
    {
        QStringList owners;
        for (const OrvaneScheduleItem &one : heldJobs()) {
            if (one.backupType == backupType)
                owners << one.username;
        }
        return owners;
    }
};

// Of the four online jobs written, the two whose owner ends in the console user and the one owned
// by plain "alice" give way to the new job. Carol's stays because it names another computer user,
// and jobs of the other kinds are untouched.
TEST_F(SchedulerFormTest, ANewOnlineJobIsTheOnlyOneOfItsKindForTheConsoleUser)
{
    writeJobs({job("bob: " + console, 0, 0, "bob"), job("alice: " + console, 0, 0), job("alice", 0, 0),
               job("carol: someone-else", 0, 0, "carol"), job("bob: " + console, 1, 0, "bob"),
               job("bob: " + console, 2, 0, "bob"), job("alice: " + console, 3, 0)});
    // Daily with all seven days is what yields frequency 2 below; fewer days would yield 5, as
    // FormToJob shows.
    QuietChange::setChecked(scheduler().dailyScheduleJobButton(), true);
    selectDays(7);
    scheduler().createNewScheduleFromUI();

    EXPECT_EQ(ownersOfKind(0), (QStringList{"carol: someone-else", "alice: " + console}));
    EXPECT_EQ(ownersOfKind(1), QStringList{"bob: " + console}) << "local jobs stay";
    EXPECT_EQ(ownersOfKind(2), QStringList{"bob: " + console}) << "network-drive jobs stay";
    EXPECT_EQ(ownersOfKind(3), QStringList{"alice: " + console});
    // The new job is appended, so it comes after the restore job that was written last.
    const OrvaneScheduleItem made = heldJobs().last();
    EXPECT_EQ(made.frequency, 2);
    EXPECT_EQ(made.scheduleTime, QDateTime(clock.date(), QTime(20, 15)));
    EXPECT_EQ(made.orvaneUserName, QStringLiteral("alice"));
    EXPECT_EQ(made.profileName, console);
    EXPECT_EQ(made.userAtServer, QStringLiteral("alice@store.example"));
    EXPECT_TRUE(made.isUseSSL);
    EXPECT_FALSE(made.password.isEmpty());
    // "encoded" is the password set at sign-in; the job must hold something that is neither empty
    // nor that text.
    EXPECT_NE(made.password, QStringLiteral("encoded")) << "scrambled";
    // Five jobs are held by now, seven less the three removed plus the new one. Still finding
    // seven in the archive shows that the change was made in memory alone.
    EXPECT_TRUE(archivedJobs().size() == 7) << "nothing saved yet";
}

TEST_F(SchedulerFormTest, FormToJob)
{
    struct Case {
        const char *name;
        bool daily;
        bool immediate;
        int days;
        int tag;
        bool restore;
        // 2 is daily, 5 is selected days and 0 is immediate. An empty list means that no job of
        // the kind may be left.
        QList<int> frequencies; // of the owner's jobs of the kind afterwards
    };
    const Case cases[] = {
        {"7 days: daily", true, false, 7, 0, false, {2}},
        {"6 days: selected days", true, false, 6, 0, false, {5}},
        {"start immediately", false, true, 0, 0, false, {0}},
        {"both off: every job of the kind goes", false, false, 0, 0, false, {}},
        {"local, 6 days", true, false, 6, 1, false, {5}},
        {"restore form, 7 days", true, false, 7, 0, true, {2}},
        {"restore form, both off", false, false, 0, 0, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Two online jobs of the same owner are written so that a change to both would show up as
        // two entries. Writing them anew for each case undoes what the last case changed or
        // deleted.
        writeJobs({job("alice: " + console, 0, 0), job("alice: " + console, 0, 0), job("alice: " + console, 1, 0),
                   job("alice: " + console, 3, 0), job("bob: " + console, 2, 0, "bob")});
        scheduler().setIsRestoreTab(c.restore);
        chooseKind(c.tag);
        QuietChange::setChecked(scheduler().dailyScheduleJobButton(), c.daily);
        QuietChange::setChecked(scheduler().startImmediateJobButton(), c.immediate);
        selectDays(c.days);
        scheduler().updateSchedulerDetails();
        // The restore form ignores the pop-up: its tag stays 0 in those cases, yet the job to look
        // for is of kind 3.
        const int kind = c.restore ? 3 : c.tag;
        QList<int> changed;
        for (const OrvaneScheduleItem &one : heldJobs()) {
            // The time tells a changed job from an untouched one: those written above stand at
            // 22:00, and the form puts 20:15.
            if (one.username == "alice: " + console && one.backupType == kind && one.scheduleTime.time() == QTime(20, 15))
                changed << one.frequency;
        }
        EXPECT_EQ(changed, c.frequencies) << "only the first job of the kind changes";
        // The list of changed jobs would also be empty if the jobs had merely been left at 22:00,
        // so their absence is checked separately.
        if (c.frequencies.isEmpty()) {
            EXPECT_TRUE(ownersOfKind(kind).isEmpty()) << "every job of the kind is deleted";
        }
        EXPECT_EQ(ownersOfKind(2), QStringList{"bob: " + console}) << "others' jobs stay";
        if (c.restore) {
            // job() pairs scheduleType 1 with backupType 3. Had the pop-up's tag 0 been copied
            // into the restore job, the pair would be 1 and 0, which this catches.
            for (const OrvaneScheduleItem &one : heldJobs())
                EXPECT_NE(one.scheduleType == 1 && one.backupType != 3, true) << "a restore job stays the restore's";
        }
    }
}

// Covers the path where updateSchedulerDetails finds no job of the owner to change and has to add
// one. Bob's online job survives here because the new job is of kind 2.
TEST_F(SchedulerFormTest, TheFirstJobOfAKindIsMadeWhenNoneExists)
{
    writeJobs({job("bob: " + console, 0, 0, "bob")});
    chooseKind(2);
    QuietChange::setChecked(scheduler().startImmediateJobButton(), true);
    scheduler().updateSchedulerDetails();
    ASSERT_EQ(ownersOfKind(2), QStringList{"alice: " + console});
    EXPECT_EQ(heldJobs().last().frequency, 0);
    // The clock reads 09:00 on 3 June, and the job gets 3 June at 20:15: an immediate job still
    // takes its time from the form.
    EXPECT_EQ(heldJobs().last().scheduleTime, QDateTime(clock.date(), QTime(20, 15))) << "immediate keeps today";
    EXPECT_EQ(ownersOfKind(0), QStringList{"bob: " + console});
}

TEST_F(SchedulerFormTest, TheDefaultJobAtTheEndOfAMonthIsTheRecommendedEvening)
{
    // Three hours after 23:30 is 02:30 on 1 February, so one start value tests the roll into the
    // next day and the next month. The scheduler's clock reads this member at each call, so
    // assigning it after SetUp works.
    clock = QDateTime(QDate(2026, 1, 31), QTime(23, 30));
    User::sharedUser()->setWebServerIP(QStringLiteral("web.example"));
    scheduler().createDefaultSchedule();
    // Read from the archive, not from memory: unlike createNewScheduleFromUI, the default job is
    // saved at once.
    const QList<OrvaneScheduleItem> saved = archivedJobs();
    ASSERT_EQ(saved.size(), 1);
    const OrvaneScheduleItem &made = saved.first();
    EXPECT_EQ(made.username, "alice: " + console);
    EXPECT_EQ(made.frequency, 2);
    EXPECT_TRUE(made.displayDesktopNotification);
    EXPECT_TRUE(made.shouldStartMissedScheduleBackup);
    EXPECT_EQ(made.quotaServerName, QStringLiteral("web.example"));
    EXPECT_GT(made.scheduleTime, clock);
    // The hour of 02:30 is 2, so a plain three-hour shift would pass the check above and fail
    // here.
    EXPECT_GE(made.scheduleTime.time().hour(), 18) << "an evening, not now plus three hours";
    EXPECT_EQ(made.scheduleTime, scheduler().recommendedCalendarDateForSchedule());
    EXPECT_EQ(session.updatedChannels, QStringList{"Scheduler"});
    EXPECT_TRUE(formCalls.contains(QStringLiteral("setSchedulerUI")));

    // Signed in again: the job is there, and only shown.
    session.updatedChannels.clear();
    // The channel list was emptied first, so its staying empty shows that the second call
    // announced nothing.
    scheduler().createDefaultSchedule();
    EXPECT_EQ(archivedJobs().size(), 1);
    EXPECT_TRUE(session.updatedChannels.isEmpty());
    // The user object is shared and signOutAlice clears just the two names, so this address has to
    // be put back here.
    User::sharedUser()->setWebServerIP(QString());
}

TEST_F(SchedulerFormTest, NotificationDetails)
{
    // The form is set to the opposite of the defaults, email on and desktop off, so a value in the
    // file tells which of the two it came from.
    QuietChange::setChecked(scheduler().enableEmailIDNotificationForScheduleJobPreferenceButton(), true);
    scheduler().mUserEmailField()->setText(QStringLiteral("me@example.com"));
    QuietChange::setChecked(scheduler().desktopNotificationButton(), false);
    QuietChange::setChecked(scheduler().shouldStartMissedScheduleBackupButton(), false);
    QuietChange::setChecked(scheduler().notifyMe()->button(1), true);

    // The window's close with no file: the defaults only.
    scheduler().writeNotificationDetails();
    QVariantMap details = platform::PropertyList::readDictionary(notificationPath());
    // The form says 1 for email and 0 for desktop; finding 0 and 1 shows it was not consulted.
    EXPECT_EQ(details.value("emailEnableState").toInt(), 0);
    EXPECT_EQ(details.value("desktopNotfnState").toInt(), 1);
    EXPECT_FALSE(details.contains("notifyMe"));

    // A save with no file: the defaults, then the form over them.
    QFile::remove(notificationPath());
    // With the local kind chosen, the form's email and notify choices go to the keys ending in
    // OfLocal, while desktopNotfnState has no such ending and is overwritten.
    chooseKind(1);
    ASSERT_TRUE(scheduler().saveSchedulerDetails());
    details = platform::PropertyList::readDictionary(notificationPath());
    EXPECT_EQ(details.value("emailEnableStateOfLocal").toInt(), 1);
    EXPECT_EQ(details.value("emailIDsOfLocal").toString(), QStringLiteral("me@example.com"));
    EXPECT_EQ(details.value("notifyMeOfLocal").toInt(), 1);
    EXPECT_EQ(details.value("desktopNotfnState").toInt(), 0);
    EXPECT_EQ(details.value("emailEnableState").toInt(), 0) << "the online choice stays the default";
    EXPECT_EQ(session.updatedChannels, QStringList{"Scheduler"});

    // The restore form: its own keys, the others carried over.
    scheduler().setIsRestoreTab(true);
    // A new address, so the restore's key can be told from the local one saved before.
    scheduler().mUserEmailField()->setText(QStringLiteral("restore@example.com"));
    scheduler().writeNotificationDetails();
    details = platform::PropertyList::readDictionary(notificationPath());
    EXPECT_EQ(details.value("emailIDsOfRestore").toString(), QStringLiteral("restore@example.com"));
    EXPECT_EQ(details.value("startMissedJobState").toInt(), 0) << "carried over";
    EXPECT_EQ(details.value("emailIDsOfLocal").toString(), QStringLiteral("me@example.com"))
        << "the file holds every local key: carried over";
    EXPECT_EQ(details.value("emailIDsOfNetworkDrive").toString(), QString()) << "kept";
    // Reading a missing key also gives an empty string, so the check above needs this one to prove
    // the key was kept.
    EXPECT_TRUE(details.contains("emailIDsOfNetworkDrive"));

    // The restore form over a file without the missed-job key keeps it at 1.
    platform::PropertyList::write(notificationPath(), QVariantMap{{"emailIDs", "x@y.z"}});
    scheduler().writeNotificationDetails();
    details = platform::PropertyList::readDictionary(notificationPath());
    // The form's missed-job box is off, so the 1 cannot have come from the form.
    EXPECT_EQ(details.value("startMissedJobState").toInt(), 1);
    EXPECT_EQ(details.value("emailIDs").toString(), QStringLiteral("x@y.z"));
    EXPECT_EQ(details.value("emailIDsOfLocal").toString(), QStringLiteral("restore@example.com"))
        << "without the local keys the form's choices stand for them";
}

TEST_F(SchedulerFormTest, CutoffFile)
{
    QuietChange::setChecked(scheduler().enableCutoffForScheduleJobPreferenceButton(), true);
    const QDateTime at(clock.date(), QTime(6, 45));
    QuietChange::setDateTime(scheduler().cutoffTime(), at);
    // One save with the network-drive kind chosen fills the keys of all three kinds; the empty
    // prefix below is the online one.
    chooseKind(2);
    scheduler().saveCutoffDetails();
    QVariantMap details = platform::PropertyList::readDictionary(cutoffPath());
    for (const char *prefix : {"", "Local", "NetworkDrive"}) {
        SCOPED_TRACE(prefix);
        EXPECT_TRUE(details.value(QLatin1String(prefix) + "EnableCutoffTimeKey").toBool());
        EXPECT_EQ(details.value(QLatin1String(prefix) + "CutoffTimeKey").toDateTime().toLocalTime(), at);
    }

    // The switch is turned off before the restore save, so any write would turn the stored true
    // into false.
    QuietChange::setChecked(scheduler().enableCutoffForScheduleJobPreferenceButton(), false);
    scheduler().setIsRestoreTab(true);
    chooseKind(0);
    scheduler().saveCutoffDetails();
    details = platform::PropertyList::readDictionary(cutoffPath());
    EXPECT_TRUE(details.value("EnableCutoffTimeKey").toBool()) << "the restore form writes no cut-off of its own";
    scheduler().setIsRestoreTab(false);
    // The same form off the restore tab does write, and with kind 0 it changes the online key
    // while the local one keeps its true.
    scheduler().saveCutoffDetails();
    details = platform::PropertyList::readDictionary(cutoffPath());
    EXPECT_FALSE(details.value("EnableCutoffTimeKey").toBool());
    EXPECT_TRUE(details.value("LocalEnableCutoffTimeKey").toBool());
}
