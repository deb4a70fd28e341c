// The log viewer: its rules without widgets (periods, row order, running
// rows, the text loader) and the view over day files on disk, driven through
// the fake session.

#include "logs/LogParseOperation.h"
#include "logs/LogTextLoader.h"
#include "logs/LogViewController.h"
#include "logs/LogViewRows.h"

#include "EventLoopWait.h"
#include "FakeSession.h"
#include "NotificationListener.h"
#include "TestEnvironment.h"

#include "foundation/core/EncryptedZip.h"
#include "session/SessionValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLocale>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

// How often a signal came while it lived.
struct Count {
    int n = 0;
    QObject context;
    template <typename Signal>
    Count(LogViewController *sender, Signal signal)
    {
        QObject::connect(sender, signal, &context, [this] { ++n; });
    }
    bool isEmpty() const { return n == 0; }
    int size() const { return n; }
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

LogNode node(const QString &datetime, const QString &optype = QStringLiteral("1"), const QString &files = QString(),
             const QString &status = QString())
{
    LogNode n;
    n.datetime = datetime;
    n.optype = optype;
    n.files = files;
    n.status = status;
    return n;
}

QStringList times(const LogNodes &rows)
{
    QStringList list;
    for (const LogNode &n : rows)
        list.append(n.datetime);
    return list;
}

TEST(LogViewRulesTest, PeriodsStartAtTheStartOfTheirFirstDay)
{
    const QDate tenth(2026, 12, 10);
    const struct {
        int period;
        LogViewRows::PeriodLoad::Kind kind;
        QDate start;
    } cases[] = {{0, LogViewRows::PeriodLoad::Range, QDate(2026, 12, 3)},
                 {3, LogViewRows::PeriodLoad::Range, QDate(2026, 11, 26)},
                 {1, LogViewRows::PeriodLoad::Range, QDate(2026, 11, 10)},
                 {2, LogViewRows::PeriodLoad::Everything, QDate()},
                 {4, LogViewRows::PeriodLoad::Nothing, QDate()}};
    for (const auto &c : cases) {
        const LogViewRows::PeriodLoad load = LogViewRows::periodLoad(c.period, tenth);
        EXPECT_EQ(load.kind, c.kind) << c.period;
        if (c.start.isValid()) {
            EXPECT_EQ(load.start, QDateTime(c.start, QTime(0, 0))) << c.period;
        }
    }
}

TEST(LogViewRulesTest, SortingIsStableWithTiesAndUnknownColumns)
{
    const LogNodes rows{node("12-01-2026 10:00:00", "3", "9", "Success"), node("12-01-2026 09:00:00", "1", "10", "Failure"),
                        node("12-01-2026 10:00:00", "5", "9", "Success"), node("12-02-2026 08:00:00", "1", "2", "Success")};
    const struct {
        const char *column;
        bool descending;
        QStringList expected;
    } cases[] = {
        {"DateTime", true, {"12-02-2026 08:00:00", "12-01-2026 10:00:00", "12-01-2026 10:00:00", "12-01-2026 09:00:00"}},
        {"DateTime", false, {"12-01-2026 09:00:00", "12-01-2026 10:00:00", "12-01-2026 10:00:00", "12-02-2026 08:00:00"}},
        {"Files", false, {"12-02-2026 08:00:00", "12-01-2026 10:00:00", "12-01-2026 10:00:00", "12-01-2026 09:00:00"}},
        {"Other", true, {"12-01-2026 10:00:00", "12-01-2026 09:00:00", "12-01-2026 10:00:00", "12-02-2026 08:00:00"}},
    };
    for (const auto &c : cases) {
        LogNodes sorted = rows;
        LogViewRows::sortRows(sorted, QLatin1String(c.column), c.descending, false);
        EXPECT_EQ(times(sorted), c.expected) << c.column << c.descending;
    }
    // Ties keep their order: the two 10:00 records stay restore before delete.
    LogNodes sorted = rows;
    LogViewRows::sortRows(sorted, QStringLiteral("DateTime"), true, false);
    EXPECT_EQ(sorted[1].optype, "3");
    EXPECT_EQ(sorted[2].optype, "5");
    EXPECT_EQ(LogViewRows::compare(rows[0], rows[2], QStringLiteral("Other"), true, false), 0);
    // Archived logs carry their dates in words.
    LogNodes archived{node("Jan 05, 2026 09:00:00 AM"), node("Jan 05, 2026 01:00:00 PM")};
    LogViewRows::sortRows(archived, QStringLiteral("DateTime"), true, true);
    EXPECT_EQ(archived[0].datetime, "Jan 05, 2026 01:00:00 PM");
}

TEST(LogViewRulesTest, ARunningBackupRowIsOnTop)
{
    LogViewRows::RunningRows running;
    const LogNode backup = running.receive({{"opType", "Backup"}, {"Status", "Inprogress"},
                                            {"StartTime", "12-01-2026 07:00:00"}, {"TotalFileCount", "12"},
                                            {"logFilePath", "/l/b.log"}, {"logfile", "12-01-2026"}});
    EXPECT_EQ(backup.status, "In Progress");
    EXPECT_EQ(backup.duration, "--:--:--");
    EXPECT_EQ(backup.optype, "1");
    EXPECT_TRUE(running.isAnyBackupOrRestoreRunning());
    running.receive({{"OperationCode", "15"}, {"opType", "Local Restore"}, {"Status", "Inprogress"},
                     {"StartTime", "12-01-2026 06:00:00"}});
    const LogNodes rows = LogViewRows::withRunningRows({node("12-01-2026 09:00:00")}, running.nodes());
    EXPECT_EQ(times(rows), (QStringList{"12-01-2026 07:00:00", "12-01-2026 06:00:00", "12-01-2026 09:00:00"}));
    running.receive({{"opType", "Backup"}, {"Status", "Cleanup"}});
    EXPECT_FALSE(running.shouldAddProgressNode());
    EXPECT_FALSE(running.isAnyBackupOrRestoreRunning());
    EXPECT_EQ(LogViewRows::RunningRows::operationCodeForOp("11"), 3);
    EXPECT_EQ(LogViewRows::RunningRows::opCodeForOp("Other"), 0);
}

class LogTextTest : public ::testing::Test {
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = env.root() + "/" + name;
        writeFile(path, bytes);
        return path;
    }
    TestEnvironment env;
};

TEST_F(LogTextTest, LargeLogsAreClippedAtACharacterBoundary)
{
    const QString whole = write("whole.log", QByteArray(10240, 'a'));
    LoadedLogText loaded = LogTextLoader::load(whole, false);
    EXPECT_FALSE(loaded.clipped);
    EXPECT_EQ(loaded.text.size(), 10240);
    EXPECT_TRUE(loaded.links.isEmpty());

    const QString over = write("over.log", QByteArray(10241, 'a'));
    loaded = LogTextLoader::load(over, false);
    EXPECT_TRUE(loaded.clipped);
    EXPECT_TRUE(loaded.text.startsWith(QString(10240, 'a') + "... \n [Log clipped]  "));
    ASSERT_EQ(loaded.links.size(), 1);
    EXPECT_EQ(loaded.text.mid(loaded.links[0].start, loaded.links[0].length), "View entire log");
    EXPECT_EQ(loaded.links[0].target, over);

    // "é" takes two bytes; the cut falls between them.
    const QString split = write("split.log", QByteArray(10239, 'a') + "\xc3\xa9" + QByteArray(100, 'b'));
    loaded = LogTextLoader::load(split, false);
    EXPECT_TRUE(loaded.text.startsWith(QString(10239, 'a') + "... \n"));

    const QString broken = write("broken.log", "\xff\xfe" + QByteArray(10300, 'a'));
    EXPECT_TRUE(LogTextLoader::load(broken, false).text.startsWith(" ... \n"));
    EXPECT_TRUE(LogTextLoader::load(env.root() + "/missing.log", false).text.isEmpty());
}

TEST_F(LogTextTest, SummaryPhrasesBecomeLinks)
{
    LoadedLogText loaded = LogTextLoader::summaryText(
        "Done.\nclick here to view excluded files / folders\nClick here to edit the cut-off time\n");
    // The phrases are found as written.
    ASSERT_EQ(loaded.links.size(), 1);
    EXPECT_EQ(loaded.links[0].target, "Scheduler");
    loaded = LogTextLoader::summaryText(
        "Done.\nClick here to view excluded files / folders\nClick here to edit the cut-off time\n");
    ASSERT_EQ(loaded.links.size(), 2);
    EXPECT_EQ(loaded.links[0], (LoadedLogText::Link{6, 10, "Preferences"}));
    EXPECT_EQ(loaded.links[1].target, "Scheduler");
    EXPECT_EQ(loaded.text.mid(loaded.links[1].start, 10), "Click here");

    const QString how = " To enable access, add orvane and orvane-daemon under Full Disk Access in Security and Privacy pane "
                        "from System Preferences.";
    loaded = LogTextLoader::summaryText("Some files / folders could not be backed up due to missing permissions." + how);
    EXPECT_EQ(loaded.text, "Some files / folders could not be backed up due to missing permissions. Grant full disk access "
                           "to Orvane.");
    ASSERT_EQ(loaded.links.size(), 1);
    EXPECT_EQ(loaded.links[0].target, "FDA");
    EXPECT_EQ(loaded.text.mid(loaded.links[0].start, loaded.links[0].length), "Grant full disk access to Orvane.");

    loaded = LogTextLoader::summaryText("Nothing to link.");
    EXPECT_EQ(loaded.text, "Nothing to link.");
    EXPECT_TRUE(loaded.links.isEmpty());
}

QByteArray dayFile(const QList<LogNode> &nodes)
{
    return LogManager::getXMLfromNodes(nodes).toUtf8();
}

std::optional<LogNodes> LogParseOperationFor(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return LogParseOperation(file.readAll()).parse();
}

class LogViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().setValue(QStringLiteral("onlyonce"), 1);
        folder = SessionValues::keyPath(QStringLiteral("LogsDumpPath"));
        logs = QFileInfo(folder).path() + "/Backup";
        viewer = std::make_unique<LogViewController>();
        viewer->setSession(&session);
        viewer->view()->resize(900, 600);
    }
    void TearDown() override
    {
        viewer.reset();
        QSettings().remove(QStringLiteral("onlyonce"));
        QSettings().remove(QStringLiteral("logsFrom"));
    }
    QString day(int daysAgo) const
    {
        return QLocale::c().toString(QDate::currentDate().addDays(-daysAgo), QStringLiteral("MM-dd-yyyy"));
    }
    LogNode record(int daysAgo, const QString &time, const QString &optype, const QString &logName)
    {
        LogNode n = node(day(daysAgo) + " " + time, optype, "3", "Success");
        n.logfile = logs + "/" + logName;
        n.logname = day(daysAgo);
        writeFile(n.logfile, "log of " + logName.toUtf8());
        return n;
    }
    bool display(int period, qsizetype rows)
    {
        Count shown(viewer.get(), &LogViewController::logsDisplayed);
        viewer->DisplayLogsFrom(period);
        return waitForCondition([&] {
            return !shown.isEmpty() && viewer->store()->pendingParses() == 0 && viewer->rows().size() == rows;
        });
    }

    TestEnvironment env;
    FakeSession session;
    QString folder;
    QString logs;
    std::unique_ptr<LogViewController> viewer;
};

TEST_F(LogViewerTest, AWeekOfRecordsNewestFirstWithTheirLogs)
{
    const LogNode today = record(0, "10:00:00", "1", "today.log");
    const LogNode older = record(3, "09:00:00", "3", "older.log");
    const LogNode tooOld = record(9, "09:00:00", "3", "tooold.log");
    writeFile(folder + "/" + day(0) + ".xml", dayFile({today}));
    writeFile(folder + "/" + day(3) + ".xml", dayFile({older}));
    writeFile(folder + "/" + day(9) + ".xml", dayFile({tooOld}));
    writeFile(today.logfile + ".summary", "Backup done.\nClick here to view excluded files / folders\n");

    Count window(viewer.get(), &LogViewController::showLogsWindow);
    ASSERT_TRUE(display(0, 2));
    EXPECT_EQ(times(viewer->rows()), (QStringList{today.datetime, older.datetime}));
    EXPECT_FALSE(window.isEmpty());
    EXPECT_EQ(viewer->tableView()->model()->data(viewer->tableView()->model()->index(0, 0)).toString(), "Backup");

    viewer->selectRow(1);
    EXPECT_EQ(viewer->detailView()->toPlainText(), "log of older.log");
    EXPECT_EQ(viewer->standardTabs()->count(), 1);
    viewer->selectRow(0);
    EXPECT_EQ(viewer->standardTabs()->count(), 2);
    EXPECT_EQ(viewer->standardTabs()->currentWidget(), viewer->summaryView());
    ASSERT_EQ(viewer->linksOf(viewer->summaryView()).size(), 1);

    Count fda(viewer.get(), &LogViewController::presentFullDiskAccessWindow);
    viewer->linkClicked("FDA");
    EXPECT_EQ(fda.size(), 1);
    viewer->linkClicked(today.logfile);
    ASSERT_EQ(session.openedPages.size(), 1);
    EXPECT_EQ(session.openedPages[0], QUrl::fromLocalFile(today.logfile));
    viewer->onlineHelp();
    ASSERT_EQ(session.openedPages.size(), 2);
    EXPECT_TRUE(session.openedPages[1].toString().endsWith("/help/Mac/log.htm"));
}

TEST_F(LogViewerTest, LinksPostTheirNotifications)
{
    NotificationListener listener;
    viewer->linkClicked("Preferences");
    ASSERT_TRUE(waitForCondition([&] { return !listener.seenNamed("OpenPreferencesNotification", "ViewExclude").isEmpty(); }));
    Count schedules(viewer.get(), &LogViewController::manageSchedules);
    viewer->linkClicked("Scheduler");
    // This program is not the monitor: the monitor is asked to manage schedules.
    ASSERT_TRUE(waitForCondition([&] { return !listener.seenNamed("ManageScheduledJobsNotification").isEmpty(); }));
    EXPECT_EQ(schedules.size(), 0);
    EXPECT_TRUE(session.openedPages.isEmpty());
}

TEST_F(LogViewerTest, DeletingSelectedRowsLastToFirst)
{
    const LogNode a = record(1, "08:00:00", "1", "a.log");
    const LogNode b = record(1, "09:00:00", "3", "b.log");
    const LogNode c = record(1, "10:00:00", "5", "c.log");
    writeFile(folder + "/" + day(1) + ".xml", dayFile({a, b, c}));
    ASSERT_TRUE(display(0, 3));

    auto *selection = viewer->tableView()->selectionModel();
    session.clicks.script = {"No"};
    selection->select(viewer->tableView()->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(viewer->tableView()->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    viewer->deleteSelectedItems();
    EXPECT_EQ(viewer->rows().size(), 3);

    session.clicks.script = {"Yes"};
    selection->select(viewer->tableView()->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(viewer->tableView()->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    viewer->deleteSelectedItems();
    EXPECT_EQ(times(viewer->rows()), QStringList{b.datetime});
    EXPECT_FALSE(QFileInfo::exists(a.logfile));
    EXPECT_FALSE(QFileInfo::exists(c.logfile));
    EXPECT_TRUE(QFileInfo::exists(b.logfile));
    const std::optional<LogNodes> left = LogParseOperationFor(folder + "/" + day(1) + ".xml");
    ASSERT_TRUE(left);
    EXPECT_EQ(times(*left), QStringList{b.datetime});
}

TEST_F(LogViewerTest, ARunningBackupIsTheTopRow)
{
    writeFile(folder + "/" + day(1) + ".xml", dayFile({record(1, "08:00:00", "1", "a.log")}));
    Count shown(viewer.get(), &LogViewController::logsDisplayed);
    viewer->receivelogNotification({{"opType", "Backup"}, {"Status", "Inprogress"}, {"StartTime", day(0) + " 07:00:00"},
                                    {"logFilePath", logs + "/running.log"}});
    ASSERT_TRUE(waitForCondition([&] { return !shown.isEmpty() && viewer->rows().size() == 2; }));
    EXPECT_EQ(viewer->rows()[0].status, "In Progress");
    EXPECT_EQ(viewer->rows()[0].duration, "--:--:--");
}

TEST_F(LogViewerTest, ASyncRecordShowsItsSectionsAndArchivesThem)
{
    LogNode sync = record(1, "08:00:00", "12", "s_sync");
    sync.logname = day(1) + "_sync";
    for (const char *suffix : {".sync-up", ".sync-down", ".rename"})
        writeFile(sync.logfile + suffix, QByteArray("section ") + suffix);
    writeFile(folder + "/" + day(1) + "_sync.xml", dayFile({sync}));
    ASSERT_TRUE(display(0, 1));
    viewer->selectRow(0);
    EXPECT_EQ(viewer->detailsView()->currentIndex(), 1);
    EXPECT_EQ(viewer->uploadView()->toPlainText(), "section .sync-up");
    EXPECT_EQ(viewer->renameView()->toPlainText(), "section .rename");
    EXPECT_TRUE(viewer->deleteView()->toPlainText().isEmpty());

    const QString target = env.root() + "/chosen";
    QDir().mkpath(target);
    viewer->folderChooser = [&](QWidget *, const QString &) { return std::optional<QString>(target); };
    viewer->archiveSelectedLog();
    const std::optional<QStringList> entries = EncryptedZip::entryNames(target + "/sync_s.zip");
    ASSERT_TRUE(entries);
    EXPECT_EQ(*entries, (QStringList{"s_sync.rename", "s_sync.sync-down", "s_sync.sync-up"}));
    EXPECT_TRUE(QFileInfo(target + "/s_sync").isFile());
}

TEST_F(LogViewerTest, APeriodChoiceIsSavedAndLoaded)
{
    writeFile(folder + "/" + day(40) + ".xml", dayFile({record(40, "08:00:00", "1", "a.log")}));
    Count shown(viewer.get(), &LogViewController::logsDisplayed);
    viewer->sortLogs(2);
    ASSERT_TRUE(waitForCondition([&] { return !shown.isEmpty() && viewer->rows().size() == 1; }));
    EXPECT_EQ(QSettings().value("logsFrom").toInt(), 2);
    EXPECT_EQ(viewer->displayedPeriod(), 2);
}

} // namespace
