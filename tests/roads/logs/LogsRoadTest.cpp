// The log viewer, reached as a user does: View Logs asks the monitor, the
// monitor asks the application to show its logs, and a record deleted in the
// viewer leaves its day file.

#include "Road.h"

#include "foundation/config/ApplicationFile.h"

#include <QDate>
#include <QDir>
#include <QFile>

namespace {

QByteArray record(const QString &datetime, const QString &optype)
{
    return QStringLiteral("<record>\n    <datetime>%1</datetime>\n    <uname>alice</uname>\n"
                          "    <status>Success</status>\n    <files>4</files>\n    <content>a!!!b</content>\n"
                          "    <optype>%2</optype>\n    <lpath>No File</lpath>\n    <logfile>No File</logfile>\n"
                          "    <logname>%3</logname>\n    <mpc>/Mac</mpc>\n</record>\n")
        .arg(datetime, optype, datetime.left(10))
        .toUtf8();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class LogsRoad : public Road {
protected:
    // Today's day file of the session logs, holding a record of the morning
    // and one of noon.
    QString writeToday()
    {
        const QString day = QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy"));
        morning = day + QStringLiteral(" 09:15:00");
        noon = day + QStringLiteral(" 12:30:00");
        const QString folder = applicationFile(ApplicationFile::SessionLogsNewFolderPath) + QStringLiteral("/LOGXML");
        check(QDir().mkpath(folder), QStringLiteral("no log folder"));
        const QString dayFile = folder + QLatin1Char('/') + day + QStringLiteral(".xml");
        QFile file(dayFile);
        check(file.open(QIODevice::WriteOnly), QStringLiteral("no day file"));
        file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<records>\n" + record(morning, QStringLiteral("1"))
                   + record(noon, QStringLiteral("3")) + "</records>\n");
        return dayFile;
    }
    QString morning;
    QString noon;
};

TEST_F(LogsRoad, TheViewerShowsTodaysRecordsAndDeletesOne)
{
    signIn();
    const QString dayFile = writeToday();

    // The monitor takes the request; it may have been started at sign-in
    // already, without one.
    press(QStringLiteral("View Logs"));
    ASSERT_TRUE(waitForCondition([&] {
        const QList<QJsonObject> starts = monitorStarts();
        return !starts.isEmpty() && starts.last().value(QStringLiteral("request")).toString() == QLatin1String("ViewLogs");
    }));

    selectRow(QStringLiteral("Logs"), morning);
    answer(QStringLiteral("Would you like to delete selected item(s)?"), QStringLiteral("Yes"));
    press(QStringLiteral("Delete"));
    ASSERT_TRUE(waitForCondition([&] { return !readAll(dayFile).contains(morning.toUtf8()); }));
    EXPECT_TRUE(readAll(dayFile).contains(noon.toUtf8()));
    EXPECT_TRUE(waitForCondition([&] { return isShown(noon) && !isShown(morning); }))
        << ScreenReader::describeShown(find(QStringLiteral("Logs"))).toStdString();
    EXPECT_TRUE(ScreenReader::unnamedControls().isEmpty()) << ScreenReader::unnamedControls().join('\n').toStdString();
}

// The record's menu, its Delete chosen as a screen reader chooses it (its
// press action): the row the menu opened on leaves its day file.
TEST_F(LogsRoad, TheRecordsMenuDeletesTheRowItOpenedOn)
{
    signIn();
    const QString dayFile = writeToday();
    press(QStringLiteral("View Logs"));
    find(noon);

    answer(QStringLiteral("Would you like to delete selected item(s)?"), QStringLiteral("Yes"));
    openContextMenu(QStringLiteral("Logs"), {morning});
    pressMenuItem(QStringLiteral("Delete"));
    ASSERT_TRUE(waitForCondition([&] { return !readAll(dayFile).contains(morning.toUtf8()); }))
        << "the record the menu opened on stayed in its day file";
    EXPECT_TRUE(readAll(dayFile).contains(noon.toUtf8()));
}

// Without the monitor application, View Logs says that the logs cannot be
// shown and why, instead of seeming to do nothing.
TEST_F(LogsRoad, ViewLogsWithoutTheMonitorSaysSo)
{
    const QString missing = env.root() + QStringLiteral("/no-monitor/orvane-monitor");
    env.setKeys({{QStringLiteral("MonitorExecPath"), missing},
                 {QStringLiteral("MonitorName"), QStringLiteral("orvane-no-monitor")}});
    signIn();
    const QString told =
        QStringLiteral("The logs cannot be shown: the monitor application %1 could not be started.").arg(missing);
    answer(told, QStringLiteral("OK"));
    press(QStringLiteral("View Logs"));
    EXPECT_TRUE(waitForCondition([this] { return armedStepsRan(); })) << "View Logs said nothing";
    EXPECT_TRUE(monitorStarts().isEmpty());
}
