// The log store against day files on disk: parsing, requests per period and
// their cache, deletion with the log files, and records built from the older
// per-operation session logs.

#include "logs/LogManager.h"
#include "logs/LogParseOperation.h"
#include "logs/SessionRecord.h"

#include "EventLoopWait.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"

#include "foundation/config/ApplicationFile.h"
#include "session/SessionValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace {

// The marker keeps a missing file apart from an empty one, so a comparison with expected content
// fails visibly.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// One record in the layout that the backup side writes, uneven blanks included. The log name
// defaults to the day, the first ten characters of the date: "12-01-2026 10:00:00" gives
// "12-01-2026". Passing the texts to one arg() call fills them in together, so a percent sign in a
// path is not taken for a place marker.
QByteArray record(const QString &datetime, const QString &optype, const QString &logfile = QStringLiteral("No File"),
                  const QString &logname = QString())
{
    return QStringLiteral("\n<record>\n    <datetime>%1</datetime>\n    <uname>ann</uname>\n    <status>Success</status>\n"
                          "    <files>4</files>\n    <content>a!!!b</content>\n    <optype>%2</optype>\n"
                          "<lpath>No File</lpath>    <logfile>%3</logfile>\n    <logname>%4</logname>\n"
                          "    <mpc>/Mac</mpc>\n</record>        \n")
        .arg(datetime, optype, logfile, logname.isEmpty() ? datetime.left(10) : logname)
        .toUtf8();
}

// An empty list still gives a well-formed file with a bare root element.
QByteArray dayFile(const QList<QByteArray> &records)
{
    QByteArray bytes("<?xml version=\"1.0\" encoding=\"utf-8\"?><records>");
    for (const QByteArray &r : records)
        bytes += r;
    return bytes + "</records>";
}

// The C locale keeps the digits independent of the machine's settings, as the text has to match a
// day file's name.
QString today()
{
    return QLocale::c().toString(QDate::currentDate(), QStringLiteral("MM-dd-yyyy"));
}

// Records every delivery and every day file not read.
struct Master : LogStoreMaster {
    QList<LogNodes> deliveries;
    QStringList notRead;
    int deleted = 0;
    void xmlParsed(LogNodes nodes) override { deliveries.append(std::move(nodes)); }
    void dayFileNotRead(const QString &key) override { notRead.append(key); }
    void postLogRecordDeleted() override { ++deleted; }
    // One entry per delivery, named after its first record, so a day delivered twice shows up
    // twice. Sorted, because parses may finish in an order other than that of the requests.
    QStringList deliveredDays() const
    {
        QStringList days;
        for (const LogNodes &d : deliveries)
            days.append(d.isEmpty() ? QStringLiteral("<none>") : d.first().logname);
        days.sort();
        return days;
    }
};

// A store on an empty folder with a master that keeps what it is told. The master is declared
// before the store, so the store, which holds a pointer to it, is destroyed first.
class LogStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This mark says that the old logs have been built, and it lives in the settings, beyond a
        // single test. Clearing it before and after makes the order of tests irrelevant.
        QSettings().remove(QStringLiteral("onlyonce"));
        store = std::make_unique<LogManager>(&master);
        folder = store->logDumpPath();
        QDir().mkpath(folder);
    }
    void TearDown() override { QSettings().remove(QStringLiteral("onlyonce")); }

    // Lets the event loop run until no parse is pending. Deliveries are checked after this, since
    // parsing does not finish within the request.
    bool settle() { return waitForCondition([&] { return store->pendingParses() == 0; }); }

    TestEnvironment env;
    Master master;
    std::unique_ptr<LogManager> store;
    QString folder;
};

TEST_F(LogStoreTest, TheFolderIsTheWritersAndTheOldStoreHasItsOwn)
{
    EXPECT_EQ(folder, SessionValues::applicationFile(ApplicationFile::SessionLogsNewFolderPath) + QStringLiteral("/LOGXML"));
    Master other;
    // The same class pointed at the other folder; it must not share the day files of the first
    // store.
    LogManager old(&other, LogManager::Folder::Old);
    EXPECT_NE(old.logDumpPath(), folder);
    EXPECT_TRUE(old.logDumpPath().startsWith(env.home()));
}

TEST_F(LogStoreTest, ParsingKeepsTheFirstOfARepeatedKeyAndRefusesAMalformedFile)
{
    // The key is the date and time together with the operation type. The second record repeats
    // both and is dropped, the third differs in the type alone and stays.
    const std::optional<LogNodes> nodes = LogParseOperation(dayFile({record("12-01-2026 10:00:00", "5"),
                                                                      record("12-01-2026 10:00:00", "5"),
                                                                      record("12-01-2026 10:00:00", "6")}))
                                              .parse();
    ASSERT_TRUE(nodes);
    ASSERT_EQ(nodes->size(), 2);
    EXPECT_EQ(nodes->at(0).optype, "5");
    EXPECT_EQ(nodes->at(1).optype, "6");
    EXPECT_EQ(nodes->at(0).uname, "ann");
    EXPECT_EQ(nodes->at(0).lpath, "No File");
    EXPECT_EQ(nodes->at(0).logname, "12-01-2026");

    // A mismatched tag gives no result, not an empty list of records.
    EXPECT_FALSE(LogParseOperation("<records><record><datetime>x</record></records>").parse());
    // Three characters off the end leave "</recor", so the root is not closed. The complete record
    // before it is not delivered either.
    EXPECT_FALSE(LogParseOperation(dayFile({record("12-01-2026 10:00:00", "5")}).chopped(3)).parse());
}

TEST_F(LogStoreTest, ALogFileOutsideTheUsersFolderIsReadUnderHome)
{
    const QString existing = env.root() + QStringLiteral("/exists.log");
    writeFile(existing, "x");
    // The folder that holds the home folders: a home of /home/ann gives /home. A path below it is
    // left as it is, even when no such file exists.
    const QString usersRoot = QFileInfo(QDir::homePath()).path();
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {QStringLiteral("/Logs/Backup/a.log"), QDir::homePath() + QStringLiteral("/Logs/Backup/a.log")},
        {existing, existing},
        {usersRoot + QStringLiteral("/other/a.log"), usersRoot + QStringLiteral("/other/a.log")},
    };
    // The first row neither exists as written nor lies among the home folders, so it is taken as
    // relative to the home folder.
    for (const auto &c : cases)
        EXPECT_EQ(LogParseOperation::logFileFromText(c.text), c.expected) << c.text.toStdString();
}

// Covers a day with a plain and a sync file, one with a sync file alone, and one with a cdp and a
// sync file. Five files have to give five deliveries.
TEST_F(LogStoreTest, APlainAndASyncFileAreRequestedOnceAndALoneSyncFileStill)
{
    writeFile(folder + "/12-01-2026.xml", dayFile({record("12-01-2026 10:00:00", "1")}));
    writeFile(folder + "/12-01-2026_sync.xml", dayFile({record("12-01-2026 11:00:00", "12", "/x_sync", "12-01-2026_sync")}));
    writeFile(folder + "/12-02-2026_sync.xml", dayFile({record("12-02-2026 11:00:00", "12", "/y_sync", "12-02-2026_sync")}));
    writeFile(folder + "/12-03-2026_cdp.xml", dayFile({record("12-03-2026 11:00:00", "7", "/c", "12-03-2026_cdp")}));
    writeFile(folder + "/12-03-2026_sync.xml", dayFile({record("12-03-2026 11:00:00", "12", "/s_sync", "12-03-2026_sync")}));
    store->fetchAllLogs();
    ASSERT_TRUE(settle());
    EXPECT_EQ(master.deliveredDays(), (QStringList{"12-01-2026", "12-01-2026_sync", "12-02-2026_sync", "12-03-2026_cdp",
                                                   "12-03-2026_sync"}));
}

TEST_F(LogStoreTest, OtherDaysComeFromTheCacheAndTodayIsReadAgain)
{
    writeFile(folder + "/12-01-2026.xml", dayFile({record("12-01-2026 10:00:00", "1")}));
    writeFile(folder + "/" + today() + ".xml", dayFile({record(today() + " 10:00:00", "1")}));
    for (int round = 0; round < 2; ++round) {
        store->parseXmlFile(QStringLiteral("12-01-2026"));
        // The first round reads the past day from disk, the second takes it from the cache, and
        // isParsed() tells the two apart. Today stays true in both rounds, because its file may
        // still grow.
        EXPECT_EQ(store->isParsed(), round == 0);
        store->parseXmlFile(today());
        EXPECT_TRUE(store->isParsed());
        EXPECT_EQ(store->currentLog(), today());
        // Waiting within the round puts the past day into the cache before the second round asks
        // for it.
        ASSERT_TRUE(settle());
    }
    // Two days in two rounds: an answer from the cache is delivered to the master just as a parsed
    // one is.
    EXPECT_EQ(master.deliveries.size(), 4);
    // A record the writer added today since is seen on the next request.
    writeFile(folder + "/" + today() + ".xml",
              dayFile({record(today() + " 10:00:00", "1"), record(today() + " 11:00:00", "3")}));
    store->parseXmlFile(today());
    ASSERT_TRUE(settle());
    EXPECT_EQ(master.deliveries.last().size(), 2);
}

TEST_F(LogStoreTest, ADeliveryIsCachedWhateverTheLastRequestWas)
{
    writeFile(folder + "/11-01-2026.xml", dayFile({record("11-01-2026 10:00:00", "1")}));
    writeFile(folder + "/11-02-2026.xml", dayFile({record("11-02-2026 10:00:00", "1")}));
    store->parseXmlFile(QStringLiteral("11-02-2026"));
    ASSERT_TRUE(settle());
    // A parse, then a cached answer before the parse is delivered.
    store->parseXmlFile(QStringLiteral("11-01-2026"));
    // This makes 11-02 the latest request while 11-01 is still being parsed. The parse has to be
    // stored under its own day, not under the day asked for last.
    store->parseXmlFile(QStringLiteral("11-02-2026"));
    EXPECT_FALSE(store->isParsed());
    ASSERT_TRUE(settle());
    // Answered from the cache, which shows that the overtaken parse was kept. The four deliveries
    // are one parse and one cached answer for each day.
    store->parseXmlFile(QStringLiteral("11-01-2026"));
    EXPECT_FALSE(store->isParsed());
    EXPECT_EQ(master.deliveries.size(), 4);
}

TEST_F(LogStoreTest, MarkupInAValueKeepsTheDayFileWhole)
{
    LogNode node;
    node.datetime = "12-01-2026 10:00:00";
    node.optype = "5";
    // The value contains its own closing tag. Written without escaping, it would end the element
    // early and bring in a false mpc.
    node.content = "a</content><mpc>x</mpc> & <b>";
    node.logname = "12-01-2026";
    const QString text = node.flattenSelfToXML();
    EXPECT_TRUE(text.contains("\t<content>a&lt;/content&gt;&lt;mpc&gt;x&lt;/mpc&gt; &amp; &lt;b&gt;</content>\n"));
    // Goes through the store's writer and back through the parser, so escaping and unescaping have
    // to cancel out exactly.
    const std::optional<LogNodes> read = LogParseOperation(LogManager::getXMLfromNodes({node}).toUtf8()).parse();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1);
    EXPECT_EQ(read->at(0).content, node.content);
}

TEST_F(LogStoreTest, FetchingAPeriodRequestsEveryDayBeforeTheEnd)
{
    for (const char *day : {"11-30-2026", "12-01-2026", "12-02-2026", "12-03-2026"})
        writeFile(folder + "/" + day + ".xml", dayFile({record(QLatin1String(day) + " 10:00:00", "1")}));
    // The end is 9:00 on 12-02, and that day still counts because it begins before the end. 12-03
    // begins after it and stays out. The range also crosses a month.
    store->fetchLogsFrom(QDateTime(QDate(2026, 11, 30), QTime(0, 0)), QDateTime(QDate(2026, 12, 2), QTime(9, 0)));
    ASSERT_TRUE(settle());
    EXPECT_EQ(master.deliveredDays(), (QStringList{"11-30-2026", "12-01-2026", "12-02-2026"}));
}

TEST_F(LogStoreTest, DeletingRewritesTheDayFileInTheStoresLayoutAndTheLastTakesItAway)
{
    const QString logs = QFileInfo(folder).path() + "/Backup";
    const QString first = logs + "/12-01-2026-10-00-00.log";
    const QString second = logs + "/12-01-2026-11-00-00.log";
    // The first log has three companion files that have to go with it; the second one has to
    // survive the first deletion.
    for (const QString &path : {first, first + ".summary", first + "_info", first + ".sync-up", second})
        writeFile(path, "log");
    writeFile(folder + "/12-01-2026.xml",
              dayFile({record("12-01-2026 10:00:00", "1", first), record("12-01-2026 11:00:00", "3", second)}));
    store->parseXmlFile(QStringLiteral("12-01-2026"));
    ASSERT_TRUE(settle());
    ASSERT_EQ(master.deliveries.size(), 1);
    // A copy, so the nodes stay usable while the store changes its own list.
    const LogNodes nodes = master.deliveries.first();

    store->deleteNode(nodes.at(0), QStringLiteral("12-01-2026"));
    EXPECT_EQ(master.deleted, 1);
    for (const QString &path : {first, first + ".summary", first + "_info", first + ".sync-up"})
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    // Compared byte for byte. The store writes its own set of fields: filesinsync and duration
    // appear empty, and the mpc of the original record is gone.
    EXPECT_EQ(readAll(folder + "/12-01-2026.xml"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<records>\n<record>\n"
                             "\t<datetime>12-01-2026 11:00:00</datetime>\n\t<uname>ann</uname>\n\t<files>4</files>\n"
                             "\t<filesinsync></filesinsync>\n\t<status>Success</status>\n\t<duration></duration>\n"
                             "\t<content>a!!!b</content>\n\t<optype>3</optype>\n\t<lpath>No File</lpath>\n"
                             "\t<logfile>%1</logfile>\n\t<logname>12-01-2026</logname>\n</record>\n</records>\n")
                  .arg(second)
                  .toUtf8());
    // The cached day shrinks along with the file, so a later request does not bring the deleted
    // record back.
    EXPECT_EQ(store->mLogData().value("12-01-2026").size(), 1);

    // The writer can go on adding to the file the store rewrote.
    const std::optional<QByteArray> appended =
        SessionRecord::appendedDayFile(readAll(folder + "/12-01-2026.xml"),
                                       QString::fromUtf8(record("12-01-2026 12:00:00", "5")) + "</records>");
    // The new record was added to the file as the store laid it out, and reading the result has to
    // find both the surviving record and the new one.
    ASSERT_TRUE(appended);
    const std::optional<LogNodes> reread = LogParseOperation(*appended).parse();
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->size(), 2);

    // With its last record gone the day disappears from the disk and from the cache, instead of
    // staying behind as an empty file.
    store->deleteNode(nodes.at(1), QStringLiteral("12-01-2026"));
    EXPECT_EQ(master.deleted, 2);
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_FALSE(QFileInfo::exists(folder + "/12-01-2026.xml"));
    EXPECT_FALSE(store->mLogData().contains("12-01-2026"));
}

TEST_F(LogStoreTest, DeletingFromAnUncachedDayStillTakesTheRecordOffTheDisk)
{
    writeFile(folder + "/11-20-2026.xml",
              dayFile({record("11-20-2026 10:00:00", "1"), record("11-20-2026 11:00:00", "3")}));
    // The day has not been requested, so nothing is cached. A node with just type and date is
    // enough to find the record in the file.
    LogNode node;
    node.optype = "1";
    node.datetime = "11-20-2026 10:00:00";
    store->deleteNode(node, QStringLiteral("11-20-2026"));
    const std::optional<LogNodes> left = LogParseOperation(readAll(folder + "/11-20-2026.xml")).parse();
    ASSERT_TRUE(left);
    ASSERT_EQ(left->size(), 1);
    EXPECT_EQ(left->at(0).optype, "3");
}

TEST_F(LogStoreTest, ALogFileOutsideTheLogFoldersIsKept)
{
    // A record may name any path as its log file. Deleting the record takes away the day file, but
    // a log outside the log folders stays, and so does its summary.
    const QString outside = env.root() + "/elsewhere/important.txt";
    writeFile(outside, "keep");
    writeFile(outside + ".summary", "keep");
    writeFile(folder + "/12-01-2026.xml", dayFile({record("12-01-2026 10:00:00", "1", outside)}));
    store->parseXmlFile(QStringLiteral("12-01-2026"));
    ASSERT_TRUE(settle());
    ASSERT_EQ(master.deliveries.size(), 1);
    store->deleteNode(master.deliveries.first().at(0), QStringLiteral("12-01-2026"));
    EXPECT_EQ(readAll(outside), "keep");
    EXPECT_EQ(readAll(outside + ".summary"), "keep");
    EXPECT_FALSE(QFileInfo::exists(folder + "/12-01-2026.xml"));
    // A day key that is not one plain name never names a file.
    writeFile(env.root() + "/victim.xml", "v");
    // Joined to the folder, the steps in this key would lead up and out of it. The node is empty
    // because the key alone matters here.
    store->deleteNode(LogNode(), QStringLiteral("../../../victim"));
    EXPECT_EQ(readAll(env.root() + "/victim.xml"), "v");
}

TEST_F(LogStoreTest, DeletingSeveralRecordsOfADayLeavesExactlyTheOthers)
{
    const QString logs = QFileInfo(folder).path() + "/Backup";
    QList<QByteArray> records;
    QStringList logFiles;
    for (int i = 0; i < 6; ++i) {
        // Numbers 0 to 5 give the hours 10 to 15, so each record has its own time and its own log.
        logFiles.append(logs + QStringLiteral("/12-01-2026-1%1-00-00.log").arg(i));
        writeFile(logFiles.last(), "log");
        writeFile(logFiles.last() + ".summary", "summary");
        records.append(record(QStringLiteral("12-01-2026 1%1:00:00").arg(i), "1", logFiles.last()));
    }
    writeFile(folder + "/12-01-2026.xml", dayFile(records));
    store->parseXmlFile(QStringLiteral("12-01-2026"));
    ASSERT_TRUE(settle());
    ASSERT_EQ(master.deliveries.size(), 1);
    const LogNodes nodes = master.deliveries.first();
    ASSERT_EQ(nodes.size(), 6);

    // In the order a viewer hands them over: the selection from its last row.
    store->deleteNodes({nodes[4], nodes[0], nodes[3]}, QStringLiteral("12-01-2026"));
    // One notice for each record, although the three went in a single call.
    EXPECT_EQ(master.deleted, 3);
    const std::optional<LogNodes> left = LogParseOperation(readAll(folder + "/12-01-2026.xml")).parse();
    ASSERT_TRUE(left);
    EXPECT_EQ(*left, (LogNodes{nodes[1], nodes[2], nodes[5]}));
    // Disk and cache have to agree on what is left, in content and in order.
    EXPECT_EQ(store->mLogData().value("12-01-2026"), *left);
    // The logs and summaries of the deleted records are gone and those of the others untouched.
    for (int i = 0; i < 6; ++i) {
        const bool deleted = i == 0 || i == 3 || i == 4;
        EXPECT_EQ(QFileInfo::exists(logFiles[i]), !deleted) << i;
        EXPECT_EQ(QFileInfo::exists(logFiles[i] + ".summary"), !deleted) << i;
    }
    store->deleteNodes(*left, QStringLiteral("12-01-2026"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/12-01-2026.xml"));
    EXPECT_FALSE(store->mLogData().contains("12-01-2026"));
}

TEST_F(LogStoreTest, ALargeDayComesInPiecesTheLastFirst)
{
    QList<QByteArray> records;
    // The number becomes minutes and seconds, so 2499 is 41:39. With 2500 different times no
    // record is dropped as a repeat.
    for (int i = 0; i < 2500; ++i)
        records.append(record(
            QStringLiteral("12-01-2026 10:%1:%2").arg(i / 60, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')), "1"));
    writeFile(folder + "/12-01-2026.xml", dayFile(records));
    store->parseXmlFile(QStringLiteral("12-01-2026"));
    ASSERT_TRUE(settle());
    // The odd 500 come first and a full piece follows. They are the end of the day, as the
    // comparison below shows.
    ASSERT_EQ(master.deliveries.size(), 3);
    EXPECT_EQ(master.deliveries[0].size(), 500);
    EXPECT_EQ(master.deliveries[1].size(), LogManager::kPieceRecords);
    // Each piece reversed, one after the other: the whole day reversed.
    LogNodes reversed;
    for (const LogNodes &piece : std::as_const(master.deliveries))
        for (auto it = piece.crbegin(); it != piece.crend(); ++it)
            reversed.append(*it);
    // The cache holds the day in one list and in file order, whatever pieces it was delivered in.
    const LogNodes day = store->mLogData().value("12-01-2026");
    ASSERT_EQ(day.size(), 2500);
    EXPECT_EQ(LogNodes(day.crbegin(), day.crend()), reversed);
}

TEST_F(LogStoreTest, ADayFileThatCannotBeReadIsRefusedWithATrace)
{
    // Prepared before the first refusal, since the trace text is read back after each case.
    ServiceTestFiles::prepareTraceFolder();
    // A low limit keeps the file that breaks it small; the assertion below makes sure that 40
    // records do exceed it.
    env.setKey("LogDayFileSizeLimit", "4096");
    QList<QByteArray> many;
    for (int i = 0; i < 40; ++i)
        many.append(record(QStringLiteral("11-01-2026 10:%1:00").arg(i, 2, 10, QChar('0')), "1"));
    ASSERT_GT(dayFile(many).size(), 4096);
    // Each row makes its file in its own way: one too large, one a FIFO that must not be waited
    // on, and one with its last four characters cut off, which leaves the root element open.
    const struct {
        const char *day;
        std::function<void(const QString &)> make;
        const char *trace;
    } cases[] = {
        {"11-01-2026", [&](const QString &path) { writeFile(path, dayFile(many)); }, "over the limit of 4096"},
        {"11-02-2026", [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         "it cannot be read"},
        {"11-03-2026", [&](const QString &path) { writeFile(path, dayFile(many.mid(0, 2)).chopped(4)); }, "not well formed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.day);
        // Cleared for each row, because the list of unread days has to hold exactly this row's
        // day.
        master.deliveries.clear();
        master.notRead.clear();
        const QString path = folder + "/" + c.day + ".xml";
        c.make(path);
        store->parseXmlFile(QLatin1String(c.day));
        ASSERT_TRUE(settle());
        EXPECT_TRUE(master.deliveries.isEmpty());
        EXPECT_EQ(master.notRead, QStringList{QLatin1String(c.day)});
        // The reason is followed by the path, so a trace left by an earlier row cannot satisfy
        // this one.
        EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains(QLatin1String(c.trace) + QStringLiteral(": ") + path))
            << ServiceTestFiles::appInterfaceTrace().toStdString();
    }
    // A day file within the limit is read as before.
    writeFile(folder + "/11-04-2026.xml", dayFile(many.mid(0, 3)));
    master.notRead.clear();
    store->parseXmlFile(QStringLiteral("11-04-2026"));
    ASSERT_TRUE(settle());
    ASSERT_EQ(master.deliveries.size(), 1);
    EXPECT_EQ(master.deliveries.first().size(), 3);
    EXPECT_TRUE(master.notRead.isEmpty());
    // A day file over the limit is not taken apart to delete a record either.
    LogNode first;
    first.optype = "1";
    first.datetime = "11-01-2026 10:00:00";
    // The record does exist in that file, so the unchanged bytes show that the size limit holds
    // for deletion as well.
    store->deleteNode(first, QStringLiteral("11-01-2026"));
    EXPECT_EQ(readAll(folder + "/11-01-2026.xml"), dayFile(many));
}

// Upper and lower case make no difference, as the two spellings of local restore show. Several
// names share a code, and a name that is not known gets 12, the code of local backup.
TEST_F(LogStoreTest, OperationNames)
{
    const struct {
        const char *name;
        const char *code;
    } cases[] = {{"Backup", "1"},          {"Network drive backup", "1"}, {"Schedule", "2"},
                 {"Scheduled Backup", "2"}, {"Restore", "3"},             {"Delete", "5"},
                 {"PutBack", "9"},          {"local restore", "15"},      {"LOCAL RESTORE", "15"},
                 {"local backup", "12"},    {"Local Scheduled Backup", "14"}, {"Schedule Restore", "11"},
                 {"Continuous Data Protection", "7"}, {"Local Delete", "16"}, {"Unknown", "12"}};
    for (const auto &c : cases)
        EXPECT_EQ(LogManager::getOptypeForOperationName(QLatin1String(c.name)), QLatin1String(c.code)) << c.name;
}

// Adds per-operation session logs beside the day-file folder, the source from which missing day
// files are built.
class OldLogsTest : public LogStoreTest {
protected:
    // Counted back from the current date, because the builder looks at a span that ends today;
    // fixed dates would fall out of it.
    QString day(int daysAgo) const
    {
        return QLocale::c().toString(QDate::currentDate().addDays(-daysAgo), QStringLiteral("MM-dd-yyyy"));
    }
    // The operation's name is the folder's name, next to LOGXML and not inside it.
    void writeLog(const QString &operation, const QString &name, const QByteArray &text)
    {
        writeFile(QFileInfo(folder).path() + "/" + operation + "/" + name, text);
    }
};

TEST_F(OldLogsTest, SessionLogsBecomeRecords)
{
    const QString d = day(2);
    // Two lines count as files, as "File size" is matched in either case. The mode line turns the
    // type from 1 into 2, and "successfully" gives the status.
    writeLog("Backup", d + "-10-00-00.log", "File size: 1\nfile size: 2\nMode : Scheduled Backup\nUploaded successfully\n");
    // Without "successfully" the record is still made, with dashes for its status.
    writeLog("Backup", d + "-11-00-00.log", "File size: 1\nfailed\n");
    // No line that counts a file, so no record comes of it in spite of the success line.
    writeLog("Backup", d + "-12-00-00.log", "nothing counted\nsuccessfully\n");
    writeLog("Backup", d + "-13-00-00.log", "File size: 1\n");
    // The log just above would otherwise qualify like the failed one; the summary beside it keeps
    // it out.
    writeLog("Backup", d + "-13-00-00.log.summary", "done");
    // Quotes, blanks and a command substitution in the name have to be taken as plain text. Of the
    // two lines for deleted files one is counted, so case does matter here.
    writeLog("Delete", d + "-10-00-00 '$(touch pwned)' \"q\".log", "Deleted file a\ndeleted file b\nsuccessfully\n");
    // The name does not begin with the date, so it does not belong to the day.
    writeLog("Restore", "x" + d + "-10-00-00.log", "File size: 1\n");

    const LogNodes nodes = store->createNodesForDate(d);
    ASSERT_EQ(nodes.size(), 3);
    EXPECT_EQ(nodes[0].optype, "2");
    EXPECT_EQ(nodes[0].files, "2");
    EXPECT_EQ(nodes[0].status, "Success");
    // The time is taken from the file name and keeps its dashes, unlike the blank and colons in
    // the records that were written directly.
    EXPECT_EQ(nodes[0].datetime, d + "-10-00-00");
    EXPECT_EQ(nodes[0].duration, "--:--:--");
    EXPECT_EQ(nodes[0].logname, d);
    EXPECT_EQ(nodes[1].optype, "1");
    EXPECT_EQ(nodes[1].status, "-----");
    EXPECT_EQ(nodes[2].optype, "5");
    EXPECT_EQ(nodes[2].files, "1");
    // A shell given that file name would have run the touch. Both the current folder and the log's
    // own folder are checked for its result.
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/pwned"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(folder).path() + "/Delete/pwned"));
}

TEST_F(OldLogsTest, TheBuilderRunsOnceForThirtyDaysAndFiftyRecords)
{
    // True because SetUp removed the mark from the settings.
    EXPECT_TRUE(store->shouldCreateOldLogs());
    // 60 logs on each of two recent days: the builder stops after the first
    // day that takes it past 50; a log older than 30 days is never read.
    for (int i = 0; i < 60; ++i) {
        const QString time = QStringLiteral("-10-%1-00.log").arg(i, 2, 10, QLatin1Char('0'));
        writeLog("Backup", day(1) + time, "File size: 1\n");
        writeLog("Backup", day(3) + time, "File size: 1\n");
    }
    writeLog("Backup", day(31) + "-10-00-00.log", "File size: 1\n");
    store->createOldLogs();
    // The mark is already set before the work has been waited for, so a second start in the
    // meantime would not build again.
    EXPECT_EQ(QSettings().value("onlyonce").toInt(), 1);
    ASSERT_TRUE(store->waitForOldLogs(kEventWaitMs));
    // The first day adds 60, which is past 50, so the builder stops. The limit is checked between
    // days and does not cut a day short.
    EXPECT_EQ(store->logLimit(), 60);
    EXPECT_TRUE(QFileInfo::exists(folder + "/" + day(1) + ".xml"));
    // Yesterday is handled before the day three days back, which is why the older one gets no
    // file.
    EXPECT_FALSE(QFileInfo::exists(folder + "/" + day(3) + ".xml"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/" + day(31) + ".xml"));
    const std::optional<LogNodes> written = LogParseOperation(readAll(folder + "/" + day(1) + ".xml")).parse();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->size(), 60);
    EXPECT_FALSE(store->shouldCreateOldLogs());
}

} // namespace
