// What the engine makes of the utility's progress lines and error texts,
// fed the way its runner feeds them.

#include "engines/ZarnBackupManager.h"

#include "RecordingEngineOwner.h"
#include "ServiceTestFiles.h"
#include "TestAccount.h"
#include "TestEnvironment.h"

#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityFiles.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// One progress line of the given length (at least 100 characters are room
// enough for the attributes).
QString line(const QString &attributes, int length = 100)
{
    QString text = "<item " + attributes + " mod_time=\"";
    const QString end = "\" />";
    // The padding goes into the mod_time value, so a line gets its exact length without touching
    // the attributes under test. For a/b.txt, 100 and FULL the fixed text is 62 characters: 13 x's
    // make 75, 14 make 76. Attributes too long for the wanted length get no padding, and the line
    // comes out longer.
    text += QString(std::max<qsizetype>(0, length - text.size() - end.size()), QLatin1Char('x')) + end;
    return text;
}

// A log that cannot be opened reads as a null string, so a search in it finds nothing, just as in
// a log without the text.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class ZarnProgressHandlingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpTestAccount(TestAccount::Standard);
        ServiceTestFiles::prepareTraceFolder();
        owner.backupSessionLog = env.root() + "/session.log";
        engine.setDelegate(&owner);
    }
    QList<QVariantMap> reports() const
    {
        QList<QVariantMap> all;
        for (const auto &call : owner.callsNamed("operationDidReceiveData"))
            all << call.arguments.value(0).toMap();
        return all;
    }
    QStringList names() const
    {
        QStringList all;
        for (const auto &call : owner.calls())
            all << call.name;
        return all;
    }

    // Members die in reverse order: the engine goes before the owner it was given, and both go
    // before the test environment.
    TestEnvironment env;
    RecordingEngineOwner owner;
    ZarnBackupManager engine;
};

// All stages share one engine. owner.clear() drops the recorded calls only, so the engine's
// counters run on: the success count is 1 after a/b.txt and 2 after c.txt.
TEST_F(ZarnProgressHandlingTest, LinesBecomeReportsOfTheRun)
{
    const QString attributes = "fname=\"a/b.txt\" per=\"100\" trf_type=\"FULL\"";
    // A line of 75 characters is no progress line; one of 76 is.
    engine.updateProgressOfEngine(line(attributes, 75) + "\n", engine.engineOne());
    EXPECT_TRUE(reports().isEmpty());
    engine.updateProgressOfEngine(line(attributes, 76) + "\n", engine.engineOne());
    ASSERT_EQ(reports().size(), 1);
    const QVariantMap done = reports().first();
    // The reported name gains a leading slash, per="100" makes the file Done, and a line that
    // gives no version is reported with -1.
    EXPECT_EQ(done.value("filename"), "/a/b.txt");
    EXPECT_EQ(done.value("fileTransferedStatus"), "Done");
    EXPECT_EQ(done.value("tansferMode"), "[Full Backup]");
    EXPECT_EQ(done.value("VersionNumber"), "-1");
    // With no total known the run shows nothing done of a stand-in total.
    EXPECT_EQ(done.value("percentage"), "0");
    // The expected text goes through the same formatter, so the check holds the byte count and not
    // the wording of sizes.
    EXPECT_EQ(done.value("totalsize"), HCUtility::formatedFileSizeAsString(QVariant::fromValue(quint64(1053741824))));
    EXPECT_EQ(engine.succesFileCount(), 1);

    // Of a file in progress one line in three is reported (counting on from
    // the last report); lines without a name are none.
    owner.clear();
    QString text;
    // One unfinished report is expected from these five lines. With one in three reported it can
    // only be the third: reporting the first or second would bring the fourth or fifth as well.
    for (int i = 1; i <= 5; ++i)
        text += line(QStringLiteral("fname=\"c.txt\" size=\"100\" tottrf_sz=\"%1\" per=\"%1\" rate_trf=\"1.00 kB/s\" "
                                    "trf_type=\"INCREMENTAL\"")
                         .arg(i * 10)) +
                "\n";
    // This line is long enough and stands at 100 percent, so only its name keeps it from a report
    // and from the success count.
    text += line("fname=\"(null)\" size=\"1\" per=\"100\" trf_type=\"FULL\"") + "\n";
    text += line("fname=\"c.txt\" size=\"100\" tottrf_sz=\"100\" per=\"100\" trf_type=\"INCREMENTAL\"") + "\n";
    // The whole text goes in as one piece and is taken line by line. It comes from the second
    // engine, yet it adds to the same counters as the first engine's line.
    engine.updateProgressOfEngine(text, engine.engineTwo());
    ASSERT_EQ(reports().size(), 2);
    EXPECT_EQ(reports().at(0).value("tansferMode"), "[Incremental Backup]");
    EXPECT_EQ(reports().at(0).value("fileTransferedStatus"), "Inprogress");
    EXPECT_TRUE(reports().at(0).value("speed").toString().endsWith("/s"));
    // The percentage is the run's and not the file's: it stays 0 although the reported line says
    // 30.
    EXPECT_EQ(reports().at(0).value("percentage"), "0");
    EXPECT_EQ(reports().at(1).value("fileTransferedStatus"), "Done");
    EXPECT_EQ(engine.succesFileCount(), 2);

    // A file in sync counts as such and is done.
    owner.clear();
    engine.updateProgressOfEngine(line("fname=\"d.txt\" size=\"7\" per=\"100\" trf_type=\"SYNC\"") + "\n",
                                  engine.engineOne());
    ASSERT_EQ(reports().size(), 1);
    EXPECT_EQ(reports().first().value("tansferMode"), "[Sync File]");
    EXPECT_EQ(engine.syncFileCount(), 1);
    // This is the value after the finished incremental c.txt and the synced d.txt together, so
    // only one of the two raised it.
    EXPECT_EQ(engine.incSuccessFileCount(), 1);
    EXPECT_TRUE(engine.containsFileInSyncList("/d.txt"));
}

TEST_F(ZarnProgressHandlingTest, ErrorTextsAreClassifiedAndReported)
{
    struct Case {
        const char *text;
        QStringList calls;
        int failures;
        // The log must hold the case's text exactly when this field equals that text; with any
        // other value the log must not hold it.
        const char *sessionLog;
    };
    // The cases differ in three independent ways: which call the owner gets, whether a failure is
    // counted and whether the text is logged. An unknown text, for example, is counted and logged
    // but makes no call, while a timeout is logged and makes a call without being counted.
    const QList<Case> cases = {
        {"IOERROR: [/a/b.txt], :Permission denied", {"operationDidReceiveErrors"}, 1, ""},
        {"ovzarn error: Operation timed out", {"makeScriptCallForObject"}, 0, "ovzarn error: Operation timed out"},
        {"something unexpected", {}, 1, "something unexpected"},
        {"ovzarn error: some files could not be transferred", {"makeScriptCallForObject"}, 0,
         "ovzarn error: some files could not be transferred"},
        {"encryption verification failed", {}, 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        RecordingEngineOwner fresh;
        // Each case gets its own owner, engine and log file, named by a hash of the text, so no
        // count or logged line carries over.
        fresh.backupSessionLog = env.root() + "/" + QString::number(qHash(QString(c.text))) + ".log";
        ZarnBackupManager one;
        one.setDelegate(&fresh);
        one.getErrorOfEngine(QString(c.text) + "\n", one.engineOne());
        QStringList got;
        for (const auto &call : fresh.calls())
            got << call.name;
        EXPECT_EQ(got, c.calls);
        EXPECT_EQ(one.failureFileCount(), c.failures);
        // Flushed before the file is read, as a line still held by the logger would look like one
        // never logged.
        HCBackupProgressLogger::progressLogger()->flushAll();
        EXPECT_EQ(readText(fresh.backupSessionLog).contains(c.text), QString(c.sessionLog) == c.text);
    }
    RecordingEngineOwner fresh;
    ZarnBackupManager one;
    one.setDelegate(&fresh);
    // The bracketed path and the text after the colon become one message, and the path alone
    // follows as the second argument.
    one.getErrorOfEngine("IOERROR: [/a/b.txt], :Permission denied\n", one.engineOne());
    EXPECT_EQ(fresh.callsNamed("operationDidReceiveErrors").value(0).arguments,
              (QVariantList{"Info: /a/b.txt Reason:Permission denied", "/a/b.txt"}));
}

TEST_F(ZarnProgressHandlingTest, AnAccountErrorEndsTheRunOnce)
{
    // The second error comes from the other engine and with another reason. The outcome, message
    // and code must all still be those of the first.
    engine.getErrorOfEngine("@ERROR: account has been cancelled\n", engine.engineOne());
    engine.getErrorOfEngine("@ERROR: account has been expired\n", engine.engineTwo());
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFailWithError"});
    EXPECT_EQ(owner.failureMessage(), "Error: Account has been cancelled");
    EXPECT_EQ(engine.errorCode(), 1001);
}

TEST_F(ZarnProgressHandlingTest, AFailedFileIsReportedOnceWhileRunningAndOnceInTheSummary)
{
    const QString text = "IOERROR: [/a/b.txt], :Permission denied\n";
    engine.getErrorOfEngine(text, engine.engineOne());
    // The engine ends: its text joins the run's collected texts.
    engine.parseErrorFileforEngine(engine.engineOne());
    // The same text delivered again is not reported again.
    engine.getErrorOfEngine(text, engine.engineOne());
    engine.parseError();
    QStringList messages;
    for (const auto &call : owner.callsNamed("operationDidReceiveErrors"))
        messages << call.arguments.value(0).toString();
    // The first message comes from the first text, the other two from the steps after it. The
    // repeated text adds none, or there would be a fourth, yet it raises the failure count to 2.
    EXPECT_EQ(messages, (QStringList{"Info: /a/b.txt Reason:Permission denied", "Error: /a/b.txt Reason:Permission denied",
                                     "Info: /a/b.txt Reason:Permission denied"}));
    EXPECT_EQ(engine.failureFileCount(), 2) << "counted as each text came";
}

} // namespace
