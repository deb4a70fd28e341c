// Scheduling jobs on the Scheduler tab, as a user does: each save reaches
// the archive the monitor runs jobs from, in the kind of job the form showed.

#include "SettingsRoads.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QStringList kWeek{"0", "1", "2", "3", "4", "5", "6"};

class SchedulerRoad : public SettingsRoads {
protected:
    void showScheduler()
    {
        signIn();
        showTab(QStringLiteral("Scheduler"));
        find(QStringLiteral("Save Changes"));
    }
    bool isTicked(const QString &name) { return find(name)->state().checked; }
    QStringList tickedDays()
    {
        QStringList days;
        const QStringList names{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        for (qsizetype day = 0; day < names.size(); ++day) {
            if (isTicked(names.at(day)))
                days << QString::number(day);
        }
        return days;
    }
    // The one job of the kind, once the archive holds one that passes.
    QVariantMap savedJob(int backupType, const std::function<bool(const QVariantMap &)> &passes)
    {
        QVariantMap found;
        const bool saved = waitForCondition([&] {
            const QList<QVariantMap> jobs = archivedJobs(backupType);
            if (jobs.size() != 1 || !passes(jobs.first()))
                return false;
            found = jobs.first();
            return true;
        });
        check(saved, QStringLiteral("the archive holds no such job of type %1").arg(backupType));
        return found;
    }
    // The form's start time, as its box reads.
    QString shownStartTime() { return valueOf(QStringLiteral("Start Time")); }
    static QString timeOf(const QVariantMap &job)
    {
        return job.value(QStringLiteral("scheduleTime")).toDateTime().toLocalTime().time().toString(QStringLiteral("HH:mm"));
    }
    static int frequencyOf(const QVariantMap &job) { return job.value(QStringLiteral("frequency")).toInt(); }
    static QStringList daysOf(const QVariantMap &job) { return job.value(QStringLiteral("selectedDaysForSchedule")).toStringList(); }
};

} // namespace

TEST_F(SchedulerRoad, TheDailyOnlineJobIsSavedAsTheFormShowsIt)
{
    showScheduler();
    expectEveryControlNamed(QStringLiteral("Save Changes"));
    // The first sign-in made a daily online job; Sunday comes off.
    ASSERT_EQ(tickedDays(), kWeek);
    toggle(QStringLiteral("Sun"));
    press(QStringLiteral("Save Changes"));
    const QVariantMap job = savedJob(0, [](const QVariantMap &one) { return frequencyOf(one) == 5; });
    EXPECT_EQ(daysOf(job), tickedDays());
    EXPECT_EQ(daysOf(job), (QStringList{"1", "2", "3", "4", "5", "6"}));
    EXPECT_TRUE(shownStartTime().contains(timeOf(job))) << shownStartTime().toStdString() << " " << timeOf(job).toStdString();
    EXPECT_TRUE(isShown(QStringLiteral("Week-Day(s)"), QAccessible::CheckBox));
}

TEST_F(SchedulerRoad, ALocalJobIsSavedAsALocalJob)
{
    showScheduler();
    choose(QStringLiteral("Backup Type"), QStringLiteral("Local Backup"));
    // No local job yet: nothing of the online job is shown.
    EXPECT_FALSE(isTicked(QStringLiteral("Daily schedule")));
    EXPECT_EQ(tickedDays(), QStringList());
    toggle(QStringLiteral("Daily schedule"));
    EXPECT_EQ(tickedDays(), kWeek);
    press(QStringLiteral("Save Changes"));
    const QVariantMap local = savedJob(1, [](const QVariantMap &one) { return frequencyOf(one) == 2; });
    EXPECT_EQ(daysOf(local), kWeek);
    EXPECT_TRUE(shownStartTime().contains(timeOf(local)));
    // The online job is as it was.
    ASSERT_EQ(archivedJobs(0).size(), 1);
    EXPECT_EQ(frequencyOf(archivedJobs(0).first()), 2);
    expectEveryControlNamed(QStringLiteral("Save Changes"));
}

TEST_F(SchedulerRoad, ANetworkAndExternalDriveJobIsSavedAsSuch)
{
    showScheduler();
    choose(QStringLiteral("Backup Type"), QStringLiteral("NetworkAndExternal Drive Backup"));
    EXPECT_FALSE(isTicked(QStringLiteral("Daily schedule")));
    toggle(QStringLiteral("Daily schedule"));
    press(QStringLiteral("Save Changes"));
    savedJob(2, [](const QVariantMap &one) { return frequencyOf(one) == 2; });
    EXPECT_TRUE(archivedJobs(1).isEmpty());
}

TEST_F(SchedulerRoad, YesToSavingBeforeAnotherKindSavesTheKindThatWasEdited)
{
    showScheduler();
    toggle(QStringLiteral("Send e-mail notification"));
    setText(QStringLiteral("E-mail addresses"), QStringLiteral("ops@example.com"));
    answer(QStringLiteral("Do you want to save the changes?"), QStringLiteral("Yes"));
    choose(QStringLiteral("Backup Type"), QStringLiteral("Local Backup"));
    ASSERT_TRUE(armedStepsRan());
    const QVariantMap online = savedJob(0, [](const QVariantMap &one) { return one.value(QStringLiteral("sendEmailNotification")).toBool(); });
    EXPECT_EQ(online.value(QStringLiteral("emailids")).toString(), QStringLiteral("ops@example.com"));
    const QVariantMap details = notificationDetails();
    EXPECT_EQ(details.value(QStringLiteral("emailIDs")).toString(), QStringLiteral("ops@example.com"));
    EXPECT_EQ(details.value(QStringLiteral("emailEnableState")).toInt(), 1);
    EXPECT_TRUE(details.value(QStringLiteral("emailIDsOfLocal")).toString().isEmpty());
    EXPECT_EQ(details.value(QStringLiteral("emailEnableStateOfLocal")).toInt(), 0);
    EXPECT_TRUE(archivedJobs(1).isEmpty());
    // The local form shows the local choices.
    EXPECT_FALSE(isTicked(QStringLiteral("Send e-mail notification")));
    EXPECT_EQ(find(QStringLiteral("E-mail addresses"))->text(QAccessible::Value), QString());
}

TEST_F(SchedulerRoad, AddressesTypedBackAfterASaveAreStillAnEdit)
{
    showScheduler();
    toggle(QStringLiteral("Send e-mail notification"));
    setText(QStringLiteral("E-mail addresses"), QStringLiteral("a@example.com"));
    press(QStringLiteral("Save Changes"));
    check(waitForCondition([] { return notificationDetails().value(QStringLiteral("emailIDs")) == QStringLiteral("a@example.com"); }),
          QStringLiteral("the first addresses were not saved"));
    // The form shows the saved addresses when the tab is shown again.
    showTab(QStringLiteral("Backup"));
    showTab(QStringLiteral("Scheduler"));
    setText(QStringLiteral("E-mail addresses"), QStringLiteral("b@example.com"));
    pressOnceEnabled(QStringLiteral("Save Changes"));
    check(waitForCondition([] { return notificationDetails().value(QStringLiteral("emailIDs")) == QStringLiteral("b@example.com"); }),
          QStringLiteral("the second addresses were not saved"));
    // Back to the addresses the form was shown with: an edit all the same.
    setText(QStringLiteral("E-mail addresses"), QStringLiteral("a@example.com"));
    answer(QStringLiteral("Do you want to save the changes?"), QStringLiteral("Yes"));
    showTab(QStringLiteral("Backup"));
    ASSERT_TRUE(armedStepsRan()) << "leaving the tab did not offer to save";
    EXPECT_TRUE(waitForCondition([] { return notificationDetails().value(QStringLiteral("emailIDs")) == QStringLiteral("a@example.com"); }));
    ASSERT_EQ(archivedJobs(0).size(), 1);
    EXPECT_EQ(archivedJobs(0).first().value(QStringLiteral("emailids")).toString(), QStringLiteral("a@example.com"));
}

TEST_F(SchedulerRoad, ASaveThatWroteNothingSaysWhyAndKeepsTheEdits)
{
    showScheduler();
    // The archive's folder takes no new file: the archive cannot be replaced.
    const QString archive = applicationFile(ApplicationFile::SchedulerSettingsFile);
    FolderTakingNoFiles locked(QFileInfo(archive).absolutePath());
    ASSERT_TRUE(locked.held());
    toggle(QStringLiteral("Sun"));
    // The save says why, in one alert: the shared folder adds no notice of
    // its own (an alert nothing was armed for fails the road).
    QString said;
    answerAlert(QStringLiteral("OK"), &said);
    press(QStringLiteral("Save Changes"));
    check(waitForCondition([this] { return armedStepsRan(); }), QStringLiteral("no alert told of the failed save"));
    EXPECT_TRUE(said.contains(QStringLiteral("Your scheduled jobs could not be saved"))) << said.toStdString();
    EXPECT_TRUE(said.contains(archive)) << said.toStdString();
    // The edits are still there to save.
    answer(QStringLiteral("Do you want to save the changes?"), QStringLiteral("No"));
    showTab(QStringLiteral("Backup"));
    EXPECT_TRUE(armedStepsRan()) << "leaving the tab did not offer to save";
}

TEST_F(SchedulerRoad, AfterSignInTheMainWindowIsTheOnlyWindow)
{
    // The scheduler's controls are made before its tab is first shown.
    signIn();
    EXPECT_EQ(shownWindows().size(), 1) << shownWindows().join(QLatin1Char('\n')).toStdString();
}

TEST_F(SchedulerRoad, TheTabNamesEveryControlAndShowsItWhole)
{
    showScheduler();
    expectNamedAndWhole(QStringLiteral("Save Changes"));
}
