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
#include <QLabel>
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
    // The receiver of the connection. It dies with the counter, which disconnects the signal, so
    // the lambda can't run on a counter that is gone.
    QObject context;
    // Sender and counter live in the same thread, so the connection is direct: `n` goes up while
    // the signal is being emitted, without the event loop. Signals sent before the counter exists
    // are missed, so tests create it before the call they observe.
    template <typename Signal>
    Count(LogViewController *sender, Signal signal)
    {
        QObject::connect(sender, signal, &context, [this] { ++n; });
    }
    bool isEmpty() const { return n == 0; }
    int size() const { return n; }
};

// The assertion inside leaves only this helper. When a file can't be opened, the failure is
// recorded but the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // Log folders such as the one under "Backup" needn't exist yet, and opening a file for writing
    // doesn't create its parents.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// Builds a record from just the fields that sorting and display look at; the others keep what a
// new `LogNode` holds.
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

// Reduces rows to their dates for order checks. Rows with the same date look alike here, so checks
// on ties must compare `optype` or whole nodes as well.
QStringList times(const LogNodes &rows)
{
    QStringList list;
    for (const LogNode &n : rows)
        list.append(n.datetime);
    return list;
}

TEST(LogViewRulesTest, PeriodsStartAtTheStartOfTheirFirstDay)
{
    // Counted back from December 10: period 0 goes 7 days to December 3, period 3 goes 14 days to
    // November 26, and period 1 goes to November 10, the same day of the month before.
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
        // Periods 2 and 4 have no first day, so their invalid date stands for "don't check
        // `start`" and only the kind is compared.
        if (c.start.isValid()) {
            EXPECT_EQ(load.start, QDateTime(c.start, QTime(0, 0))) << c.period;
        }
    }
}

TEST(LogViewRulesTest, SortingIsStableWithTiesAndUnknownColumns)
{
    // The file counts 9, 10, 9 and 2 tell a numeric sort from a text sort: ascending by number
    // ends with the 09:00 record (10), while as text "10" would come before "2".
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
        // Each case sorts a fresh copy. Sorting the previous result again would change the
        // starting order that ties, and the unknown column "Other", must keep.
        LogNodes sorted = rows;
        LogViewRows::sortRows(sorted, QLatin1String(c.column), c.descending, false);
        EXPECT_EQ(times(sorted), c.expected) << c.column << c.descending;
    }
    // Ties keep their order: the two 10:00 records stay restore before delete.
    LogNodes sorted = rows;
    // Descending puts 12-02 first, then the two 10:00 rows in their given order. Reversing an
    // ascending sort would swap them and bring "5" before "3".
    LogViewRows::sortRows(sorted, QStringLiteral("DateTime"), true, false);
    EXPECT_EQ(sorted[1].optype, "3");
    EXPECT_EQ(sorted[2].optype, "5");
    // A column the comparison doesn't know makes rows equal, which is why a stable sort by "Other"
    // leaves the list as it was.
    EXPECT_EQ(LogViewRows::compare(rows[0], rows[2], QStringLiteral("Other"), true, false), 0);
    // Archived logs carry their dates in words.
    LogNodes archived{node("Jan 05, 2026 09:00:00 AM"), node("Jan 05, 2026 01:00:00 PM")};
    // 01:00 PM is later than 09:00 AM although "01" sorts before "09" as text, so the half of the
    // day has to count before the hour.
    LogViewRows::sortRows(archived, QStringLiteral("DateTime"), true, true);
    EXPECT_EQ(archived[0].datetime, "Jan 05, 2026 01:00:00 PM");
}

TEST(LogViewRulesTest, ARunningBackupRowIsOnTop)
{
    LogViewRows::RunningRows running;
    // The row is built from the notification's values: "Inprogress" becomes the displayed "In
    // Progress", "Backup" becomes type "1", and the duration is a row of dashes because the
    // operation has not ended.
    const LogNode backup = running.receive({{"opType", "Backup"}, {"Status", "Inprogress"},
                                            {"StartTime", "12-01-2026 07:00:00"}, {"TotalFileCount", "12"},
                                            {"logFilePath", "/l/b.log"}, {"logfile", "12-01-2026"}});
    EXPECT_EQ(backup.status, "In Progress");
    EXPECT_EQ(backup.duration, "--:--:--");
    EXPECT_EQ(backup.optype, "1");
    EXPECT_TRUE(running.isAnyBackupOrRestoreRunning());
    running.receive({{"OperationCode", "15"}, {"opType", "Local Restore"}, {"Status", "Inprogress"},
                     {"StartTime", "12-01-2026 06:00:00"}});
    // Running rows go above the stored ones whatever their start: 07:00 and 06:00 both stand
    // before the newer 09:00 record.
    const LogNodes rows = LogViewRows::withRunningRows({node("12-01-2026 09:00:00")}, running.nodes());
    EXPECT_EQ(times(rows), (QStringList{"12-01-2026 07:00:00", "12-01-2026 06:00:00", "12-01-2026 09:00:00"}));
    // The "Cleanup" status ends the backup, so its progress row is no longer wanted.
    running.receive({{"opType", "Backup"}, {"Status", "Cleanup"}});
    EXPECT_FALSE(running.shouldAddProgressNode());
    EXPECT_FALSE(running.isAnyBackupOrRestoreRunning());
    EXPECT_EQ(LogViewRows::RunningRows::operationCodeForOp("11"), 3);
    // An operation name without a code gives 0 instead of failing.
    EXPECT_EQ(LogViewRows::RunningRows::opCodeForOp("Other"), 0);
}

TEST(LogViewRulesTest, RowsStayNewestFirstWhateverOrderDeliveriesCome)
{
    // Three deliveries, the middle one older than the others, dates in two
    // forms and one that no form reads.
    const QList<LogNodes> deliveries{
        {node("12-02-2026 09:00:00", "1"), node("12-02-2026 11:00:00", "3")},
        {node("11-30-2026 23:59:59", "1"), node("Nov 30, 2026 11:00:00 PM", "5"), node("garbage", "6")},
        {node("12-02-2026 10:00:00", "9"), node("12-02-2026 11:00:00", "5"), node("Dec 01, 2026 12:00:00 AM", "6")},
    };
    // "Dec 01, 2026 12:00:00 AM" is midnight, one second after 11-30 23:59:59, so it stands above
    // it although the two are written in different forms. The unreadable date sorts below every
    // real one.
    const QStringList expected{"12-02-2026 11:00:00", "12-02-2026 11:00:00", "12-02-2026 10:00:00",
                               "12-02-2026 09:00:00", "Dec 01, 2026 12:00:00 AM", "11-30-2026 23:59:59",
                               "Nov 30, 2026 11:00:00 PM", "garbage"};
    // Each list names the deliveries in order of arrival. Deliveries 0 and 2 both hold a 12-02
    // 11:00:00 row, with types "3" and "5", so the order of arrival decides which of the two comes
    // first.
    const QList<QList<int>> orders{{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {1, 2, 0}};
    for (const QList<int> &order : orders) {
        LogViewRows::DatedRows rows;
        LogNodes all;
        for (const int d : order) {
            rows.merge(deliveries[d], false);
            // Collected in the same order of arrival, so that the stable sort below settles ties
            // just as merging one delivery at a time must.
            all += deliveries[d];
        }
        EXPECT_EQ(times(rows.nodes()), expected) << order[0] << order[1] << order[2];
        // The same order as sorting everything delivered, ties included.
        LogViewRows::sortRows(all, QStringLiteral("DateTime"), true, false);
        // Compares whole nodes, which the dates above can't replace: only `optype` tells the two
        // 11:00 rows apart.
        EXPECT_EQ(rows.nodes(), all) << order[0] << order[1] << order[2];
    }
    // A row already shown stays before a later one of the same date.
    LogViewRows::DatedRows rows;
    rows.merge({node("12-02-2026 11:00:00", "3")}, false);
    rows.merge({node("12-02-2026 11:00:00", "5")}, false);
    EXPECT_EQ(rows.nodes()[0].optype, "3");
    // An order of its own (a column sort) gives way to the dates again.
    rows.replace({node("12-02-2026 08:00:00"), node("12-02-2026 11:00:00", "3")});
    rows.merge({node("12-02-2026 09:00:00")}, false);
    EXPECT_EQ(times(rows.nodes()), (QStringList{"12-02-2026 11:00:00", "12-02-2026 09:00:00", "12-02-2026 08:00:00"}));
    // The row numbers come unsorted and with a duplicate, and they mean positions before the
    // removal: rows 0 and 2 go once each and the 09:00 row stays.
    rows.removeRows({2, 0, 2});
    EXPECT_EQ(times(rows.nodes()), QStringList{"12-02-2026 09:00:00"});
}

TEST(LogViewRulesTest, DateKeysOrderAsTheDates)
{
    // The pairs sit on edges where comparing text would fail: the year must outweigh the month
    // (12-31-2025 before 01-01-2026), 12 PM is noon, and 12:59:59 AM is hour 0 and so before 1 AM.
    // February 30 doesn't exist and sorts below even 1970.
    const struct {
        const char *earlier;
        const char *later;
        // The flag isn't symmetric. Without it both forms are read, as the second pair shows; with
        // it a numeric date counts as unreadable, so in the last pair December 2026 sorts below
        // January 2026.
        bool oldLogs;
    } cases[] = {
        {"12-31-2025 23:59:59", "01-01-2026 00:00:00", false},
        {"02-28-2026 10:00:00", "Feb 28, 2026 10:00:01 AM", false},
        {"Feb 28, 2026 11:59:59 AM", "Feb 28, 2026 12:00:00 PM", true},
        {"Feb 28, 2026 12:59:59 AM", "Feb 28, 2026 01:00:00 AM", true},
        {"02-30-2026 10:00:00", "01-01-1970 00:00:00", false},
        {"12-01-2026 10:00:00", "Jan 01, 2026 10:00:00 AM", true},
    };
    for (const auto &c : cases) {
        EXPECT_LT(LogViewRows::dateKey(QLatin1String(c.earlier), c.oldLogs),
                  LogViewRows::dateKey(QLatin1String(c.later), c.oldLogs))
            << c.earlier << " / " << c.later;
    }
    // Read as the locale reads them where the quick forms do not apply.
    EXPECT_EQ(LogViewRows::dateKey("jan 05, 2026 09:00:00 pm", true),
              LogViewRows::dateKey("Jan 05, 2026 09:00:00 PM", true));
    // Unreadable dates share a single key, so among themselves they are ties and keep the order
    // they came in.
    EXPECT_EQ(LogViewRows::dateKey("not a date", false), LogViewRows::dateKey("02-30-2026 10:00:00", false));
}

class LogTextTest : public ::testing::Test {
protected:
    // Returns the full path, since the loader takes a path and the "View entire log" link must
    // carry the same one as its target.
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
    // 10240 bytes is the largest log shown whole; one byte more and the text is cut and gets the
    // notice with its link.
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
    // A link's start and length count characters in the final text, with the clip notice already
    // added, so they must cut out exactly the words that can be clicked.
    EXPECT_EQ(loaded.text.mid(loaded.links[0].start, loaded.links[0].length), "View entire log");
    EXPECT_EQ(loaded.links[0].target, over);

    // "é" takes two bytes; the cut falls between them.
    const QString split = write("split.log", QByteArray(10239, 'a') + "\xc3\xa9" + QByteArray(100, 'b'));
    loaded = LogTextLoader::load(split, false);
    // The first byte of "é" is byte 10240, the last one kept. That half character is dropped, so
    // 10239 letters remain with no replacement character before the dots.
    EXPECT_TRUE(loaded.text.startsWith(QString(10239, 'a') + "... \n"));

    // The bytes 0xff and 0xfe can't occur in UTF-8. Such a log shows none of its content, just a
    // space followed by the clip notice.
    const QString broken = write("broken.log", "\xff\xfe" + QByteArray(10300, 'a'));
    EXPECT_TRUE(LogTextLoader::load(broken, false).text.startsWith(" ... \n"));
    // A log that isn't there gives empty text, not an error, so a caller can't tell it from an
    // empty log by the text alone.
    EXPECT_TRUE(LogTextLoader::load(env.root() + "/missing.log", false).text.isEmpty());
}

TEST_F(LogTextTest, SummaryPhrasesBecomeLinks)
{
    // The lower-case "click here" of the first phrase doesn't match, so only the cut-off time
    // phrase becomes a link.
    LoadedLogText loaded = LogTextLoader::summaryText(
        "Done.\nclick here to view excluded files / folders\nClick here to edit the cut-off time\n");
    // The phrases are found as written.
    ASSERT_EQ(loaded.links.size(), 1);
    EXPECT_EQ(loaded.links[0].target, "Scheduler");
    loaded = LogTextLoader::summaryText(
        "Done.\nClick here to view excluded files / folders\nClick here to edit the cut-off time\n");
    ASSERT_EQ(loaded.links.size(), 2);
    // "Done." and its line break take positions 0 to 5, so the link starts at 6 and covers the 10
    // characters of "Click here", not the whole phrase.
    EXPECT_EQ(loaded.links[0], (LoadedLogText::Link{6, 10, "Preferences"}));
    EXPECT_EQ(loaded.links[1].target, "Scheduler");
    EXPECT_EQ(loaded.text.mid(loaded.links[1].start, 10), "Click here");

    const QString how = " To enable access, add orvane and orvane-daemon under Full Disk Access in Security and Privacy pane "
                        "from System Preferences.";
    // Here the text itself changes: the long instruction is replaced by a short sentence, and the
    // link covers that new sentence. Its position is therefore valid only in the returned text,
    // not in the input.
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

// Day files are written with the program's own XML writer, with the records in the order given, so
// a test decides how they lie in the file.
QByteArray dayFile(const QList<LogNode> &nodes)
{
    return LogManager::getXMLfromNodes(nodes).toUtf8();
}

// Reads a day file straight from disk, past the viewer, to check what a deletion really left
// there. A file that can't be opened gives no value, unlike a file with no records.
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
        // The logs lie in "Backup" beside the folder of day files, not in it, so the viewer
        // doesn't meet them while looking for day files.
        logs = QFileInfo(folder).path() + "/Backup";
        viewer = std::make_unique<LogViewController>();
        viewer->setSession(&session);
        viewer->view()->resize(900, 600);
    }
    void TearDown() override
    {
        // The viewer goes first, while the settings, the session and the environment it was built
        // on still exist. "logsFrom" is removed because choosing a period saves it, and it would
        // otherwise carry over into the next test.
        viewer.reset();
        QSettings().remove(QStringLiteral("onlyonce"));
        QSettings().remove(QStringLiteral("logsFrom"));
    }
    // Days are counted from today because the viewer's periods are too. The C locale keeps the
    // digits and the form fixed whatever the machine's language.
    QString day(int daysAgo) const
    {
        return QLocale::c().toString(QDate::currentDate().addDays(-daysAgo), QStringLiteral("MM-dd-yyyy"));
    }
    // Also writes the log the record points to, but not the day file; that is left to the caller.
    // `logname` is the day file's name without ".xml", so records meant for a "_cdp" or "_sync"
    // file need it changed.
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
        // The signal alone isn't enough: parses may still be pending and add rows later. The row
        // count alone isn't either, since a second call could find the previous rows still there.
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
    // Nine days back lies outside the seven days of period 0, so two of the three records are
    // expected.
    const LogNode tooOld = record(9, "09:00:00", "3", "tooold.log");
    writeFile(folder + "/" + day(0) + ".xml", dayFile({today}));
    writeFile(folder + "/" + day(3) + ".xml", dayFile({older}));
    writeFile(folder + "/" + day(9) + ".xml", dayFile({tooOld}));
    // A summary is found by name, as the log's path plus ".summary". Only today's record gets one,
    // so its row shows two tabs, with the summary in front, and the older row one.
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
    // A target that isn't one of the special words is taken as the path of a log and opened as a
    // local file.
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
    // The notification arrives through the event loop, so the test has to wait for it instead of
    // checking right after the click.
    ASSERT_TRUE(waitForCondition([&] { return !listener.seenNamed("OpenPreferencesNotification", "ViewExclude").isEmpty(); }));
    Count schedules(viewer.get(), &LogViewController::manageSchedules);
    viewer->linkClicked("Scheduler");
    // This program is not the monitor: the monitor is asked to manage schedules.
    ASSERT_TRUE(waitForCondition([&] { return !listener.seenNamed("ManageScheduledJobsNotification").isEmpty(); }));
    EXPECT_EQ(schedules.size(), 0);
    EXPECT_TRUE(session.openedPages.isEmpty());
}

// A log's own link opens the log, whatever words its path holds: only the
// links the viewer made itself are the special ones.
TEST_F(LogViewerTest, ALogWhosePathHoldsASpecialLinksWordOpensAsALog)
{
    Count fda(viewer.get(), &LogViewController::presentFullDiskAccessWindow);
    Count schedules(viewer.get(), &LogViewController::manageSchedules);
    QList<QUrl> expected;
    for (const QString &word : {QStringLiteral("Preferences"), QStringLiteral("Scheduler"), QStringLiteral("FDA")}) {
        const QString path = logs + "/" + word + "/backup.log";
        writeFile(path, "log");
        viewer->linkClicked(path);
        expected << QUrl::fromLocalFile(path);
        // The expected list grows by one page per word, so each round also proves that the click
        // opened exactly one page.
        EXPECT_EQ(session.openedPages, expected) << word.toStdString();
    }
    EXPECT_EQ(fda.size(), 0);
    EXPECT_EQ(schedules.size(), 0);
}

TEST_F(LogViewerTest, DeletingSelectedRowsLeavesExactlyTheOthersInEachDayFile)
{
    const LogNode a = record(1, "08:00:00", "1", "a.log");
    const LogNode b = record(1, "09:00:00", "3", "b.log");
    const LogNode c = record(1, "10:00:00", "5", "c.log");
    const LogNode d = record(1, "11:00:00", "6", "d.log");
    const LogNode e = record(1, "12:00:00", "9", "e.log");
    const LogNode f = record(2, "09:00:00", "1", "f.log");
    // The file holds its records oldest first while the table shows them newest first, so a row
    // number is not a position in the file: row 0 is `e`, the last record.
    writeFile(folder + "/" + day(1) + ".xml", dayFile({a, b, c, d, e}));
    writeFile(folder + "/" + day(2) + ".xml", dayFile({f}));
    ASSERT_TRUE(display(0, 6));
    ASSERT_EQ(times(viewer->rows()), (QStringList{e.datetime, d.datetime, c.datetime, b.datetime, a.datetime, f.datetime}));

    auto *selection = viewer->tableView()->selectionModel();
    const auto select = [&](const QList<int> &rows) {
        for (const int row : rows)
            selection->select(viewer->tableView()->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    // The scripted answer stands for the user's click in the confirmation. "No" must leave all six
    // rows in place.
    session.clicks.script = {"No"};
    select({0, 2});
    viewer->deleteSelectedItems();
    EXPECT_EQ(viewer->rows().size(), 6);

    session.clicks.script = {"Yes"};
    // Rows 0, 2, 3 and 5 are `e`, `c`, `b` and `f`, spread over two day files. Selecting 0 and 2
    // again is harmless because the flag only adds to the selection.
    select({0, 2, 3, 5});
    viewer->deleteSelectedItems();
    EXPECT_EQ(times(viewer->rows()), (QStringList{d.datetime, a.datetime}));
    for (const LogNode &gone : {e, c, b, f})
        EXPECT_FALSE(QFileInfo::exists(gone.logfile)) << gone.logfile.toStdString();
    for (const LogNode &kept : {d, a})
        EXPECT_TRUE(QFileInfo::exists(kept.logfile)) << kept.logfile.toStdString();
    const std::optional<LogNodes> left = LogParseOperationFor(folder + "/" + day(1) + ".xml");
    ASSERT_TRUE(left);
    // The rewritten file keeps its own order, oldest first, so `a` comes before `d` here and after
    // it in the table.
    EXPECT_EQ(times(*left), (QStringList{a.datetime, d.datetime}));
    // `f` was that day's only record, and a day file left without records is removed rather than
    // kept empty.
    EXPECT_FALSE(QFileInfo::exists(folder + "/" + day(2) + ".xml"));
}

TEST_F(LogViewerTest, RowsOfADaysThreeFilesAndOtherDaysAreNewestFirst)
{
    // A day's continuous-protection, sync and plain files come one after
    // the other, their times interleaved; other days before and after.
    const LogNode plainEarly = record(2, "08:00:00", "1", "p1.log");
    const LogNode plainLate = record(2, "20:00:00", "3", "p2.log");
    LogNode cdp = record(2, "12:00:00", "7", "c.log");
    cdp.logname = day(2) + "_cdp";
    LogNode syncEarly = record(2, "06:00:00", "12", "s1_sync");
    LogNode syncLate = record(2, "22:00:00", "12", "s2_sync");
    syncEarly.logname = syncLate.logname = day(2) + "_sync";
    const LogNode newer = record(1, "01:00:00", "1", "n.log");
    const LogNode older = record(3, "23:00:00", "5", "o.log");
    writeFile(folder + "/" + day(2) + ".xml", dayFile({plainEarly, plainLate}));
    writeFile(folder + "/" + day(2) + "_cdp.xml", dayFile({cdp}));
    writeFile(folder + "/" + day(2) + "_sync.xml", dayFile({syncEarly, syncLate}));
    writeFile(folder + "/" + day(1) + ".xml", dayFile({newer}));
    writeFile(folder + "/" + day(3) + ".xml", dayFile({older}));
    // All records are at most three days old, so both periods must give the same seven rows. The
    // second round also shows that a new display replaces the rows instead of adding to them.
    for (const int period : {int(LogViewRows::All), int(LogViewRows::LastWeek)}) {
        SCOPED_TRACE(period);
        ASSERT_TRUE(display(period, 7));
        EXPECT_EQ(times(viewer->rows()), (QStringList{newer.datetime, syncLate.datetime, plainLate.datetime, cdp.datetime,
                                                      plainEarly.datetime, syncEarly.datetime, older.datetime}));
        EXPECT_TRUE(viewer->readFailureMessage().isEmpty());
    }
}

TEST_F(LogViewerTest, ADayFileOverTheLimitIsRefusedAndNothingOfItShown)
{
    env.setKey("LogDayFileSizeLimit", "8192");
    LogNodes large;
    // The minute is padded to two digits, 10:00 to 10:39, so that each record has a readable date
    // of its own.
    for (int i = 0; i < 40; ++i)
        large.append(record(2, QStringLiteral("10:%1:00").arg(i, 2, 10, QChar('0')), "1", QStringLiteral("l%1.log").arg(i)));
    // Guards the test itself: if the records ever took less space, the file would fit the limit
    // and nothing would be refused.
    ASSERT_GT(dayFile(large).size(), 8192);
    writeFile(folder + "/" + day(2) + ".xml", dayFile(large));
    const LogNode kept = record(1, "09:00:00", "3", "kept.log");
    writeFile(folder + "/" + day(1) + ".xml", dayFile({kept}));

    ASSERT_TRUE(display(0, 1));
    EXPECT_EQ(times(viewer->rows()), QStringList{kept.datetime});
    const QString message = "The log records of " + day(2) + " could not be read.";
    EXPECT_EQ(viewer->readFailureMessage(), message);
    bool shown = false;
    // The view is never shown here, so `isVisible` would be false for any label. `isVisibleTo`
    // asks whether the label would appear if the view did.
    for (const QLabel *label : viewer->view()->findChildren<QLabel *>())
        shown = shown || (label->text() == message && label->isVisibleTo(viewer->view()));
    EXPECT_TRUE(shown);

    // Within the limit again, the day is shown and the message goes.
    env.setKey("LogDayFileSizeLimit", "1048576");
    // The 40 records refused before plus the kept one. The same viewer picks up the new limit, so
    // the limit is not fixed when the viewer is created.
    ASSERT_TRUE(display(0, 41));
    EXPECT_TRUE(viewer->readFailureMessage().isEmpty());
}

TEST_F(LogViewerTest, ARunningBackupIsTheTopRow)
{
    writeFile(folder + "/" + day(1) + ".xml", dayFile({record(1, "08:00:00", "1", "a.log")}));
    Count shown(viewer.get(), &LogViewController::logsDisplayed);
    // No period is asked for here: the notification alone makes the viewer load the stored record
    // and put the running row above it, two rows in all.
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
    // A sync record's `logfile` is the common start of its section files' names. No delete section
    // is written, so that view must stay empty.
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
    // Replaces the folder dialog, which would otherwise wait for a user; the returned folder is
    // where the archive goes.
    viewer->folderChooser = [&](QWidget *, const QString &) { return std::optional<QString>(target); };
    viewer->archiveSelectedLog();
    // The archive of "s_sync" is named with the two halves swapped, "sync_s.zip". It holds just
    // the section files; the log "s_sync" itself lies beside it as a plain file.
    const std::optional<QStringList> entries = EncryptedZip::entryNames(target + "/sync_s.zip");
    ASSERT_TRUE(entries);
    EXPECT_EQ(*entries, (QStringList{"s_sync.rename", "s_sync.sync-down", "s_sync.sync-up"}));
    EXPECT_TRUE(QFileInfo(target + "/s_sync").isFile());
}

TEST_F(LogViewerTest, APeriodChoiceIsSavedAndLoaded)
{
    // Forty days back is older than the starts of periods 0, 1 and 3, so the row can appear only
    // if period 2, which loads everything, really took effect.
    writeFile(folder + "/" + day(40) + ".xml", dayFile({record(40, "08:00:00", "1", "a.log")}));
    Count shown(viewer.get(), &LogViewController::logsDisplayed);
    // Despite its name this call picks a period: it loads the rows and saves the choice under
    // "logsFrom".
    viewer->sortLogs(2);
    ASSERT_TRUE(waitForCondition([&] { return !shown.isEmpty() && viewer->rows().size() == 1; }));
    EXPECT_EQ(QSettings().value("logsFrom").toInt(), 2);
    EXPECT_EQ(viewer->displayedPeriod(), 2);
}

} // namespace
