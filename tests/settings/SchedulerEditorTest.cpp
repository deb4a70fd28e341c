// The schedule editor: the form filled from the stored jobs and files, the
// administrator locks, edits while a job runs, the e-mail check, the save
// with its alert message, the monitor's list and the over-installation.

#include "DaemonStandIn.h"
#include "SchedulerTestSupport.h"
#include "../foundation_widgets/ScreenshotFolder.h"

#include "foundation/config/HCLocalizedString.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// Works on its own copy, so the caller's job stays as it was. The date is fixed because the form
// tests compare only the time.
OrvaneScheduleItem withDays(OrvaneScheduleItem item, int frequency, const QStringList &days, const QTime &at)
{
    item.frequency = frequency;
    item.selectedDaysForSchedule = days;
    item.scheduleTime = QDateTime(QDate(2026, 6, 4), at);
    return item;
}

class SchedulerEditorTest : public SchedulerTest {
protected:
    QString mine() const { return "alice: " + console; }
    // The notification and cut-off files belong to one account, here alice, while the locks file
    // below is one for the whole application.
    static QString detailsPath() { return SessionValues::keyPath("NotificationDetailsFilePath", "alice"); }
    static QString cutoffPath() { return SessionValues::keyPath("NotificationDetailsRootFilePath", "alice"); }
    static QString locksPath() { return SessionValues::applicationFile(ApplicationFile::lockDetailsPath); }
    // The folder is made first, as the file may be the first one in it. A failed write ends only
    // this helper, though the test is marked as failed.
    static void writePlist(const QString &path, const QVariantMap &content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(platform::PropertyList::write(path, content));
    }
    // Gives the tags of the ticked cells in the order of the matrix, in the same form as a job's
    // selected days, so the two lists can be compared directly.
    QStringList checkedDays()
    {
        QStringList days;
        for (QCheckBox *cell : scheduler().mDayMatrix()) {
            if (cell->isChecked())
                days << cell->property("tag").toString();
        }
        return days;
    }
    // Reads the stored archive and not the jobs the controller holds, so it shows what a save
    // really wrote. Callers take value(0), which gives a default job when none of that kind is
    // found.
    QList<OrvaneScheduleItem> archivedOfKind(int backupType)
    {
        QList<OrvaneScheduleItem> found;
        for (const OrvaneScheduleItem &item : archivedJobs()) {
            if (item.backupType == backupType)
                found << item;
        }
        return found;
    }
};

} // namespace

TEST_F(SchedulerEditorTest, TheBackupFormShowsTheJobOfTheChosenKind)
{
    const OrvaneScheduleItem online = withDays(job(mine(), 0, 0), 2, {"0", "1", "2", "3", "4", "5", "6"}, QTime(22, 0));
    const OrvaneScheduleItem local = withDays(job(mine(), 1, 0), 5, {"1", "3", "5"}, QTime(7, 30));
    const OrvaneScheduleItem drive = withDays(job(mine(), 2, 0), 5, {"0", "1", "2", "3", "4", "5", "6"}, QTime(12, 15));
    // The restore's job is never the backup form's, even with a backup tag.
    OrvaneScheduleItem restore = withDays(job(mine(), 3, 0), 5, {"6"}, QTime(1, 0));
    writeJobs({online, local, drive, restore});
    // The bare keys belong to the online backup and those ending in "OfLocal" to the local one.
    // The network drive has no keys of its own here, so its e-mail notice must be off and its
    // choice 0. The desktop notice is expected on for all three kinds.
    writePlist(detailsPath(), {{"emailEnableState", 1}, {"emailIDs", "a@example.com"}, {"desktopNotfnState", 1},
                               {"startMissedJobState", 2}, {"emailEnableStateOfLocal", 0}, {"notifyMeOfLocal", 1}});
    struct Case {
        int tag;
        QTime time;
        QStringList days;
        QString dailyTitle;
        bool email;
        int notifyMe;
    };
    // The title follows the days and not the frequency: the network-drive job has frequency 5 like
    // the local one, but with all seven days it reads "Daily schedule", while three days give
    // "Week-Day(s)".
    const Case cases[] = {
        {0, QTime(22, 0), {"0", "1", "2", "3", "4", "5", "6"}, "Daily schedule", true, 0},
        {1, QTime(7, 30), {"1", "3", "5"}, "Week-Day(s)", false, 1},
        {2, QTime(12, 15), {"0", "1", "2", "3", "4", "5", "6"}, "Daily schedule", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        // Choosing the kind fills the whole form again, so each row also shows that nothing of the
        // kind before stays behind.
        scheduler().SelectOnlineMenuItem(c.tag);
        EXPECT_EQ(scheduler().scheduleTimeField()->time(), c.time);
        EXPECT_EQ(checkedDays(), c.days);
        EXPECT_TRUE(scheduler().dailyScheduleJobButton()->isChecked());
        EXPECT_EQ(scheduler().dailyScheduleJobButton()->text(), c.dailyTitle);
        EXPECT_EQ(scheduler().enableEmailIDNotificationForScheduleJobPreferenceButton()->isChecked(), c.email);
        // The address field can be edited only while the e-mail notice is on.
        EXPECT_EQ(scheduler().mUserEmailField()->isEnabled(), c.email);
        EXPECT_EQ(scheduler().notifyMe()->checkedId(), c.notifyMe);
        EXPECT_TRUE(scheduler().desktopNotificationButton()->isChecked());
        // Only 1 turns the missed-job option on.
        EXPECT_FALSE(scheduler().shouldStartMissedScheduleBackupButton()->isChecked());
    }
    EXPECT_EQ(scheduler().mScheduleTypeTextField()->text(), "Schedule backup");
}

TEST_F(SchedulerEditorTest, ShowingAJobWithoutDaysRemovesNothing)
{
    writeJobs({withDays(job(mine(), 0, 0), 5, {}, QTime(22, 0))});
    scheduler().setSchedulerUI(scheduler().orvaneSchedulerDetailsForCurrentUser());
    // Filling the form leaves the daily box unticked, since the job has no days. A user who
    // unticks that box deletes the job, and filling must not be taken for that.
    EXPECT_FALSE(scheduler().dailyScheduleJobButton()->isChecked());
    EXPECT_EQ(heldJobs().size(), 1);
    // The save writes the jobs the controller holds, so a job lost while the form was filled would
    // be gone from the archive here.
    scheduler().saveChanges();
    EXPECT_EQ(archivedJobs().size(), 1) << "the next save keeps the job";
}

TEST_F(SchedulerEditorTest, TheRestoreFormAndOlderNotificationFiles)
{
    // The online job has other days and another time, so 3:45 with days 2 and 4 can only come from
    // the restore's job.
    writeJobs({withDays(job(mine(), 3, 0), 5, {"2", "4"}, QTime(3, 45)),
               withDays(job(mine(), 0, 0), 2, {"0", "1", "2", "3", "4", "5", "6"}, QTime(22, 0))});
    struct Case {
        const char *name;
        QVariantMap details;
        bool desktop;
    };
    // The first two files have four and five entries and no restore keys. The desktop notice shows
    // as on for them although "desktopNotfnState" is 0. The third has six entries, and its own
    // restore key with 0 turns the notice off.
    const Case cases[] = {
        {"four entries", {{"emailEnableState", 0}, {"emailIDs", ""}, {"desktopNotfnState", 0}, {"notifyMe", 0}}, true},
        {"five entries",
         {{"emailEnableState", 0}, {"emailIDs", ""}, {"desktopNotfnState", 0}, {"notifyMe", 0}, {"x", 0}},
         true},
        {"restore keys, notice off",
         {{"emailEnableStateOfRestore", 1}, {"emailIDsOfRestore", "r@example.com"}, {"notifyMeOfRestore", 1},
          {"desktopNotfnStateOfRestore", 0}, {"restoreStartMissedJobState", 1}, {"emailIDs", ""}},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writePlist(detailsPath(), c.details);
        // The tab flag is set before the form is filled, as the running application would have it
        // when the restore tab is open.
        scheduler().setIsRestoreTab(true);
        scheduler().setRestoreScheduleerUI();
        EXPECT_EQ(scheduler().desktopNotificationButton()->isChecked(), c.desktop);
        EXPECT_EQ(scheduler().mScheduleTypeTextField()->text(), "Schedule restore");
        EXPECT_EQ(scheduler().mStartTimeLabel()->text(), "Restore Start Time");
        EXPECT_TRUE(scheduler().enableCutoffForScheduleJobPreferenceButton()->isHidden());
        EXPECT_EQ(scheduler().scheduleTimeField()->time(), QTime(3, 45));
        EXPECT_EQ(checkedDays(), (QStringList{"2", "4"}));
    }
    // These values come from the last row, the only one with restore keys, so that row has to stay
    // at the end of the table.
    EXPECT_EQ(scheduler().mUserEmailField()->text(), "r@example.com");
    EXPECT_EQ(scheduler().notifyMe()->checkedId(), 1);
    EXPECT_TRUE(scheduler().shouldStartMissedScheduleBackupButton()->isChecked());
}

TEST_F(SchedulerEditorTest, ACutoffThatIsNotOnShowsFiveInTheMorningAndStoresIt)
{
    const QDateTime stored(QDate(2026, 1, 2), QTime(23, 10));
    // Both kinds have 23:10 stored and differ only in the switch, so what happens to the time
    // depends on the switch alone.
    writePlist(cutoffPath(), {{"EnableCutoffTimeKey", 0}, {"CutoffTimeKey", stored},
                              {"LocalEnableCutoffTimeKey", 1}, {"LocalCutoffTimeKey", stored}});
    scheduler().setCutOffUI();
    EXPECT_FALSE(scheduler().enableCutoffForScheduleJobPreferenceButton()->isChecked());
    EXPECT_EQ(scheduler().cutoffTime()->time(), QTime(5, 0));
    // Showing the form also writes: the stored 23:10 of the cut-off that is off is replaced by
    // 5:00 in the file.
    EXPECT_EQ(platform::PropertyList::readDictionary(cutoffPath()).value("CutoffTimeKey").toDateTime().time(),
              QTime(5, 0));

    // Index 1 takes the keys with the "Local" prefix. Their switch is on, so 23:10 is shown, which
    // also means that the write above left the local time alone.
    scheduler().mBackupTypePopUpButton()->setCurrentIndex(1);
    scheduler().setCutOffUI();
    EXPECT_TRUE(scheduler().enableCutoffForScheduleJobPreferenceButton()->isChecked());
    EXPECT_EQ(scheduler().cutoffTime()->time(), QTime(23, 10));
    EXPECT_TRUE(scheduler().cutoffTime()->isEnabled());
}

TEST_F(SchedulerEditorTest, AdministratorLocksByKindOfJob)
{
    struct Case {
        const char *name;
        QVariantMap locks;
        int tag;
        bool restore;
        bool frequencyLocked, emailLocked, timeLocked;
    };
    // Keys ending in "LB" lock the local form, those ending in "DB" the online and the restore
    // form, and neither touches the network-drive form. In the restore row the list still stands
    // on local (1), so the tab flag has to win over the chosen kind.
    const Case cases[] = {
        {"local form, frequency locked", {{"freqLB", true}}, 1, false, true, false, false},
        {"network-drive form: nothing is locked", {{"freqLB", true}, {"freqDB", true}, {"emailDB", true}}, 2, false,
         false, false, false},
        {"online form, e-mail and time", {{"emailDB", true}, {"nxttrftimeDB", true}, {"freqLB", true}}, 0, false,
         false, true, true},
        {"restore form takes the online keys", {{"freqDB", true}}, 1, true, true, false, false},
        {"a false key unlocks", {{"freqDB", false}}, 0, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writePlist(locksPath(), c.locks);
        // Takes back the locks of the row before, since locking alone is not relied on to enable
        // the controls again.
        scheduler().resetUI();
        scheduler().mBackupTypePopUpButton()->setCurrentIndex(c.tag);
        scheduler().setIsRestoreTab(c.restore);
        // True says that a locks file was there, not that something is locked: the network-drive
        // row and the row with a false key expect it too.
        EXPECT_TRUE(scheduler().lockSchedulerDetails());
        EXPECT_EQ(scheduler().dailyScheduleJobButton()->isEnabled(), !c.frequencyLocked);
        // The frequency lock covers the daily box, the start-immediately box and the days
        // together, as each of them changes when the job runs.
        EXPECT_EQ(scheduler().startImmediateJobButton()->isEnabled(), !c.frequencyLocked);
        EXPECT_EQ(scheduler().mDayMatrix().first()->isEnabled(), !c.frequencyLocked);
        EXPECT_EQ(scheduler().frequencyLock()->isHidden(), !c.frequencyLocked);
        EXPECT_EQ(scheduler().enableEmailIDNotificationForScheduleJobPreferenceButton()->isEnabled(), !c.emailLocked);
        EXPECT_EQ(scheduler().emailLock()->isHidden(), !c.emailLocked);
        EXPECT_EQ(scheduler().scheduleTimeField()->isEnabled(), !c.timeLocked);
        EXPECT_EQ(scheduler().timeLock()->isHidden(), !c.timeLocked);
    }
    QFile::remove(locksPath());
    scheduler().resetUI();
    EXPECT_FALSE(scheduler().lockSchedulerDetails()) << "no file: nothing applies";
    EXPECT_TRUE(scheduler().dailyScheduleJobButton()->isEnabled());
}

TEST_F(SchedulerEditorTest, EmailAddressesAreCheckedWhenNoticesAreOn)
{
    struct Case {
        const char *typed;
        bool on;
        bool valid;
        const char *shown;
    };
    // A semicolon is accepted and rewritten as a comma, so "a; b" becomes "a, b". A comma at the
    // end leaves an empty address and is refused, as are a one-letter ending and a space at the
    // end, while a leading tab passes. Refused text stays as typed, so that the user can correct
    // it. With the notice off nothing is checked.
    const Case cases[] = {
        {"a@example.com; b@example.org", true, true, "a@example.com, b@example.org"},
        {"a@example.com,", true, false, "a@example.com,"},
        {"a@example.c", true, false, "a@example.c"},
        {"a@example.com ", true, false, "a@example.com "},
        {"\tA.B+c@Sub.Example.COM", true, true, "\tA.B+c@Sub.Example.COM"},
        {"not an address", false, true, "not an address"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // The messages add up over the rows, so they are cleared to count only this row's. A
        // refusal must ask exactly once.
        session.clicks.asked.clear();
        scheduler().enableEmailIDNotificationForScheduleJobPreferenceButton()->setChecked(c.on);
        scheduler().mUserEmailField()->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(scheduler().shouldValidEmail(), c.valid);
        EXPECT_EQ(scheduler().mUserEmailField()->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(session.clicks.messages(),
                  c.valid ? QStringList() : QStringList{"Please enter valid email address"});
    }
}

TEST_F(SchedulerEditorTest, SavesKeepEditsAndReachTheShownKindOnly)
{
    OrvaneScheduleItem online = withDays(job(mine(), 0, 0), 2, {"0", "1", "2", "3", "4", "5", "6"}, QTime(22, 0));
    online.sendEmailNotification = true;
    online.emailids = "old@example.com";
    OrvaneScheduleItem restore = withDays(job(mine(), 3, 0), 5, {"2"}, QTime(3, 0));
    writeJobs({online, restore});
    // The file and the job hold the same address, so the new one below is the only difference the
    // save can find.
    writePlist(detailsPath(), {{"emailEnableState", 1}, {"emailIDs", "old@example.com"}, {"notifyMe", 0}});
    scheduler().SelectOnlineMenuItem(0);

    // A refused address keeps the form dirty and writes nothing.
    scheduler().setIsDirtyWindow(true);
    // An address without a domain fails the check, and the save has to stop before it writes. The
    // button stays enabled so that the user can try again.
    scheduler().mUserEmailField()->setText("broken@");
    scheduler().saveChanges();
    EXPECT_TRUE(scheduler().isDirtyWindow());
    EXPECT_TRUE(scheduler().SaveChangesButton()->isEnabled());
    EXPECT_EQ(archivedOfKind(0).value(0).emailids, "old@example.com");

    // A change of the addresses alone reaches the job.
    scheduler().mUserEmailField()->setText("new@example.com");
    // No day, time or box was changed, so the address has to reach the job even when the schedule
    // itself is the same.
    scheduler().saveChanges();
    EXPECT_FALSE(scheduler().isDirtyWindow());
    EXPECT_EQ(archivedOfKind(0).value(0).emailids, "new@example.com");
    EXPECT_FALSE(scheduler().SaveChangesButton()->isEnabled()) << "until the saved-changes box goes";
    EXPECT_TRUE(waitForCondition([this] { return scheduler().SaveChangesButton()->isEnabled(); }));

    // The restore form's addresses stay off the backup jobs.
    scheduler().setIsRestoreTab(true);
    scheduler().setRestoreScheduleerUI();
    scheduler().enableEmailIDNotificationForScheduleJobPreferenceButton()->setChecked(true);
    scheduler().mUserEmailField()->setText("restore@example.com");
    // Both jobs belong to the same account. The save may write the address only to the kind on
    // show, so kind 3 changes and kind 0 keeps the one from the save before.
    scheduler().saveChanges();
    EXPECT_EQ(archivedOfKind(0).value(0).emailids, "new@example.com");
    EXPECT_EQ(archivedOfKind(3).value(0).emailids, "restore@example.com");
}

TEST_F(SchedulerEditorTest, EditsWhileTheShownJobRuns)
{
    const OrvaneScheduleItem running = withDays(job(mine(), 0, 1), 2, {"0", "1", "2", "3", "4", "5", "6"}, QTime(22, 0));
    int stops = 0;
    // Counts the requests to stop the running job. The count must stay 0 after "No" and reach 1
    // after "Yes".
    QObject::connect(&scheduler(), &SchedulerController::stopProcessRequested, &context, [&stops] { ++stops; });
    const QString statePath = SessionValues::applicationFile(ApplicationFile::SchedulerState);

    // "No" puts the stored days back.
    writeJobs({running});
    scheduler().SelectOnlineMenuItem(0);
    session.clicks.script = {"No"};
    // The job has all seven days, so this click unticks one and raises the question. After "No"
    // all seven must be ticked again.
    scheduler().mDayMatrix().at(3)->click();
    EXPECT_EQ(checkedDays().size(), 7);
    EXPECT_EQ(stops, 0);

    // "Yes" to switching daily off deletes the job and stops it.
    QFile::remove(statePath);
    session.clicks.script = {"Yes"};
    // The box is ticked, as the job has days, so the click switches the daily schedule off.
    // Agreeing drops the job, requests the stop and writes the state file, which was removed above
    // so that its content can only come from here.
    scheduler().dailyScheduleJobButton()->click();
    EXPECT_EQ(stops, 1);
    QFile state(statePath);
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    EXPECT_EQ(state.readAll(), "3");
    EXPECT_TRUE(heldJobs().isEmpty());

    // A new time on a running immediate job is not taken.
    OrvaneScheduleItem immediate = running;
    immediate.frequency = 0;
    // Eight o'clock is the time the job started with. It differs from the 18:00 typed below, so
    // the check can tell which of the two was kept.
    immediate.scheduleTime = QDateTime(QDate(2026, 6, 3), QTime(8, 0));
    writeJobs({immediate});
    scheduler().SelectOnlineMenuItem(0);
    scheduler().scheduleTimeField()->setTime(QTime(18, 0));
    // Takes over the edited time as the form would. For a running immediate job both the field and
    // the archive have to be back at 8:00.
    scheduler().editSchedule();
    EXPECT_EQ(scheduler().scheduleTimeField()->time(), QTime(8, 0));
    EXPECT_EQ(archivedJobs().value(0).scheduleTime.time(), QTime(8, 0));
}

TEST_F(SchedulerEditorTest, TheOverInstallationAddsOneNetworkDriveJob)
{
    // Bob's job stands for another account. The new job must be made from the owner's, and bob's
    // must still be counted afterwards: two jobs plus one network-drive job make three.
    writeJobs({withDays(job(mine(), 0, 0), 5, {"1", "2"}, QTime(21, 0)), job("bob: " + console, 0, 0, "bob")});
    writePlist(detailsPath(), {{"emailEnableState", 1}, {"emailIDs", "a@example.com"}, {"notifyMe", 1},
                               {"desktopNotfnState", 0}, {"startMissedJobState", 0}});
    writePlist(cutoffPath(), {{"EnableCutoffTimeKey", true}, {"CutoffTimeKey", QDateTime(QDate(2026, 1, 1), QTime(6, 0))}});
    // The second run finds the job the first one added. It must not add another, so the counts
    // stay at one network-drive job and three in all.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        scheduler().setNetworkDriveScheduleDuringOverInstallation();
        const QList<OrvaneScheduleItem> drives = archivedOfKind(2);
        ASSERT_EQ(drives.size(), 1);
        EXPECT_EQ(drives.first().username, mine());
        EXPECT_EQ(drives.first().selectedDaysForSchedule, (QStringList{"1", "2"}));
        EXPECT_EQ(drives.first().processReferenceFile,
                  SessionValues::applicationFile(ApplicationFile::networkDriveBackupSetPath));
        EXPECT_EQ(archivedJobs().size(), 3);
    }
    // The online backup's notice settings are copied to the network-drive keys.
    // "startMissedJobState" was written as 0 above and has to be 1 afterwards, so the installation
    // also turns that option on.
    const QVariantMap details = platform::PropertyList::readDictionary(detailsPath());
    EXPECT_EQ(details.value("emailIDsOfNetworkDrive"), "a@example.com");
    EXPECT_EQ(details.value("notifyMeOfNetworkDrive").toInt(), 1);
    EXPECT_EQ(details.value("startMissedJobState").toInt(), 1);
    EXPECT_TRUE(platform::PropertyList::readDictionary(cutoffPath()).value("NetworkDriveEnableCutoffTimeKey").toBool());
}

TEST_F(SchedulerEditorTest, TheGuideShowsOnceAndHidesItself)
{
    // The guide shows only while this flag is clear, and showing it sets the flag. That is why the
    // second call below does nothing.
    scheduler().setMSchedulerGuideCalledOnce(false);
    scheduler().displaySchedulerGuide(true);
    EXPECT_FALSE(scheduler().guideImages().first()->isHidden());
    EXPECT_EQ(scheduler().guideImages().first()->objectName(), "ove_sched_vh01.png");
    // Nothing is called here to hide the guide. It has to go by itself while the wait runs the
    // event loop.
    EXPECT_TRUE(waitForCondition([this] { return scheduler().guideImages().first()->isHidden(); }));
    scheduler().displaySchedulerGuide(true);
    EXPECT_TRUE(scheduler().guideImages().first()->isHidden()) << "once while the flag stays set";
}

TEST_F(SchedulerEditorTest, TheMonitorsListOfJobs)
{
    int launches = 0;
    QObject::connect(&scheduler(), &SchedulerController::launchMonitorRequested, &context, [&launches] { ++launches; });
    const QString marker = SessionValues::keyPath("ApplicationRootFolderPath") + "/viewManageScheduleJobs";
    // A marker left from before would satisfy the checks below, so it is removed and the file can
    // only come from this call.
    QFile::remove(marker);
    scheduler().viewManageScheduleJobs();
    EXPECT_EQ(launches, 1);
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "viewManageScheduleJobs");
    // The monitor reads it as a member of the shared group.
    EXPECT_EQ(QFileInfo(marker).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::ReadGroup);
}

TEST_F(SchedulerEditorTest, HelpPage)
{
    scheduler().onlineHelp();
    // Ends the test when no page was opened, because first() on an empty list is not allowed.
    ASSERT_EQ(session.openedPages.size(), 1);
    // On the service's web site, as every help page.
    EXPECT_EQ(session.openedPages.first(), QUrl("https://www.orvane.com/help/Mac/scheduler.htm"));
}

// A translation may cut the notify-on-failure title short; the cut German
// title carries the whole one as its tooltip.
TEST_F(SchedulerEditorTest, TheCutGermanNotifyTitleGetsItsWholeTitleAsTooltip)
{
    struct Case {
        const char *title;
        const char *tooltip;
    };
    // Only the cut title needs a tooltip. A whole title, German or English, must have none, as the
    // tooltip would just repeat it.
    for (const Case c : {Case{"Benachrichtigung bei Feh...", "Benachrichtigung bei Fehlschlagen"},
                         Case{"Benachrichtigung bei Fehlschlagen", ""}, Case{"Notify on failure", ""}}) {
        SCOPED_TRACE(c.title);
        env.setKey("Notify on failure", c.title);
        // Built after the key is set, so that its buttons take the title of this row. The
        // fixture's own controller is not used here.
        SchedulerController translated;
        QAbstractButton *onFailure = translated.notifyMe()->button(1);
        EXPECT_EQ(onFailure->text(), c.title);
        EXPECT_EQ(onFailure->toolTip(), c.tooltip);
    }
}

TEST_F(SchedulerEditorTest, LockIconsTakeTheLightLookAgainOnEveryAppearance)
{
    // All lock icons but the start time's, which is checked apart because it keeps "lock_new" in
    // the dark look too.
    const QList<QLabel *> others{scheduler().frequencyLock(), scheduler().cutoffLock(), scheduler().emailLock(),
                                 scheduler().notifyLock(), scheduler().missSchLock()};
    scheduler().setLockButtonsImageForDarkMode(true);
    // One name for five labels means that they all show the same image; a label left out would add
    // a second name.
    EXPECT_EQ(imageNames(others), QStringList{"lock_icon_white"});
    EXPECT_EQ(scheduler().timeLock()->property("imageName"), "lock_new") << "the start time's keeps its own";
    // Called right after the dark look and with no look given, yet the icons must be back at the
    // light one.
    scheduler().themeChanged();
    EXPECT_EQ(imageNames(others), QStringList{"lock_new"});
}

// The alert message of a save, as the daemon receives it.
class RegisterAlertsTest : public SchedulerEditorTest {
protected:
    void SetUp() override
    {
        SchedulerEditorTest::SetUp();
        ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString()));
        session.daemon().connectToDaemon();
        ASSERT_TRUE(daemon.waitForClient());
        ASSERT_TRUE(waitForCondition([this] { return session.daemon().connected(); }));
    }
    // The "Data" of the last "RegisterAlerts", nothing when none came once
    // the marker that follows the save has arrived.
    std::optional<QVariantList> sentAlerts()
    {
        // The marker is sent after the save over the same connection, so an alert message from
        // that save must arrive before it. That makes "nothing was sent" certain without waiting
        // for a fixed time.
        session.daemon().sendDataTag({{"type", "Marker"}}, 0);
        waitForCondition([this] { return !daemon.receivedOfType("Marker").isEmpty(); });
        const QList<QVariantMap> sent = daemon.receivedOfType("RegisterAlerts");
        // Cleared once the list is copied, so that the next call sees only what a later save
        // sends.
        daemon.clearReceived();
        if (sent.isEmpty())
            return std::nullopt;
        // Keeps the whole message for tests that look at more than the alerts. It is left as it
        // was when no message came.
        lastData = sent.last().value("data").toMap();
        return lastData.value("Data").toList();
    }
    DaemonStandIn daemon;
    QVariantMap lastData;
};

TEST_F(RegisterAlertsTest, ByAccountKindStatusFileAndJobs)
{
    const QString statusPath = SessionValues::keyPath("lastOperationStatus");
    // The same alert text goes out to raise the alert and to withdraw it; the operation flag is
    // true for the first and false for the second.
    const auto noJobs = [](bool raise) {
        return QVariantMap{{"AlertString", "There are no scheduled jobs"}, {"AlertOperation", raise}};
    };
    struct Case {
        const char *name;
        bool subAccount, superAccount;
        std::optional<QVariantMap> status;
        bool hasJob;
        std::optional<QVariantList> sent;
    };
    // An alert goes out only when the state changes. With 203 already raised and a job present it
    // is withdrawn, and with 203 missing and no job it is raised. An administrator without a
    // status file gets it raised when there is no job, and nothing is sent when there is one. A
    // status file without the array sends nothing.
    const Case cases[] = {
        {"plain account", false, false, std::nullopt, false, std::nullopt},
        {"administrator, no status file, no job", false, true, std::nullopt, false, QVariantList{noJobs(true)}},
        {"administrator, no status file, a job", false, true, std::nullopt, true, std::nullopt},
        {"sub-account, 203 raised, a job", true, false, QVariantMap{{"AlertsArray", QVariantList{101, 203}}}, true,
         QVariantList{noJobs(false)}},
        {"sub-account, 203 not raised, no job", true, false, QVariantMap{{"AlertsArray", QVariantList{101}}}, false,
         QVariantList{noJobs(true)}},
        {"sub-account, no alerts array", true, false, QVariantMap{{"Other", 1}}, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        User::sharedUser()->setMIsSubAccount(c.subAccount);
        session.state().flags.isSuperAccount = c.superAccount;
        QFile::remove(statusPath);
        if (c.status)
            writePlist(statusPath, *c.status);
        writeJobs(c.hasJob ? QList<OrvaneScheduleItem>{withDays(job(mine(), 0, 0), 2, {"1"}, QTime(22, 0))}
                           : QList<OrvaneScheduleItem>{});
        // Loads the row's jobs into the controller, as the save works on the jobs it holds and not
        // on the file just written.
        scheduler().SelectOnlineMenuItem(0);
        daemon.clearReceived();
        scheduler().saveChanges();
        // An unset value means that no message came, which differs from a message with an empty
        // list of alerts.
        EXPECT_EQ(sentAlerts(), c.sent);
    }
    // The shared user is not part of this fixture, so the flag is put back for whichever test runs
    // next.
    User::sharedUser()->setMIsSubAccount(false);
}

TEST_F(RegisterAlertsTest, AClickedNoticeIsCarriedByEveryLaterSave)
{
    User::sharedUser()->setMIsSubAccount(true);
    // With a job in the archive the alert about missing jobs is not raised, so the clicked notice
    // is the only alert expected.
    writeJobs({withDays(job(mine(), 0, 0), 2, {"1"}, QTime(22, 0))});
    scheduler().SelectOnlineMenuItem(0);
    // Ticked by code first, which does not count as a click. The click that follows is then
    // certain to turn the box off.
    scheduler().desktopNotificationButton()->setChecked(true);
    scheduler().desktopNotificationButton()->click(); // now off
    const QVariantList expected{
        QVariantMap{{"AlertString", "Show desktop notification option is not selected"}, {"AlertOperation", true}}};
    // Nothing is clicked between the two saves. The second must send the same alert again, so the
    // first may not use it up.
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        scheduler().saveChanges();
        EXPECT_EQ(sentAlerts(), expected);
    }
    EXPECT_EQ(lastData.value("ProfileName"), console);
    EXPECT_EQ(lastData.value("UserName"), "alice");
    User::sharedUser()->setMIsSubAccount(false);
}

// The editor's backup, restore and locked local forms offscreen, for a
// person to look at (kept in ORVANE_SCREENSHOT_DIR when it is set).
// The tab names the scheduler; the form's own title "Scheduler" stands only
// beside the way back to the Local Backup pane.
TEST_F(SchedulerEditorTest, ThePaneTitleStandsOnlyBesideTheWayBack)
{
    QWidget *view = scheduler().view();
    const auto titleShown = [view] {
        // Asks whether a label would be visible inside the view, since the view itself is not
        // shown in this test and isVisible() would be false for all labels.
        const QList<QLabel *> labels = view->findChildren<QLabel *>();
        return std::any_of(labels.cbegin(), labels.cend(), [view](const QLabel *label) {
            return label->text() == QLatin1String("Scheduler") && label->isVisibleTo(view);
        });
    };
    QPushButton *back = scheduler().mBackToLocalBackupButton();
    EXPECT_FALSE(titleShown());
    scheduler().showBackupButton();
    EXPECT_TRUE(back->isVisibleTo(view));
    EXPECT_TRUE(titleShown());
    // Hiding the way back has to take the title along, or the form would repeat the name the tab
    // already shows.
    scheduler().hideBackButton();
    EXPECT_FALSE(titleShown());
}

TEST_F(SchedulerEditorTest, RendersTheForms)
{
    const ScreenshotFolder folder;
    // The size is fixed so that pictures of different runs can be compared, and the events are
    // processed before the grab so that the layout has been applied.
    const auto save = [&](const QString &name) {
        QWidget *view = scheduler().view();
        view->resize(640, 560);
        view->show();
        QApplication::processEvents();
        const QString file = folder.filePath(name);
        ASSERT_TRUE(view->grab().save(file, "PNG")) << file.toStdString();
    };
    writeJobs({withDays(job(mine(), 0, 0), 5, {"1", "3", "5"}, QTime(21, 30)),
               withDays(job(mine(), 3, 0), 2, {"0", "1", "2", "3", "4", "5", "6"}, QTime(2, 0))});
    writePlist(detailsPath(), {{"emailEnableState", 1}, {"emailIDs", "alice@example.com"}, {"notifyMe", 1},
                               {"desktopNotfnState", 1}, {"startMissedJobState", 1}});
    scheduler().SelectOnlineMenuItem(0);
    save("scheduler-backup.png");
    scheduler().setIsRestoreTab(true);
    scheduler().setRestoreScheduleerUI();
    save("scheduler-restore.png");
    // The tab flag has to be off again before the local form is drawn, because the restore form
    // would take the "DB" keys and show none of these locks.
    scheduler().setIsRestoreTab(false);
    writePlist(locksPath(), {{"nxttrftimeLB", true}, {"freqLB", true}, {"cutoffLB", true}, {"emailLB", true},
                             {"desknotiLB", true}, {"missschLB", true}});
    scheduler().SelectOnlineMenuItem(1);
    // The locks are applied after the form is filled, so that the picture shows the stored values
    // behind disabled controls.
    scheduler().lockSchedulerDetails();
    save("scheduler-local-locked.png");
    scheduler().view()->hide();
}

TEST_F(SchedulerEditorTest, TheMonitorGetsTheApplicationsPreferencesOnce)
{
    const QString source = SessionValues::keyPath("ApplicationPreferenceFile");
    const QString target = SessionValues::keyPath("MonitorPreferenceFile");
    writePlist(source, {{"from", "application"}});
    // Without the old copy the first controller has to make one, and it does so merely by being
    // created.
    QFile::remove(target);
    { SchedulerController first; }
    EXPECT_EQ(platform::PropertyList::readDictionary(target).value("from"), "application");
    // The content now differs from the application's file, so a second copy over it would show as
    // "application" in the check below.
    writePlist(target, {{"from", "monitor"}});
    { SchedulerController second; }
    EXPECT_EQ(platform::PropertyList::readDictionary(target).value("from"), "monitor") << "an existing copy stays";
}
