/*
 * Checks how OrvaneDBManager queues added and deleted paths and writes them as rows into temporary
 * databases. The fixture stops the manager's worker, so a test can fill the queues, call
 * updaterTimer for one tick and read the temporaries from the folder. Other tests start a worker
 * again, or let a manager be destroyed, to see what becomes of requests still queued. The account
 * lives in process-wide objects, so SetUp sets it anew for each test.
 */
#include "EventLoopWait.h"
#include "DatabaseTestSupport.h"
#include "FakeMainController.h"
#include "TestEnvironment.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/config/User.h"
#include "platform/PropertyList.h"
#include "storage/sqlcipher/LocalDatabaseSupport.h"
#include "storage/sqlcipher/OrvaneDBManager.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace dbtest;

namespace {

// A signed-in account "ann" and a stopped manager whose ticks the test runs.
class ListingQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("ann"));
        User::sharedUser()->setUserName(QStringLiteral("ann"));
        User::sharedUser()->setZarnUser(true);
        HCUtility::setUserTypeWithDedupState(false);
        manager = std::make_unique<OrvaneDBManager>();
        // The test runs the ticks itself.
        manager->setUpdateInterval(1);
        // The stop is asked for first and then given up to 2000 ms to finish; a worker still
        // ticking would empty the queues behind the test's back.
        manager->stopDBOperation();
        manager->waitForWorker(2000);
        manager->setBatchPacing(0, 0);
        manager->setMainController(&controller);
        folder = manager->pathToUpdate();
    }

    // Tests index into this list, so its order matters: one tick's additions come before its
    // deletions, and an earlier tick's temporary before a later one's.
    QStringList temporaries() const { return LocalDatabaseSupport::completeTemporaries(folder, false); }

    QList<QStringList> changeRows(const QString &temporary) const
    {
        return rows(temporary, QStringLiteral("SELECT FILEPATH, OPERATION_TYPE FROM FILE_TABLE_TEMP ORDER BY FILEPATH"));
    }

    // Writes three bytes, the size the first test expects in FILE_SIZE. The QFile closes when it
    // leaves scope, so the content is written before the manager looks at it.
    QString makeFile(const QString &name)
    {
        const QString path = env.root() + u'/' + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("abc");
        return path;
    }

    QString stored(const QString &local) const { return manager->ldbWindowsPathWithStringForBackup(local, true); }

    // Members are destroyed in reverse order: the manager goes while the controller and the
    // environment it uses still exist.
    TestEnvironment env;
    FakeMainController controller;
    std::unique_ptr<OrvaneDBManager> manager;
    QString folder;
};

} // namespace

TEST_F(ListingQueue, DuplicateRequestsBecomeOneRowAndSkippedFilesNone)
{
    const QString kept = makeFile(QStringLiteral("kept.txt"));
    manager->addFileToDelete(QStringLiteral("/Users/ann/x"));
    manager->addFileToDelete(QStringLiteral("/Users/ann/x"));
    manager->addBackedUpFile(kept);
    manager->addBackedUpFile(kept);
    // None of the next three may leave a row: a path under /private/var/tmp, a file that was never
    // created, and a folder.
    manager->addBackedUpFile(QStringLiteral("/private/var/tmp/y"));
    manager->addBackedUpFile(env.root() + QStringLiteral("/gone.txt"));
    manager->addBackedUpFile(env.root());
    manager->updaterTimer();
    const QStringList made = temporaries();
    // Seven requests end as two rows in two temporaries, since additions and deletions are written
    // apart.
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(changeRows(made.at(0)), (QList<QStringList>{{stored(kept), QStringLiteral("INSERT")}}));
    // The stored form puts \\MyMac in front and turns slashes into backslashes, so /a would become
    // \\MyMac\a.
    EXPECT_EQ(changeRows(made.at(1)), (QList<QStringList>{{QStringLiteral("\\\\MyMac\\Users\\ann\\x"), QStringLiteral("DELETE")}}));
    EXPECT_EQ(rows(made.at(0), QStringLiteral("SELECT FILE_SIZE, ENC_METHOD, FILE_OR_FOLDER FROM FILE_TABLE_TEMP")),
              (QList<QStringList>{{QStringLiteral("3"), QStringLiteral("NA"), QStringLiteral("0")}}));
    // The date is the default text form in UTC, whatever the locale.
    const QString date = column(made.at(0), QStringLiteral("SELECT FILE_LMD FROM FILE_TABLE_TEMP")).value(0);
    EXPECT_TRUE(date.endsWith(QStringLiteral(" +0000"))) << date.toStdString();
    EXPECT_EQ(manager->queuedBackupCount() + manager->queuedDeleteCount(), 0);
}

TEST_F(ListingQueue, BatchesOfOneSecondGoIntoSeparateTemporariesInOrder)
{
    // The ticks follow each other without a pause, so names that differ only by the second would
    // clash.
    manager->addFileToDelete(QStringLiteral("/a"));
    manager->updaterTimer();
    manager->addFileToDelete(QStringLiteral("/b"));
    manager->updaterTimer();
    const QStringList made = temporaries();
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(changeRows(made.at(0)).value(0).value(0), QStringLiteral("\\\\MyMac\\a"));
    EXPECT_EQ(changeRows(made.at(1)).value(0).value(0), QStringLiteral("\\\\MyMac\\b"));
}

TEST_F(ListingQueue, FailedBatchIsKeptAndWrittenByALaterTick)
{
    TraceCapture traces;
    QDir(folder).removeRecursively();
    // A plain file takes the folder's place, so no temporary can be made in it. cleanPath drops a
    // trailing slash, with which the path could not be opened as a file.
    QFile blocker(QDir::cleanPath(folder));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    manager->addFileToDelete(QStringLiteral("/a"));
    manager->updaterTimer();
    EXPECT_EQ(manager->queuedDeleteCount(), 1);
    EXPECT_FALSE(traces.lines().filter(QStringLiteral("temporary not created")).isEmpty());
    // The file has to go first: mkpath cannot make a folder where a file stands.
    QFile::remove(QDir::cleanPath(folder));
    QDir().mkpath(folder);
    manager->updaterTimer();
    EXPECT_EQ(manager->queuedDeleteCount(), 0);
    EXPECT_EQ(temporaries().size(), 1);
}

TEST_F(ListingQueue, DeduplicatedAccountsDropDeletions)
{
    HCUtility::setUserTypeWithDedupState(true);
    manager->addFileToDelete(QStringLiteral("/a"));
    manager->updaterTimer();
    HCUtility::setUserTypeWithDedupState(false);
    // Zero here means the deletion was discarded, not held back for a later tick as after a failed
    // write.
    EXPECT_EQ(manager->queuedDeleteCount(), 0);
    EXPECT_TRUE(temporaries().isEmpty());
}

TEST_F(ListingQueue, GracefulStopDrainsTheQueueThenTellsTheDelegate)
{
    manager->setDelegate(&controller);
    manager->setUpdateInterval(20);
    manager->startDBOperation();
    for (const char *path : {"/a", "/b", "/c"})
        manager->addFileToDelete(QString::fromLatin1(path));
    manager->stopDBOperation();
    ASSERT_TRUE(waitForCondition([this] { return controller.stops.load() == 1; }));
    // The delegate hears the stop from the worker's last turn; the thread ends right after.
    EXPECT_TRUE(manager->waitForWorker(kEventWaitMs));
    EXPECT_FALSE(manager->isWorkerRunning());
    const QStringList made = temporaries();
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(changeRows(made.at(0)).size(), 3);
}

TEST_F(ListingQueue, ImmediateStopEndsTheWorkerAndKeepsWhatIsQueued)
{
    manager->setDelegate(&controller);
    // With a minute between ticks no regular tick falls into the test, so a written request could
    // come only from the stop itself.
    manager->setUpdateInterval(60000);
    manager->startDBOperation();
    manager->addFileToDelete(QStringLiteral("/a"));
    manager->stopDBOperationImmediately();
    ASSERT_TRUE(waitForCondition([this] { return controller.stops.load() == 1; }));
    EXPECT_EQ(manager->queuedDeleteCount(), 1);
    EXPECT_TRUE(temporaries().isEmpty());
}

// A manager that goes writes what its queues hold before it stops.
TEST_F(ListingQueue, WhatTheQueueHoldsAtTheEndIsWritten)
{
    {
        OrvaneDBManager ending;
        // The paths are all different, so merging duplicates cannot lower the count: 600 requests
        // must give 600 rows.
        for (int i = 0; i < 600; ++i)
            ending.addFileToDelete(QStringLiteral("/Users/ann/gone-%1").arg(i));
    }
    int written = 0;
    for (const QString &made : temporaries())
        written += changeRows(made).size();
    EXPECT_EQ(written, 600);
}

TEST_F(ListingQueue, DetailsFileAndQuotaOfALegacyAccount)
{
    User *user = User::sharedUser();
    user->setZarnUser(false);
    user->setLoggedUserName(QStringLiteral("typed"));
    user->setLoggedPassword(QStringLiteral("pw"));
    user->setZarnServerIP(QStringLiteral("10.0.0.1"));
    // setMainController writes the details file. SetUp's call came before the legacy values were
    // set, so it is made again.
    manager->setMainController(&controller);
    const QString path =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LDBDetailsFilePath);
    QVariantMap details = platform::PropertyList::readDictionary(path);
    EXPECT_EQ(details.value(QStringLiteral("User Name")).toString(), QStringLiteral("typed"));
    EXPECT_EQ(details.value(QStringLiteral("Password")).toString(), TextExtensions::encryptedString(QStringLiteral("pw")));
    EXPECT_EQ(details.value(QStringLiteral("Server IP")).toString(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(details.value(QStringLiteral("Account Type")).toBool(), false);
    EXPECT_EQ(details.value(QStringLiteral("Should perform listing for recalculate")).toBool(), true);
    EXPECT_EQ(modeOf(path), 0600u);

    manager->addFileToDelete(QStringLiteral("/a"));
    manager->updaterTimer();
    ASSERT_TRUE(waitForCondition([this] { return controller.quotaUpdates.load() == 1; }));

    // While another program works on the listing, the file stays as it is.
    details[QStringLiteral("isLDBOperationInProgress")] = true;
    details[QStringLiteral("Server IP")] = QStringLiteral("kept");
    platform::PropertyList::write(path, details);
    // The server address is changed so that a rewrite would show: the file would then hold the new
    // address instead of "kept".
    user->setZarnServerIP(QStringLiteral("10.0.0.2"));
    manager->setMainController(&controller);
    EXPECT_EQ(platform::PropertyList::readDictionary(path).value(QStringLiteral("Server IP")).toString(), QStringLiteral("kept"));
    manager->addFileToDelete(QStringLiteral("/b"));
    manager->updaterTimer();
    // Delivers a quota update that may have been posted; without this turn the count could stay at
    // 1 merely because nothing had run.
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.quotaUpdates.load(), 1);
    user->setZarnUser(true);
}
