/*
 * Runs two loggers on files in a test environment and compares what reaches the disk. One writes
 * each line at once through static functions; the other gathers lines in buffers until the
 * threshold, a flush, its destruction or the end of the process writes them out. Both take the
 * time from a clock that the fixture fixes, so whole lines can be compared literally. Because
 * buffered lines may still be in memory, the tests check when a file appears as well as what it
 * holds.
 */
#include "TestEnvironment.h"

#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/log/HCLogger.h"
#include "foundation/log/LogLines.h"
#include "foundation/core/writeToFile.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Monday 4 March 2024, 09:05:07 local time.
const QDateTime kMorning(QDate(2024, 3, 4), QTime(9, 5, 7));
// The length of "Mon Mar 4 2024 09:05:07 AM : " plus " \n".
constexpr qsizetype kBufferedTraceOverhead = 31;

// Gives each test its log folders and a fixed time. The clock is static state that outlives the
// test, so TearDown puts it back; a test that sets other static state has to undo that itself.
class LoggerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(env.appRoot() + QStringLiteral("/Logs"));
        QDir().mkpath(env.home() + QStringLiteral("/.orvane/Logs"));
        LogLines::setClock([] { return kMorning; });
    }
    void TearDown() override { LogLines::setClock({}); }

    // Returns the configured value as it stands, with any ~ still in it. path() puts the home
    // folder in its place, which the logs kept under that folder need.
    QString key(const char *name) const { return env.keys().value(QString::fromLatin1(name)).toString(); }
    QString path(const char *name) const { return QDir::cleanPath(key(name).replace(QLatin1Char('~'), env.home())); }

    // A file that can't be opened reads as a null text, which compares equal to an empty one.
    // Where it matters whether the file exists, a test has to ask for that separately.
    static QString read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    TestEnvironment env;
};

} // namespace

TEST_F(LoggerFixture, TypedAndTraceLinesHaveTheirExactFormats)
{
    const QString log = env.root() + QStringLiteral("/typed.log");
    HCLogger::logErrorToFileFormat(log, QStringLiteral("Backup failed"));
    // Type 4 writes nothing here: the expected text goes straight from the error line to the
    // success line.
    HCLogger::logMsgOfTypeToFile(QStringLiteral("ignored"), 4, log);
    LogLines::setClock([] { return QDateTime(QDate(2024, 3, 4), QTime(21, 5, 7)); });
    // The text is written as given, without format expansion, so %@ and 100% come out unchanged.
    // The clock now stands at 21:05:07, which prints as 9:5:7 PM.
    HCLogger::logSuccessToFileFormat(log, QStringLiteral("%@ done 100%"));
    EXPECT_EQ(read(log), QStringLiteral("Error : Mon Mar 4 2024 9:5:7 AM : Backup failed \n"
                                        "Success : Mon Mar 4 2024 9:5:7 PM : %@ done 100% \n"));

    LogLines::setClock([] { return kMorning; });
    HCLogger::logAppInterfaceTrace(QStringLiteral("unbuffered"));
    // A null text adds no line, so the file holds just the one before it.
    HCLogger::logAppInterfaceTrace(QString());
    EXPECT_EQ(read(path("AppInterfaceTraceFilePath")), QStringLiteral("Mon Mar 4 2024 9:5:7 AM : unbuffered \n"));

    HCBackupProgressLogger logger;
    // The buffered logger pads the time to two digits, 09:05:07, where the direct functions above
    // wrote 9:5:7. The two forms must not be mixed up.
    logger.logDaemonTraceFlush(QStringLiteral("buffered"), true);
    EXPECT_EQ(read(path("DaemonTraceFilePath")), QStringLiteral("Mon Mar 4 2024 09:05:07 AM : buffered \n"));
    logger.logHalcoveSessionFlush(QStringLiteral("session"), true);
    EXPECT_EQ(read(path("InteractiveSessionLog")),
              QStringLiteral("Information : Mon Mar 4 2024 09:05:07 AM : session \n"));
    const QString opLog = env.root() + QStringLiteral("/op.log");
    logger.writeSessionLogToFileFlush(QStringLiteral("copied a"), opLog, true);
    EXPECT_EQ(read(opLog), QStringLiteral("copied a \n"));
}

TEST_F(LoggerFixture, BuffersAreWrittenAtTheThresholdAndNotBefore)
{
    // Ties the path key of a log to the member function that fills it. The overhead is what a line
    // adds to its text; session logs also carry "Information : ", hence the 14 more.
    struct Case {
        const char *key;
        void (HCBackupProgressLogger::*log)(const QString &, bool);
        qsizetype overhead;
    };
    const Case cases[] = {
        {"DaemonTraceFilePath", &HCBackupProgressLogger::logDaemonTraceFlush, kBufferedTraceOverhead},
        {"InteractiveTraceFilePath", &HCBackupProgressLogger::logInteractiveTraceFlush, kBufferedTraceOverhead},
        {"AppInterfaceTraceFilePath", &HCBackupProgressLogger::logAppInterfaceTraceFlush, kBufferedTraceOverhead},
        {"PostRequestTraceFilePath", &HCBackupProgressLogger::postRequestTraceFlush, kBufferedTraceOverhead},
        {"ScheduledBackupLog", &HCBackupProgressLogger::logDaemonSessionFlush, kBufferedTraceOverhead + 14},
        {"SyncInteractiveSessionLog", &HCBackupProgressLogger::logSyncInteractiveSessionFlush,
         kBufferedTraceOverhead + 14},
        {"InteractiveSessionLog", &HCBackupProgressLogger::logHalcoveSessionFlush, kBufferedTraceOverhead + 14},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const QString file = path(c.key);
        HCBackupProgressLogger logger;
        // A text of this length makes a line that fills the buffer exactly. The first text is one
        // shorter and must stay in memory. The y line then brings the total to the threshold plus
        // one overhead, which equals 2 * overhead + textLength.
        const qsizetype textLength = HCBackupProgressLogger::kFlushThreshold - c.overhead;
        (logger.*c.log)(QString(textLength - 1, QLatin1Char('x')), false);
        EXPECT_FALSE(QFile::exists(file));
        (logger.*c.log)(QStringLiteral("y"), false);
        ASSERT_TRUE(QFile::exists(file));
        EXPECT_EQ(read(file).size(), 2 * c.overhead + textLength);
        // With the file gone, the last check measures a single write. A line of exactly the
        // threshold goes out at once, and the size proves that the earlier write left nothing
        // behind in the buffer.
        QFile::remove(file);
        (logger.*c.log)(QString(textLength, QLatin1Char('x')), false);
        EXPECT_EQ(read(file).size(), HCBackupProgressLogger::kFlushThreshold);
    }
}

TEST_F(LoggerFixture, MissingAndEmptyTextsDifferWhenFlushing)
{
    const QString trace = path("AppInterfaceTraceFilePath");
    HCBackupProgressLogger logger;
    logger.logAppInterfaceTraceFlush(QStringLiteral("pending"), false);
    // With a null text even the flush flag does not write the pending line. An empty text adds no
    // line of its own either, but it lets the flush go ahead.
    logger.logAppInterfaceTraceFlush(QString(), true);
    EXPECT_FALSE(QFile::exists(trace));
    logger.logAppInterfaceTraceFlush(QStringLiteral(""), true);
    EXPECT_EQ(read(trace), QStringLiteral("Mon Mar 4 2024 09:05:07 AM : pending \n"));

    // The interactive trace makes a line of the empty text, and none of a missing one.
    const QString interactive = path("InteractiveTraceFilePath");
    logger.logInteractiveTraceFlush(QString(), true);
    EXPECT_FALSE(QFile::exists(interactive));
    logger.logInteractiveTraceFlush(QStringLiteral(""), true);
    EXPECT_EQ(read(interactive), QStringLiteral("Mon Mar 4 2024 09:05:07 AM :  \n"));

    // A missing text writes out the pending operation session lines.
    const QString opLog = env.root() + QStringLiteral("/op.log");
    logger.writeSessionLogToFileFlush(QStringLiteral("one"), opLog, false);
    EXPECT_FALSE(QFile::exists(opLog));
    logger.writeSessionLogToFileFlush(QString(), opLog, false);
    EXPECT_EQ(read(opLog), QStringLiteral("one \n"));
    logger.writeSessionLogToFileFlush(QStringLiteral("dropped"), opLog, false);
    // Refreshing throws away what is pending, so the null text after it has nothing to write and
    // the file keeps its single line.
    logger.refreshSessionLogBuffer();
    logger.writeSessionLogToFileFlush(QString(), opLog, false);
    EXPECT_EQ(read(opLog), QStringLiteral("one \n"));
}

TEST_F(LoggerFixture, ApplicationInterfaceTraceIsEmptiedPastItsLimitUnlessRetained)
{
    const QString trace = path("AppInterfaceTraceFilePath");
    struct Case {
        qint64 size;
        bool retain;
        qint64 expected;
    };
    // The limit is 512000 bytes: a file of exactly that size stays, one byte more gets it emptied,
    // and the retain entry keeps it whole.
    const Case cases[] = {{512000, false, 512000}, {512001, false, 0}, {512001, true, 512001}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        QFile file(trace);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(c.size, 'a'));
        file.close();
        QVariantMap retain;
        if (c.retain)
            retain.insert(QStringLiteral("ShouldRetainLogs"), QStringLiteral("1"));
        // Written in each pass, even with an empty map, so that an entry from an earlier pass
        // can't decide this one.
        platform::PropertyList::write(key("RetainDetailsFile"), retain);
        HCBackupProgressLogger logger;
        // The null text adds no line, so the size afterwards shows the effect of the limit alone.
        logger.logAppInterfaceTraceFlush(QString(), true);
        EXPECT_EQ(QFileInfo(trace).size(), c.expected);
    }
}

TEST_F(LoggerFixture, LinesFromManyThreadsAreNeitherLostNorInterleaved)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    HCBackupProgressLogger logger;
    const QString padding(300, QLatin1Char('p'));
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The lambda holds references to logger and padding, which therefore have to outlive the
        // wait below. t is copied because the loop goes on changing it.
        threads.emplace_back(QThread::create([&logger, &padding, t] {
            for (int i = 0; i < kLines; ++i) {
                const QString text = QStringLiteral("T%1-%2 ").arg(t).arg(i) + padding;
                // Sends the same text both ways: into the buffer shared by the threads, and
                // directly to a file that all eight of them write to.
                logger.logDaemonTraceFlush(text, false);
                HCLogger::logDaemonSession(text);
            }
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        thread->wait();
    // Has to come after the waiting: lines logged after a flush could stay in the buffer and be
    // missing from the 8 * 400 = 3200.
    logger.flushAll();

    for (const char *name : {"DaemonTraceFilePath", "ScheduledBackupLog"}) {
        SCOPED_TRACE(name);
        const QStringList lines = read(path(name)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), kThreads * kLines);
        QSet<QString> seen;
        for (const QString &line : lines) {
            // The split took the line break and left the space before it. Another thread's text in
            // the middle of a line would break the padding or the count.
            ASSERT_TRUE(line.endsWith(padding + QStringLiteral(" "))) << line.left(80).toStdString();
            // Takes what follows the last " : ", such as "T3-17 ppp", and keeps its first word.
            // These tags are unique, so 3200 of them in the set mean that no line was written
            // twice in place of a lost one.
            seen.insert(line.section(QStringLiteral(" : "), -1).section(QLatin1Char(' '), 0, 0));
        }
        EXPECT_EQ(seen.size(), kThreads * kLines);
    }
}

TEST_F(LoggerFixture, PostRequestTraceHasItsOwnBufferAndSwapsNames)
{
    // The first source gives the name to look for and the second the name to write instead. The
    // upper-case spelling in the request below shows that case does not matter in the search.
    HCLogger::setUserNameSources([] { return QStringLiteral("mapped.user"); },
                                 [] { return QStringLiteral("real.user"); });
    HCBackupProgressLogger logger;
    logger.logDaemonTraceFlush(QStringLiteral("daemon line"), false);
    logger.postRequestTraceFlush(QStringLiteral("POST for MAPPED.USER at host::HalCove"), true);
    // The sources are static, so they are cleared here and don't reach into later tests.
    HCLogger::setUserNameSources({}, {});
    EXPECT_EQ(read(path("PostRequestTraceFilePath")),
              QStringLiteral("Mon Mar 4 2024 09:05:07 AM : POST for real.user at host::orvane \n"));
    // The flush above wrote only the buffer of its own log. The daemon line is still pending and
    // must appear exactly once after the two calls below.
    EXPECT_FALSE(QFile::exists(path("DaemonTraceFilePath")));
    logger.writeUsingMainThread();
    logger.flushAll();
    EXPECT_EQ(read(path("DaemonTraceFilePath")), QStringLiteral("Mon Mar 4 2024 09:05:07 AM : daemon line \n"));
}

TEST_F(LoggerFixture, MonitorTraceLowersTheProductMarker)
{
    // The marker is replaced in upper and lower case alike. The line break of the text itself is
    // dropped, so the line still ends in one space and one break.
    HCLogger::logMonitorTrace(QStringLiteral("job::HALCOVE and job::halcove\n"));
    EXPECT_EQ(read(key("MonitorTraceFilePath")),
              QStringLiteral("Mon Mar 4 2024 9:5:7 AM : job::orvane and job::orvane \n"));
}

TEST_F(LoggerFixture, PendingLinesAreWrittenWhenTheLoggerGoesAndAtExit)
{
    {
        HCBackupProgressLogger logger;
        // Neither call asks for a flush and both texts are short, so it is the destructor at the
        // closing brace that has to write them.
        logger.logDaemonTraceFlush(QStringLiteral("kept"), false);
        logger.writeSessionLogToFileFlush(QStringLiteral("op"), env.root() + QStringLiteral("/op.log"), false);
    }
    EXPECT_EQ(read(path("DaemonTraceFilePath")), QStringLiteral("Mon Mar 4 2024 09:05:07 AM : kept \n"));
    EXPECT_EQ(read(env.root() + QStringLiteral("/op.log")), QStringLiteral("op \n"));

    // The fast style forks at the statement itself, so the child keeps the fixture's clock and
    // folders, and the parent can read the file that the child wrote.
    GTEST_FLAG_SET(death_test_style, "fast");
    // std::exit does not unwind local objects, so the shared logger has to write its buffer during
    // the cleanup at the end of the process.
    EXPECT_EXIT(
        {
            HCBackupProgressLogger::progressLogger()->logInteractiveTraceFlush(QStringLiteral("at exit"), false);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read(path("InteractiveTraceFilePath")), QStringLiteral("Mon Mar 4 2024 09:05:07 AM : at exit \n"));
}

TEST_F(LoggerFixture, SchedulerErrorLogAndLogTextReading)
{
    HCLogger::writeErrorMessageForScheduledBackup(QStringLiteral("no drive"));
    EXPECT_EQ(HCLogger::getErrorLogContentForScheduledBackup(),
              QStringLiteral("Error : Mon Mar 4 2024 9:5:7 AM : no drive \n"));
    HCLogger::clearErrorLogForScheduledBackup();
    EXPECT_EQ(HCLogger::getErrorLogContentForScheduledBackup(), QStringLiteral(""));

    const QString big = env.root() + QStringLiteral("/big.log");
    // The é takes two bytes in UTF-8, which makes the file 20482 bytes long, and only the last
    // 20480 come back. Once the ! is added, the window moves on by one and ends in "z!".
    const QString text = QStringLiteral("é") + QString(20480, QLatin1Char('z'));
    writeToFile(big, text);
    EXPECT_EQ(HCLogger::getUTT8StringFromFile(big), QString(20480, QLatin1Char('z')));
    writeToFile(big, QStringLiteral("!"));
    EXPECT_TRUE(HCLogger::getUTT8StringFromFile(big).endsWith(QStringLiteral("z!")));
    EXPECT_EQ(HCLogger::getUTT8StringFromFile(env.root() + QStringLiteral("/none")), QStringLiteral(""));
}

TEST_F(LoggerFixture, SessionFileNamesByOperation)
{
    // The stamp pads the month to two digits but not the day or the time, so 4 March, 09:05:07
    // gives 03-4-2024-9-5-7. Operations 3 and 9 share a name, while 0 and 13 give an empty text
    // without a stamp.
    const std::pair<int, const char *> cases[] = {
        {0, ""},
        {1, "Backup03-4-2024-9-5-7"},
        {3, "Rename03-4-2024-9-5-7"},
        {9, "Rename03-4-2024-9-5-7"},
        {5, "Automatic_Sync03-4-2024-9-5-7"},
        {12, "Create_Directory03-4-2024-9-5-7"},
        {13, ""},
    };
    for (const auto &[operation, name] : cases)
        EXPECT_EQ(HCLogger::constructSessionFileNameforOperarion(operation), QString::fromLatin1(name)) << operation;
}

TEST_F(LoggerFixture, FileFunctionsCreateThenAppendAndIgnoreFailures)
{
    const QString file = env.root() + QStringLiteral("/w.txt");
    // readFile tells three cases apart: 0 for a missing file, EOF for an empty one, and otherwise
    // the first character. This check must come before the first write creates the file.
    EXPECT_EQ(readFile(file), 0);
    writeToFile(file, QStringLiteral("ab"));
    writeToFile(file, QStringLiteral(""));
    writeToFile(file, QStringLiteral("c"));
    EXPECT_EQ(read(file), QStringLiteral("abc"));
    EXPECT_EQ(readFile(file), 'a');
    // The folder is not created for the caller, so the write leaves nothing behind.
    writeToFile(env.root() + QStringLiteral("/missing/w.txt"), QStringLiteral("x"));
    EXPECT_FALSE(QFile::exists(env.root() + QStringLiteral("/missing/w.txt")));

    const QString empty = env.root() + QStringLiteral("/empty.txt");
    EXPECT_EQ(flushFileData(empty), 0);
    EXPECT_TRUE(QFile::exists(empty));
    EXPECT_EQ(readFile(empty), EOF);
}
