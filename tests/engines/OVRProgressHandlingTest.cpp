// What the legacy-account engine makes of its utility's progress lines and
// error texts, fed the way its runner feeds them.

#include "engines/OVRBackupManager.h"

#include "FileInspection.h"
#include "RecordingLegacyOwner.h"
#include "ServiceTestFiles.h"
#include "TestAccount.h"
#include "TestEnvironment.h"

#include "foundation/system/HCUtilityFiles.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// A backup progress line of the given length: the columns in brackets, the
// file name padded to reach the length.
QString line(const QString &name, const QString &per, const QString &type, int length = 100,
             const QString &size = "2048")
{
    const QString head = QStringLiteral("[0][%1][%1][%1][0][%2][1.0MB/s][00:00:01][%3][f][m][e][").arg(size, per, type);
    const QString tail = "]";
    QString padded = name;
    while (head.size() + padded.size() + tail.size() < length)
        padded += QLatin1Char('x');
    return head + padded + tail;
}

QString readText(const QString &path)
{
    return QFile::exists(path) ? FileInspection::readText(path) : QString();
}

class OVRProgressHandlingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpTestAccount(TestAccount::Standard);
        ServiceTestFiles::prepareTraceFolder();
        owner.backupSessionLog = env.root() + "/session.log";
        engine.setDelegate(&owner);
        engine.setApplicationSupportFolder(env.root() + "/AS");
        engine.createTempFilePaths();
    }
    QList<QVariantMap> reports() const
    {
        QList<QVariantMap> all;
        for (const auto &call : owner.callsNamed("operationDidReceiveData"))
            all << call.arguments.value(0).toMap();
        return all;
    }

    TestEnvironment env;
    RecordingLegacyOwner owner;
    OVRBackupManager engine;
};

} // namespace

TEST_F(OVRProgressHandlingTest, LinesBecomeReportsOfTheRun)
{
    // 75 characters are no progress line; 76 are.
    const QString short75 = line("a/b.txt", "100", "FULL", 75);
    ASSERT_EQ(short75.size(), 75);
    engine.updateProgressOfEngine(short75 + "\n", engine.engineOne());
    EXPECT_TRUE(reports().isEmpty());
    engine.updateProgressOfEngine(line("a/b.txt", "100", "FULL", 76) + "\n", engine.engineOne());
    ASSERT_EQ(reports().size(), 1);
    const QVariantMap done = reports().first();
    EXPECT_TRUE(done.value("filename").toString().startsWith("/a/b.txt")) << done.value("filename").toString().toStdString();
    EXPECT_EQ(done.value("fileTransferedStatus"), "Done");
    EXPECT_EQ(done.value("tansferMode"), "[Full Backup]");
    // With no total known the run is measured against a fixed size.
    EXPECT_EQ(done.value("totalsize"), HCUtility::formatedFileSizeAsString(QVariant::fromValue(quint64(1053741824))));
    EXPECT_EQ(done.value("cumulativetransfersize"), HCUtility::formatedFileSizeAsString(QVariant::fromValue(quint64(2048))));
    EXPECT_EQ(engine.succesFileCount(), 1);
    EXPECT_EQ(engine.totalBackedupSize(), 2048u);
    EXPECT_FALSE(done.contains("VersionNumber"));

    // A file already in sync is counted as such, not as sent.
    engine.updateProgressOfEngine(line("c.txt", "100", "SYNC", 100) + "\n", engine.engineTwo());
    ASSERT_EQ(reports().size(), 2);
    EXPECT_EQ(reports().last().value("tansferMode"), "[Sync File]");
    EXPECT_EQ(engine.syncFileCount(), 1);
    EXPECT_EQ(engine.succesFileCount(), 1);
    EXPECT_EQ(engine.totalBackedupSize(), 2048u);

    // Of a file in progress the first line and then every third is shown;
    // a "(null)" name never.
    owner.clear();
    for (int i = 0; i < 6; ++i)
        engine.updateProgressOfEngine(line("d.txt", "40", "FULL", 100) + "\n", engine.engineOne());
    EXPECT_EQ(reports().size(), 2);
    owner.clear();
    engine.updateProgressOfEngine("[0][1][1][1][0][100][1.0MB/s][" + QString(40, ' ') + "][FULL][f][m][e][(null)]\n",
                                  engine.engineOne());
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(OVRProgressHandlingTest, ErrorTextsWhileAnEngineRuns)
{
    struct Case {
        const char *name;
        QString text;
        QString sessionLogHas; // empty: nothing logged
    };
    const QList<Case> cases = {
        // An unknown failure is logged as it came, under this product's name.
        {"unknown", "rsync error: something odd (code 12)\n", "Orvane_Int_001 error: something odd (code 12)"},
        // A file that went missing is not worth a line of its own here.
        {"missing file", "rsync: link_stat \"/a/b\" failed: No such file or directory (2)\n", ""},
        {"empty", "\n\r", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(owner.backupSessionLog);
        engine.getErrorOfEngine(c.text, engine.engineOne());
        const QString logged = readText(owner.backupSessionLog);
        if (c.sessionLogHas.isEmpty())
            EXPECT_TRUE(logged.isEmpty()) << logged.toStdString();
        else
            EXPECT_TRUE(logged.contains(c.sessionLogHas)) << logged.toStdString();
        EXPECT_FALSE(logged.contains("rsync"));
    }
}

TEST_F(OVRProgressHandlingTest, AnAccountLevelErrorEndsTheRunOnce)
{
    engine.getErrorOfEngine("@ERROR: account has been cancelled\n", engine.engineTwo());
    engine.getErrorOfEngine("@ERROR: account has been cancelled\n", engine.engineOne());
    ASSERT_EQ(owner.outcomeNames(), QStringList{"operationDidFailWithError"}) << owner.story().toStdString();
    EXPECT_FALSE(owner.failureMessage().isEmpty());
}

TEST_F(OVRProgressHandlingTest, AVerificationWarningTakesOneFileOffTheCountAtTheEnd)
{
    engine.updateProgressOfEngine(line("a.txt", "100", "FULL") + "\n" + line("b.txt", "100", "FULL") + "\n",
                                  engine.engineOne());
    ASSERT_EQ(engine.succesFileCount(), 2);
    engine.getErrorOfEngine("WARNING: a.txt failed verification -- update retained (will try again).\n",
                            engine.engineOne());
    // Kept for the end of the run, not logged as it comes.
    EXPECT_EQ(engine.succesFileCount(), 2);
    engine.parseError();
    EXPECT_EQ(engine.verificationFailedCount(), 1);
    EXPECT_EQ(engine.succesFileCount(), 1);
}
