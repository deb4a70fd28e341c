#include "DatabaseTestSupport.h"
#include "EventLoopWait.h"
#include "TestEnvironment.h"
#include "ZarnStandIn.h"

#include "storage/operations/DatabaseInitializerController.h"
#include "storage/operations/DatabaseInitializerControllerDelegateProtocol.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"
#include "storage/utility/OrvaneProcessLib.h"

#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"

#include <QDir>
#include <QFile>
#include <QObject>

#include <gtest/gtest.h>

namespace {

// Both kinds of end go into one list, so a second report after the first cannot pass unnoticed in
// a test that compares the list.
class ReindexOwner : public QObject, public DatabaseInitializerControllerDelegateProtocol {
public:
    void databaseInitialisationDidStart(DatabaseInitializerController *) override { ++starts; }
    void databaseInitialisationDidFinish(DatabaseInitializerController *) override { ends << QStringLiteral("finished"); }
    void databaseInitialisationDidFailWitherror(const QString &error) override { ends << QStringLiteral("failed: ") + error; }
    int starts = 0;
    QStringList ends;
};

// Builds one listing record. Apart from the path and the device name the fields are fixed, so the
// tests tell files apart by path.
QByteArray record(const char *fname, const char *mpc = "Mac")
{
    return QByteArray("<item fname=\"") + fname + "\" mpc=\"" + mpc
        + "\" file_ver=\"1\" size=\"10\" mod_time=\"2024/01/01 00:00:00\" folder_id=\"3\" enc_name=\"e1\"/>\n";
}

TEST(DatabaseInitializerFolders, KeysGroupFilesByDeviceAndFolder)
{
    // The key is the device name followed by the file's folder, without a closing slash. A file at
    // the top level has no folder part, which leaves "/Mac". The database rows checked below do
    // carry the closing slash.
    EXPECT_EQ(DatabaseInitializerController::folderKeyFor(QStringLiteral("Mac"), QStringLiteral("/Users/ann/a.txt")),
              QStringLiteral("/Mac/Users/ann"));
    EXPECT_EQ(DatabaseInitializerController::folderKeyFor(QStringLiteral("Mac"), QStringLiteral("/a.txt")),
              QStringLiteral("/Mac"));

    DatabaseInitializerController controller;
    // A record that arrives before startIndexing must not create the reindex database.
    controller.updateProgressOfEngine(QString::fromUtf8(record("/Users/ann/a.txt")), controller.engine());
    EXPECT_FALSE(QFile::exists(controller.reindexPath())) << "written before a start";
}

// Counts the engine's finish call: the last call of a run, after which the
// engine sends the controller nothing more.
class EngineEndCountingController : public DatabaseInitializerController {
public:
    void processFinishedOfEngine(OrvaneProcessLib *engine) override
    {
        // The base class goes first, so that a test which sees the count rise knows the controller
        // has already dealt with the end.
        DatabaseInitializerController::processFinishedOfEngine(engine);
        ++engineEnds;
    }
    int engineEnds = 0;
};

class DatabaseInitializerRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        User::sharedUser()->setUserName(QStringLiteral("ann"));
        OVSupportFileManager::ovFileManager()->setUserName(QStringLiteral("ann"));
        drive = env.mountRoot() + QStringLiteral("/Backup");
        bool changed = false;
        // The call needs somewhere to report a change of drive; the tests do not use the answer.
        OVSupportFileManager::ovFileManager()->setLocalRestoreDestinationDriveIsChanged(drive, &changed);
        destination = drive + QStringLiteral("/OrvaneLocal/ann");
        QDir().mkpath(destination);
        controller.setDelegate(&owner);
        controller.setDestinationDrive(destination);
        controller.setMpcName(QStringLiteral("Mac"));
        controller.setMExecutorPath(ZarnStandIn::executablePath());
        // Short intervals keep the waits of these tests brief.
        controller.engine()->setIntervalsMs(20, 20);
        // The drive's current master, with one file the rebuild does not know.
        LocalOVDatabaseWrapper master;
        ASSERT_TRUE(master.initializeDatabaseAtPathMainDBNameListingCGIError(controller.databaseFolder(),
                                                                             QStringLiteral("ann"), 1, nullptr));
        // The tripled quotes put quote marks into the stored value itself, so the name is
        // 'old.txt' with its quotes. That is why the expected names in these tests are quoted too.
        ASSERT_TRUE(dbtest::execute(controller.masterPath(),
                                    QStringLiteral("INSERT INTO hcfile (NAME, DIRID) VALUES ('''old.txt''', 1)"), true));
        // Proves the starting point. Without it, the later checks for an unchanged master could
        // pass for the wrong reason.
        ASSERT_EQ(fileNames(), QStringList{QStringLiteral("'old.txt'")});
    }
    QStringList fileNames() const
    {
        return dbtest::column(controller.masterPath(), QStringLiteral("SELECT NAME FROM hcfile ORDER BY NAME"), true);
    }
    // Waits for the owner to be told, which can happen before the engine has finished.
    bool waitForEnd()
    {
        return waitForCondition([this] { return !owner.ends.isEmpty(); });
    }
    // Waits for the engine itself. Tests that expect no second report need this, because a late
    // one could still come after the owner's first end.
    bool waitForEngineEnd()
    {
        return waitForCondition([this] { return controller.engineEnds > 0 && !controller.engine()->isRunning(); });
    }

    TestEnvironment env;
    ZarnStandIn zarn{env};
    QString drive;
    QString destination;
    ReindexOwner owner;
    EngineEndCountingController controller;
};

TEST_F(DatabaseInitializerRun, AGoodRunReplacesTheMaster)
{
    // The listing comes in three pieces. The record named "(null)" must be skipped, and d.txt in
    // the last piece belongs to the folder already met in the first.
    ZarnStandIn::Run run;
    // A folder met again later keeps its one row.
    run.outFileChunks = {record("/Users/ann/a.txt") + record("/Users/ann/b.txt"), record("/c.txt"),
                         "<item fname=\"(null)\" mpc=\"Mac\"/>\n" + record("/Users/ann/d.txt")};
    zarn.script({run});
    QFile::remove(controller.masterPath() + QStringLiteral("-wal"));
    // An empty side file is planted next to the master. SQLite ties -wal and -shm files to one
    // database, so leftovers of the old master must not lie beside the new one.
    QFile stale(controller.masterPath() + QStringLiteral("-shm"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    controller.startIndexing();
    EXPECT_EQ(owner.starts, 1);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(owner.ends, QStringList{QStringLiteral("finished")});
    // 'old.txt' is gone: the master is replaced as a whole and not merged with the new listing.
    EXPECT_EQ(fileNames(), (QStringList{QStringLiteral("'a.txt'"), QStringLiteral("'b.txt'"), QStringLiteral("'c.txt'"),
                                        QStringLiteral("'d.txt'")}));
    // Follows the DIRID from file to folder, so wrong numbering would show as a wrong or missing
    // row. d.txt must lead to the same folder name as a.txt.
    EXPECT_EQ(dbtest::column(controller.masterPath(),
                             QStringLiteral("SELECT f.NAME || ' ' || d.NAME FROM hcfile f JOIN hcfolder d ON f.DIRID = "
                                            "d.DIRID ORDER BY f.NAME"),
                             true),
              (QStringList{QStringLiteral("'a.txt' '/Mac/Users/ann/'"), QStringLiteral("'b.txt' '/Mac/Users/ann/'"),
                           QStringLiteral("'c.txt' '/Mac/'"), QStringLiteral("'d.txt' '/Mac/Users/ann/'")}));
    // The working database must not be left behind after it has become the master.
    EXPECT_FALSE(QFile::exists(controller.reindexPath()));
    EXPECT_FALSE(QFile::exists(controller.masterPath() + QStringLiteral("-shm")));
    const QStringList folders =
        dbtest::column(controller.masterPath(), QStringLiteral("SELECT NAME FROM hcfolder"), true);
    EXPECT_TRUE(folders.contains(QStringLiteral("'/Mac/Users/ann/'")));

    ASSERT_EQ(zarn.received().size(), 1);
    const QStringList arguments = zarn.received().at(0).effectiveArguments();
    EXPECT_TRUE(arguments.contains(QStringLiteral("--troveldb-recreate")));
    EXPECT_TRUE(arguments.contains(QStringLiteral("--portable-dest=") + destination));
}

TEST_F(DatabaseInitializerRun, AFailingRunKeepsTheMasterAndFailsOnce)
{
    ZarnStandIn::Run run;
    // A file is listed before the error appears, so there is something that must be thrown away.
    run.outFileChunks = {record("/Users/ann/a.txt")};
    // The message arrives in two pieces, which must still lead to a single failure.
    run.errFileChunks = {"ovzarn error: drive", " not readable\n"};
    zarn.script({run});
    controller.startIndexing();
    ASSERT_TRUE(waitForEnd());
    // A second failure could come with the engine's end, so the count is checked after that.
    ASSERT_TRUE(waitForEngineEnd());
    ASSERT_EQ(owner.ends.size(), 1);
    EXPECT_TRUE(owner.ends.at(0).startsWith(QStringLiteral("failed: ovzarn error:")));
    EXPECT_EQ(fileNames(), QStringList{QStringLiteral("'old.txt'")});
    EXPECT_FALSE(QFile::exists(controller.reindexPath()));
}

// A utility that is killed, or exits with a failure status, without a word
// in its error file, has listed only part of the drive.
TEST_F(DatabaseInitializerRun, ACrashOrAFailureStatusKeepsTheMaster)
{
    struct Case {
        const char *name;
        bool crash;
        int exitCode;
        QString message;
    };
    // The crash flag and the exit status are separate cases with separate messages; the second
    // message contains the status, here 3.
    const QList<Case> cases = {
        {"crash", true, 0, DatabaseInitializerController::kUtilityCrashedMessage},
        {"failure status", false, 3, DatabaseInitializerController::kUtilityFailedMessage.arg(3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZarnStandIn::Run run;
        run.outFileChunks = {record("/Users/ann/a.txt") + record("/Users/ann/b.txt")};
        run.crash = c.crash;
        run.exitCode = c.exitCode;
        zarn.script({run});
        // This controller hides the fixture's one inside the loop, so each case starts fresh.
        // fileNames() still reads through the fixture's controller, which has the same settings.
        EngineEndCountingController controller;
        controller.setDelegate(&owner);
        controller.setDestinationDrive(destination);
        controller.setMpcName(QStringLiteral("Mac"));
        controller.setMExecutorPath(ZarnStandIn::executablePath());
        controller.engine()->setIntervalsMs(20, 20);
        // The owner is shared by both cases. With the old end still in the list, the wait below
        // would return at once.
        owner.ends.clear();
        controller.startIndexing();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(owner.ends, QStringList{QStringLiteral("failed: ") + c.message});
        EXPECT_EQ(fileNames(), QStringList{QStringLiteral("'old.txt'")});
        EXPECT_FALSE(QFile::exists(controller.reindexPath()));
    }
}

TEST_F(DatabaseInitializerRun, AMissingDriveIsAFailure)
{
    ZarnStandIn::Run run;
    run.outFileChunks = {record("/Users/ann/a.txt")};
    run.pauseMs = 200;
    zarn.script({run});
    // This folder was not created, unlike the destination of the fixture, so the drive looks as if
    // it had been removed.
    controller.setDestinationDrive(drive + QStringLiteral("/OrvaneLocal/ejected"));
    controller.startIndexing();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(owner.ends, QStringList{QStringLiteral("failed: ") + DatabaseInitializerController::kDriveMissingMessage});
    // The master is still found after the destination was changed and holds its old row.
    EXPECT_EQ(fileNames(), QStringList{QStringLiteral("'old.txt'")});
}

TEST_F(DatabaseInitializerRun, AStopNeverTouchesTheMaster)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    controller.startIndexing();
    // The stop has to meet a utility that is already running.
    ASSERT_TRUE(waitForCondition([this] { return zarn.received().size() == 1; }));
    controller.stopIndexing();
    // No wait comes before this check: stopIndexing reports the failure and removes the reindex
    // database before it returns.
    EXPECT_EQ(owner.ends, QStringList{QStringLiteral("failed: stop re-Indexing")});
    EXPECT_FALSE(QFile::exists(controller.reindexPath()));
    // The stopped utility's end reports nothing further.
    ASSERT_TRUE(waitForEngineEnd());
    EXPECT_EQ(owner.ends.size(), 1);
    EXPECT_EQ(fileNames(), QStringList{QStringLiteral("'old.txt'")});
}

} // namespace
