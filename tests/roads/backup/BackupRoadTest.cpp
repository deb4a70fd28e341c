// Backing up online from the backup tab, as a user does: Backup Now, then
// pause, resume and stop while the daemon reports its progress.

#include "Road.h"

#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

const QString kNoSelection = QStringLiteral(
    "There are no files / folders selected for backup. Would you like Orvane Backup to automatically select the files "
    "/ folders for backup?");

} // namespace

class BackupRoad : public Road {
protected:
    void SetUp() override
    {
        Road::SetUp();
        // Something for the default selection to find in the home folder.
        ASSERT_TRUE(QDir().mkpath(env.home() + QStringLiteral("/Documents")));
        QFile file(env.home() + QStringLiteral("/Documents/report.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("quarterly figures");
    }

    // The online backup's requests to the daemon, by action (0 start, 1
    // pause, 2 resume, 3 stop).
    QList<int> backupActions() const
    {
        QList<int> actions;
        for (const QVariantMap &data : daemonData(QStringLiteral("clientCoreOperation"))) {
            if (data.value(QStringLiteral("operationType")).toInt() == 0
                && data.value(QStringLiteral("operationDetailedType")).toInt() == 0)
                actions << data.value(QStringLiteral("actionType")).toInt();
        }
        return actions;
    }
    bool actionsAre(const QList<int> &actions)
    {
        return waitForCondition([&] { return backupActions() == actions; });
    }

    // The daemon's report of the running backup.
    void report(int progressType, const QVariantMap &operationData = {})
    {
        daemon.send({{QStringLiteral("type"), QStringLiteral("operationProgress")},
                     {QStringLiteral("userName"), QStringLiteral("alice")},
                     {QStringLiteral("profileName"), qEnvironmentVariable("USER", QStringLiteral("nobody"))},
                     {QStringLiteral("operationType"), 0},
                     {QStringLiteral("operationDetailedType"), 0},
                     {QStringLiteral("operationStartType"), 0},
                     {QStringLiteral("progressType"), progressType},
                     {QStringLiteral("operationData"), operationData}});
    }
};

TEST_F(BackupRoad, BackupNowThenPauseResumeAndStop)
{
    signIn();
    answer(kNoSelection, QStringLiteral("Yes"));
    // The home has only Documents of the desktop's folders: the question says
    // which of the others are not selected.
    answer(QStringLiteral("Not selected, as these folders do not exist: %1/Desktop, %1/Music, %1/Pictures.\n"
                          "Would you like to start Backup Now?")
               .arg(env.home()),
           QStringLiteral("Yes"));
    press(QStringLiteral("Backup Now"));
    ASSERT_TRUE(actionsAre({0}));
    // The set is empty, and the two questions of an empty set come, only
    // while the first sign-in's default selection is still to be made (a few
    // seconds after the sign-in); either way that selection is the set.
    forgetStepsNotRun();
    // The default selection was saved as the backup set, home folder first.
    const QStringList set = platform::PropertyList::read(applicationFile(20)).toStringList();
    EXPECT_TRUE(set.contains(env.home() + QStringLiteral("/Documents"))) << set.join(QLatin1Char(' ')).toStdString();
    report(0);
    report(2);
    report(1, {{QStringLiteral("fileName"), env.home() + QStringLiteral("/Documents/report.txt")}});

    press(QStringLiteral("Pause"));
    ASSERT_TRUE(actionsAre({0, 1}));
    report(4);
    press(QStringLiteral("Resume"));
    ASSERT_TRUE(actionsAre({0, 1, 2}));
    report(5);

    press(QStringLiteral("Stop"));
    ASSERT_TRUE(actionsAre({0, 1, 2, 3}));
    // The stop's trace, its call stack with it, reads line by line.
    static const QRegularExpression lineStart(QStringLiteral("^\\w{3} \\w{3} \\d{1,2} \\d{4} \\d{1,2}:\\d{1,2}:\\d{1,2} [AP]M : "));
    const QString trace = applicationTrace();
    EXPECT_TRUE(trace.contains(QLatin1String("Stop online backup process Call Stack: ")));
    for (const QString &line : trace.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_TRUE(lineStart.match(line).hasMatch()) << "a line run into another: " << line.toStdString();
    report(6, {{QStringLiteral("completionStatus"), 2}, {QStringLiteral("shouldShowDisplaySummary"), false}});
    find(QStringLiteral("Backup Now"));
}
