// Every control of the Scheduler tab, a row each: what a user does to it
// and what must reach the schedule archive the monitor runs jobs from, the
// notification and cut-off files, the monitor or the opener. The files are
// read back with libplist.

#include "SettingsRoads.h"

#include "FileInspection.h"

#include <QRegularExpression>

namespace {

// The position in this list is the number the archive stores for the day: Sun is 0 and Sat is 6.
// The day rows rely on that match, so the order must stay.
const QStringList kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Reads stored values back as plain text, so that a row can compare one string with its expected
// one. The helpers read again at each call, which lets an outcome be taken both before and after a
// save.
class SchedulerControlsRoad : public SettingsRoads {
protected:
    // A field of the one job of the type, as the archive says it.
    QString job(int backupType, const char *field) const
    {
        // In this test type 0 is the online job and type 1 the local one.
        const QList<QVariantMap> all = archivedJobs(backupType);
        // No job, or more than one, comes back as text such as "<no job>" or "<2 jobs>" and not as
        // a failure. The row that takes off the last day expects exactly "<no job>".
        if (all.size() != 1)
            return all.isEmpty() ? QStringLiteral("<no job>") : QStringLiteral("<%1 jobs>").arg(all.size());
        // The rows count on the text form given here: a flag reads "yes", a list of days "0,1,2"
        // and a time "03:17".
        return said(all.first().value(QLatin1String(field)));
    }
    QString notification(const char *key) const
    {
        return said(notificationDetails().value(QLatin1String(key)));
    }
    QString cutoff(const char *key) const
    {
        // The path of the cut-off file is itself a session value kept for the account, so it is
        // looked up first and the property list read from there.
        return said(PlistReadBack::dictionary(SessionValues::keyPath(QStringLiteral("NotificationDetailsRootFilePath"), kAccount))
                        .value(QLatin1String(key)));
    }
    // Saves as a user does, once the button takes presses again.
    void save() { pressOnceEnabled(QStringLiteral("Save Changes")); }
    // Types the time of day into a date-and-time box, keeping its date.
    void typeTime(const QString &box, const QString &time)
    {
        // The box holds a date and a time in one text, so only the part that looks like a time is
        // swapped. With "03:17" typed, a text ending in "9:05" or "14:05" ends in "03:17" and its
        // date stays.
        QString shown = valueOf(box);
        shown.replace(QRegularExpression(QStringLiteral("\\d{1,2}:\\d{2}")), time);
        setText(box, shown);
        // Reads the box again, because a text without a time in it would be left unchanged by the
        // replacement, and the box may not keep what was typed.
        check(valueOf(box).contains(time), QStringLiteral("\"%1\" shows \"%2\", not the typed %3").arg(box, valueOf(box), time));
    }
    int openedPagesEnding(const QString &path) const
    {
        // Counts over the whole run and compares only the end of the path. Two buttons open the
        // same help page, so the first row expects 1 and the later one 2.
        int count = 0;
        for (const QUrl &page : openedPages())
            count += page.path().endsWith(path) ? 1 : 0;
        return count;
    }
};

} // namespace

// The rows share one signed-in run and build on each other: a row starts from the form and files
// the rows before it left. Moving a row can therefore change what its expected text should be.
TEST_F(SchedulerControlsRoad, EveryControlReachesTheArchiveOrTheScreen)
{
    // Signing in comes first because it makes the daily online job that the day rows then take
    // apart.
    signIn();
    showTab(QStringLiteral("Scheduler"));
    find(QStringLiteral("Save Changes"));
    const QString marker = env.keys().value(QStringLiteral("ApplicationRootFolderPath")).toString()
                         + QStringLiteral("/viewManageScheduleJobs");
    // Taken before any row acts, since signing in may already have sent notices; the first row
    // expects this count plus one.
    const int schedulerNotices = remoteManage(QStringLiteral("Scheduler"));
    // The row for managing jobs expects just one start more than this, so the saves in the rows
    // before it must not start the monitor.
    const qsizetype monitorStartsBefore = monitorStarts().size();

    QList<Row> rows;
    // A save with nothing edited must still send a notice. It stands first because its expected
    // count leaves room for one notice only.
    rows << Row{QStringLiteral("Save Changes"), [this] { save(); }, QStringLiteral("the daemon's Scheduler notices"),
                       [this] { return QString::number(remoteManage(QStringLiteral("Scheduler"))); },
                       QString::number(schedulerNotices + 1)};
    // The first sign-in made a daily online job: each day comes off in
    // turn; the last one takes the job with it.
    for (qsizetype day = 0; day < kDays.size(); ++day) {
        // The days still ticked once this one is off: for day 0 it gives 1 to 6, for day 5 only 6,
        // and for day 6 nothing, which stands for the job being gone.
        const QStringList left = QStringList{"0", "1", "2", "3", "4", "5", "6"}.mid(day + 1);
        // The day is captured by value, because the action runs after the loop has ended and its
        // counter no longer exists.
        rows << Row{kDays.at(day),
                           [this, day] {
                               // One day comes off per save, so the archive is checked after each
                               // step and not just at the end.
                               toggle(kDays.at(day));
                               save();
                           },
                           QStringLiteral("the online job's days in the archive"),
                           [this] { return job(0, "selectedDaysForSchedule"); },
                           left.isEmpty() ? QStringLiteral("<no job>") : left.join(QLatin1Char(','))};
    }
    // The day rows left no online job, so this save has to make a new one, with frequency 0.
    rows << Row{QStringLiteral("Start the Backup immediately"),
                       [this] {
                           toggle(QStringLiteral("Start the Backup immediately"));
                           save();
                       },
                       QStringLiteral("the online job's frequency in the archive"), [this] { return job(0, "frequency"); },
                       QStringLiteral("0")}
         << Row{QStringLiteral("Daily schedule"),
                       [this] {
                           // One toggle must set both the frequency, 2, and all seven days,
                           // without the days being ticked one by one.
                           toggle(QStringLiteral("Daily schedule"));
                           save();
                       },
                       QStringLiteral("the online job's frequency and days in the archive"),
                       [this] { return job(0, "frequency") + QLatin1Char('|') + job(0, "selectedDaysForSchedule"); },
                       QStringLiteral("2|0,1,2,3,4,5,6")}
         << Row{QStringLiteral("Start Time"),
                       [this] {
                           typeTime(QStringLiteral("Start Time"), QStringLiteral("03:17"));
                           save();
                       },
                       QStringLiteral("the online job's time in the archive"), [this] { return job(0, "scheduleTime"); },
                       QStringLiteral("03:17")}
         << Row{QStringLiteral("Cut-off time"),
                       [this] {
                           // The box asks whether the job may end early.
                           whenShown(QStringLiteral("Cancel"), [this] { press(QStringLiteral("OK")); });
                           // The answer to the question is armed before this toggle, because the
                           // toggle is what brings the question up.
                           toggle(QStringLiteral("Cut-off time"));
                           // Waits until the question has been answered, so that the save is not
                           // pressed while the box is still open.
                           check(waitForCondition([this] { return armedStepsRan(); }),
                                 QStringLiteral("no question about the cut-off time"));
                           save();
                       },
                       QStringLiteral("the cut-off file"), [this] { return cutoff("EnableCutoffTimeKey"); },
                       QStringLiteral("yes")}
         << Row{QStringLiteral("Cut-off time of day"),
                       [this] {
                           typeTime(QStringLiteral("Cut-off time of day"), QStringLiteral("07:45"));
                           save();
                       },
                       QStringLiteral("the cut-off file"), [this] { return cutoff("CutoffTimeKey"); }, QStringLiteral("07:45")}
         << Row{QStringLiteral("About the cut-off time"), [this] { press(QStringLiteral("About the cut-off time")); },
                       QStringLiteral("the scheduler's help pages opened"),
                       [this] { return QString::number(openedPagesEnding(QStringLiteral("/help/Mac/scheduler.htm"))); },
                       QStringLiteral("1")}
         << Row{QStringLiteral("Send e-mail notification"),
                       [this] { toggle(QStringLiteral("Send e-mail notification")); }, QStringLiteral("the addresses' field"),
                       [this] { return enabledState(QStringLiteral("E-mail addresses")); },
                       QStringLiteral("enabled")}
         << Row{QStringLiteral("E-mail addresses"),
                       [this] {
                           // The row before ticked the notification without saving, so this save
                           // carries both the tick and the addresses.
                           setText(QStringLiteral("E-mail addresses"), QStringLiteral("ops@example.com"));
                           save();
                       },
                       QStringLiteral("the online job's e-mail in the archive, then the notification details"),
                       [this] {
                           // The same choice is kept in two places and in two forms: the archive's
                           // flag reads "yes" while the notification details hold 1. Joining the
                           // four values makes the row pass only when both places agree.
                           return job(0, "sendEmailNotification") + QLatin1Char('|') + job(0, "emailids") + QLatin1Char('|')
                                + notification("emailEnableState") + QLatin1Char('|') + notification("emailIDs");
                       },
                       QStringLiteral("yes|ops@example.com|1|ops@example.com")}
         << Row{QStringLiteral("Notify on failure"),
                       [this] {
                           toggle(QStringLiteral("Notify on failure"));
                           save();
                       },
                       QStringLiteral("the online job's notify-me in the archive, then the notification details"),
                       [this] { return job(0, "notifyMe") + QLatin1Char('|') + notification("notifyMe"); },
                       QStringLiteral("1|1")}
         << Row{QStringLiteral("Always"),
                       [this] {
                           // Relies on the row before, which left "1|1"; choosing this one must
                           // bring both places back to 0.
                           toggle(QStringLiteral("Always"));
                           save();
                       },
                       QStringLiteral("the online job's notify-me in the archive, then the notification details"),
                       [this] { return job(0, "notifyMe") + QLatin1Char('|') + notification("notifyMe"); },
                       QStringLiteral("0|0")}
         << Row{QStringLiteral("About the notices"), [this] { press(QStringLiteral("About the notices")); },
                       QStringLiteral("the scheduler's help pages opened"),
                       [this] { return QString::number(openedPagesEnding(QStringLiteral("/help/Mac/scheduler.htm"))); },
                       QStringLiteral("2")};
    // The notices: whatever the first sign-in chose, a toggle turns it.
    const bool desktop = ticked(QStringLiteral("Show desktop notification"));
    // Read while the table is being built, before any row has acted. No earlier row may turn these
    // two boxes, or the expected texts worked out from them would be the wrong way round.
    const bool missed = ticked(QStringLiteral("Start the missed scheduled backup when computer is turned on"));
    // A box ticked now is off after the toggle, hence "no|no|0": two archive fields, then the
    // number in the notification details.
    const QString desktopAfter = desktop ? QStringLiteral("no|no|0") : QStringLiteral("yes|yes|1");
    const QString missedAfter = missed ? QStringLiteral("no|0") : QStringLiteral("yes|1");
    rows << Row{QStringLiteral("Show desktop notification"),
                       [this] {
                           toggle(QStringLiteral("Show desktop notification"));
                           save();
                       },
                       QStringLiteral("the online job's desktop notice in the archive, then the notification details"),
                       [this] {
                           // The field notifyOnFailure follows the desktop notice here; the
                           // "Notify on failure" control is judged by notifyMe instead.
                           return job(0, "displayDesktopNotification") + QLatin1Char('|') + job(0, "notifyOnFailure")
                                + QLatin1Char('|') + notification("desktopNotfnState");
                       },
                       desktopAfter}
         << Row{QStringLiteral("Start the missed scheduled backup when computer is turned on"),
                       [this] {
                           toggle(QStringLiteral("Start the missed scheduled backup when computer is turned on"));
                           save();
                       },
                       QStringLiteral("the online job's missed-job start in the archive, then the notification details"),
                       [this] {
                           return job(0, "shouldStartMissedScheduleBackup") + QLatin1Char('|')
                                + notification("startMissedJobState");
                       },
                       missedAfter}
         << Row{QStringLiteral("Manage scheduled jobs"), [this] { press(QStringLiteral("Manage scheduled jobs")); },
                       QStringLiteral("the monitor's marker file and its starts"),
                       [this, marker] {
                           // Joins the marker's text with the number of starts, so writing the
                           // marker without starting the monitor, or the reverse, fails the row.
                           // With 2 starts before, it expects "viewManageScheduleJobs|3".
                           return FileInspection::readText(marker) + QLatin1Char('|') + QString::number(monitorStarts().size());
                       },
                       QStringLiteral("viewManageScheduleJobs|%1").arg(monitorStartsBefore + 1)}
         << Row{QStringLiteral("Backup Type"),
                       [this] {
                           // Stands last because it turns the form to the local job, while the
                           // rows above act on the online one. Their edits are saved by then;
                           // changing the type with unsaved edits would bring up a question that
                           // nothing here answers.
                           choose(QStringLiteral("Backup Type"), QStringLiteral("Local Backup"));
                           toggle(QStringLiteral("Daily schedule"));
                           save();
                       },
                       QStringLiteral("the local job in the archive"), [this] { return job(1, "frequency"); },
                       QStringLiteral("2")};

    // Checked before the rows act, while the form still shows the online job as the sign-in left
    // it.
    expectARowForEveryControl(QStringLiteral("Save Changes"), rows);
    // Until this call the actions and outcomes above are only stored, apart from the values read
    // while building the table.
    reachEach(rows);
    // The online job kept what the rows gave it.
    EXPECT_EQ(job(0, "emailids"), QStringLiteral("ops@example.com"));
    // The time was set many saves earlier, so this also shows that neither the later online saves
    // nor the local job's save overwrote it.
    EXPECT_EQ(job(0, "scheduleTime"), QStringLiteral("03:17"));
}
