// The next-job display under the tab list's Scheduler entry, and the
// controls that follow a running scheduled job.

#include "SchedulerTestSupport.h"

#include "foundation/rules/AlertPanelRules.h"
#include "platform/AtomicFile.h"
#include "platform/DistributedNotificationCenter.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QTemporaryDir>
#include <QUuid>

#include <functional>

#include <sys/stat.h>

namespace {

// What the tab list and the backup views were told, last first.
struct Shown {
    // Stays unset until its signal comes, so a test can tell "never sent" from "sent with an empty
    // text", which the backup-view rows of the table expect. A later signal overwrites an earlier
    // one.
    std::optional<QString> text;
    std::optional<QString> heading;
    // Empty both when no heading came and when the heading came without a job, so it says
    // something only together with the heading.
    QString headingOwner;
    std::optional<bool> headerButtons;
    std::optional<bool> locationButton;
    std::optional<bool> volumes;
};

} // namespace

class SchedulerDisplayTest : public SchedulerTest {
protected:
    // The controller's signals are recorded in "shown". A test assigns a new Shown before the call
    // it checks, or a value from an earlier call would still stand there.
    void SetUp() override
    {
        SchedulerTest::SetUp();
        SchedulerController *s = &scheduler();
        // The context object is the receiver of every connection here, so they end with it and the
        // lambdas cannot run on after that.
        QObject::connect(s, &SchedulerController::setNextScheduleStringRequested, &context,
                         [this](const QString &text) { shown.text = text; });
        QObject::connect(s, &SchedulerController::setSchedulerMiniHeadingStringRequested, &context,
                         [this](const QString &heading, bool hasItem, const QString &owner) {
                             shown.heading = heading;
                             // The owner counts only when the signal says it has a job. Without
                             // one the text is dropped, whatever the signal carried.
                             shown.headingOwner = hasItem ? owner : QString();
                         });
        QObject::connect(s, &SchedulerController::displayTabHeaderButtonsRequested, &context,
                         [this](bool on) { shown.headerButtons = on; });
        QObject::connect(s, &SchedulerController::backupLocationButtonEnabledRequested, &context,
                         [this](bool on) { shown.locationButton = on; });
        QObject::connect(s, &SchedulerController::volumesPopUpButtonEnabledRequested, &context,
                         [this](bool on) { shown.volumes = on; });
        // The query reads the flag anew at each call, so a test only has to set the flag before it
        // refreshes the display.
        session.state().setNonInteractiveBackupRunningQuery([this] { return scheduledRunShown; });
    }
    // A null digit removes the status file, which is another case than a file with a digit in it.
    // A failed write ends only this helper and marks the test as failed; the calling test goes on.
    static void status(const char *digit)
    {
        const QString path = SessionValues::keyPath(QStringLiteral("SchedulerStatusFilePath"));
        if (!digit)
            QFile::remove(path);
        else
            ASSERT_TRUE(platform::AtomicFile::write(path, QByteArray(digit)));
    }
    Shown shown;
    bool scheduledRunShown = false;
};

TEST_F(SchedulerDisplayTest, TextsByArchiveStatusAndRunningJob)
{
    const QString mine = "alice: " + console;
    // The second argument is the kind of job (0 to 2 are backups, 3 is a restore) and the third is
    // 1 for a job that is running.
    const OrvaneScheduleItem next = job(mine, 0, 0);
    OrvaneScheduleItem immediate = job(mine, 0, 1);
    // Frequency 0 makes it an immediate job, which is what the start-immediately box reflects.
    immediate.frequency = 0;
    struct Case {
        const char *name;
        // Unset means no archive at all, while an empty list is an archive without jobs. With
        // status "0" the latter gives "Backup status : Disabled".
        std::optional<QList<OrvaneScheduleItem>> archive;
        const char *status;
        bool scheduledRunShown;
        std::optional<QString> text;
        std::optional<QString> heading;
        QString headingOwner;
        std::optional<bool> headerButtons;
        std::optional<bool> locationButton;
        bool startImmediate;
    };
    // Which job is shown depends on more than the order. Bob's idle job stands after the owner's
    // and is passed over, but the job tagged "alice" in the next row wins as the later of two at
    // one time. Status "2" leaves an idle job's time on display and turns the heading to "Paused"
    // only when another account's job runs. Unset values mean that the signal must not come at
    // all.
    const Case cases[] = {
        {"no archive", std::nullopt, nullptr, false, "No Event", "Next Scheduled Event", {}, true, true, false},
        {"no job, jobs disabled", QList<OrvaneScheduleItem>{}, "0", false, "Backup status : Disabled",
         "Next Scheduled Event", {}, true, true, false},
        {"the owner's next job", QList<OrvaneScheduleItem>{next, job("bob: " + console, 0, 0, "bob")}, "2", false,
         next.scheduleTimeStringForNextSchedule(), "Next Scheduled Event", mine, true, true, false},
        {"two jobs at one time: the later one", QList<OrvaneScheduleItem>{next, job("alice", 1, 0)}, nullptr, false,
         next.scheduleTimeStringForNextSchedule(), "Next Scheduled Event", "alice", true, true, false},
        {"another account's backup runs", QList<OrvaneScheduleItem>{next, job("bob: x", 0, 1, "bob")}, nullptr, false,
         "Show progress details", "Scheduled backup is in progress...", "bob: x", true, std::nullopt, false},
        {"another account's restore runs", QList<OrvaneScheduleItem>{job("bob: x", 3, 1, "bob")}, "1", false,
         "Show progress details", "Scheduled restore is in progress...", "bob: x", true, std::nullopt, false},
        {"another account's job, paused", QList<OrvaneScheduleItem>{job("bob: x", 0, 1, "bob")}, "2", false,
         std::nullopt, "Backup status : Paused", "bob: x", std::nullopt, std::nullopt, false},
        {"the owner's immediate job runs", QList<OrvaneScheduleItem>{immediate}, nullptr, false, std::nullopt,
         std::nullopt, {}, std::nullopt, false, true},
        {"the owner's job runs in the backup view", QList<OrvaneScheduleItem>{immediate}, nullptr, true, "", "", {},
         false, false, true},
        // The form is filled again from the stored immediate job.
        {"the owner's job paused in the backup view", QList<OrvaneScheduleItem>{immediate}, "2", true, "", "", {},
         false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts without an archive, so the jobs of the row before cannot show up in a
        // row that has none.
        QFile::remove(archivePath());
        if (c.archive)
            writeJobs(*c.archive);
        status(c.status);
        scheduledRunShown = c.scheduledRunShown;
        // Unticked first, so that a tick found below was set by this refresh.
        scheduler().startImmediateJobButton()->setChecked(false);
        shown = Shown();
        scheduler().displayNextSchedule();
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.heading, c.heading);
        EXPECT_EQ(shown.headingOwner, c.headingOwner);
        EXPECT_EQ(shown.headerButtons, c.headerButtons);
        EXPECT_EQ(shown.locationButton, c.locationButton);
        EXPECT_EQ(scheduler().startImmediateJobButton()->isChecked(), c.startImmediate);
    }
}

TEST_F(SchedulerDisplayTest, AStatusAnotherMemberPlantedIsNeitherWaitedOnNorFollowed)
{
    // A status of "0" elsewhere would show the jobs as disabled.
    QTemporaryDir elsewhere;
    // The link's target is a proper status file. If the link were followed, the text would be the
    // "Disabled" one instead of "No Event".
    const QString disabled = elsewhere.filePath("status");
    ASSERT_TRUE(platform::AtomicFile::write(disabled, "0"));
    const QString path = SessionValues::keyPath(QStringLiteral("SchedulerStatusFilePath"));
    const struct {
        const char *name;
        // Opening a FIFO to read normally blocks until a writer comes, so a plain read of the
        // first plant would hang the refresh and this test with it.
        std::function<bool()> plant;
    } plants[] = {
        {"a FIFO", [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0660) == 0; }},
        {"a link", [&] { return QFile::link(disabled, path); }},
    };
    for (const auto &p : plants) {
        SCOPED_TRACE(p.name);
        // Neither mkfifo nor QFile::link replaces an existing name, so the plant of the pass
        // before has to go first.
        QFile::remove(path);
        ASSERT_TRUE(p.plant());
        QFile::remove(archivePath());
        shown = Shown();
        scheduler().displayNextSchedule();
        EXPECT_EQ(shown.text, QStringLiteral("No Event"));
    }
}

TEST_F(SchedulerDisplayTest, TheStartImmediatelyBoxFollowsTheNextJobUntilTheUserChangesIt)
{
    OrvaneScheduleItem immediate = job("alice: " + console, 0, 0);
    immediate.frequency = 0;
    writeJobs({immediate});
    scheduler().displayNextSchedule();
    EXPECT_TRUE(scheduler().startImmediateJobButton()->isChecked());
    // Index 1 is the local backup, while the stored immediate job is of kind 0. No job of the
    // chosen kind is immediate, so the refresh clears the box.
    scheduler().mBackupTypePopUpButton()->setCurrentIndex(1);
    scheduler().displayNextSchedule();
    EXPECT_FALSE(scheduler().startImmediateJobButton()->isChecked()) << "another backup type";
    scheduler().mBackupTypePopUpButton()->setCurrentIndex(0);
    // Kind 0 is chosen again, which ticked the box at first. The flag stands for a change by the
    // user, so this time the refresh must leave the box unticked.
    scheduler().setStartImmediateJobButtonchanged(true);
    scheduler().displayNextSchedule();
    EXPECT_FALSE(scheduler().startImmediateJobButton()->isChecked()) << "left alone";
}

TEST_F(SchedulerDisplayTest, UnlimitedPlanLocksTheLocationButtonOfStorageAccounts)
{
    User::sharedUser()->setMAccountPlanType(QStringLiteral("Unlimited"));
    writeJobs({job("alice: " + console, 0, 0)});
    scheduler().displayNextSchedule();
    // Comparing the optional with false also fails when no signal came, so this checks that the
    // lock was really sent.
    EXPECT_EQ(shown.locationButton, false);
    EXPECT_EQ(shown.volumes, true);
    User::sharedUser()->setZarnUser(false);
    User::sharedUser()->setLoggedUserName(QStringLiteral("alice"));
    // The recorded values are not reset here, but the last one was false, so only a new signal can
    // make it true. Plan and job are the same as before; the account is what changed.
    scheduler().displayNextSchedule();
    EXPECT_EQ(shown.locationButton, true);
}

TEST_F(SchedulerDisplayTest, ARefreshDueDuringAQuestionWaitsForTheAnswer)
{
    writeJobs({job("alice: " + console, 0, 1)});
    int refreshesDuringQuestion = 0;
    session.clicks.script = {QStringLiteral("No")};
    // Runs in place of the alert, while the controller still waits for the answer. Two timer ticks
    // come in that time, and neither may lock the form again or send the location button's state.
    session.clicks.panel = [&](const QString &, const QStringList &buttons, const QString &title) {
        // The form may have been locked before the question, so the count is compared with this
        // one and not with zero.
        const int before = formCalls.count(QStringLiteral("lockSchedulerDetails"));
        shown = Shown();
        scheduler().displayNextScheduleTimerFired();
        scheduler().displayNextScheduleTimerFired();
        refreshesDuringQuestion = shown.locationButton.has_value() ? 1 : 0;
        EXPECT_EQ(formCalls.count(QStringLiteral("lockSchedulerDetails")), before);
        return AlertPanelRules::answerForTitle(buttons, title);
    };
    scheduler().startImmediateJobButton()->setChecked(true);
    scheduler().ImmidiatelyRunSchedule(scheduler().startImmediateJobButton());
    ASSERT_EQ(session.clicks.asked.size(), 1);
    EXPECT_EQ(session.clicks.asked.first().message,
              QStringLiteral("Scheduled job is in progress. Would you like to stop it and start an immediate backup?"));
    EXPECT_EQ(refreshesDuringQuestion, 0);
    EXPECT_EQ(scheduler().ticksWhileAsking(), 2);
    // Forgets what was sent up to the answer. The wait runs the event loop, and the refresh held
    // back must arrive there without another tick from the test.
    shown = Shown();
    EXPECT_TRUE(waitForCondition([this] { return shown.locationButton.has_value(); }))
        << "one refresh once answered";
}

TEST_F(SchedulerDisplayTest, TheTimerRunsFromSignInToSignOutAndTheMonitorCanReloadTheForm)
{
    // The UUID makes the name unique, so a notification posted by another run cannot satisfy the
    // waits below.
    const QString name = QStringLiteral("update-schedular-ui-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    env.setKey(QStringLiteral("updateSchedularUI"), name);
    scheduler().onLoginSuccessForUser(User::sharedUser());
    EXPECT_TRUE(scheduler().isDisplayTimerRunning());
    EXPECT_TRUE(formCalls.contains(QStringLiteral("setSchedulerUI")));
    ASSERT_TRUE(platform::DistributedNotificationCenter::post(name));
    EXPECT_TRUE(waitForCondition([this] { return formCalls.contains(QStringLiteral("setSchedulerUIOnSelectionChange")); }));
    // The same notification now has to fill the restore form, since the tab flag decides which of
    // the two is loaded.
    scheduler().setIsRestoreTab(true);
    ASSERT_TRUE(platform::DistributedNotificationCenter::post(name));
    EXPECT_TRUE(waitForCondition([this] { return formCalls.contains(QStringLiteral("setRestoreScheduleerUI")); }));
    scheduler().stopSchduleTimer();
    EXPECT_FALSE(scheduler().isDisplayTimerRunning());
}
