/*
 * Feeds backed-up files and deletions to LocalOrvaneDBManager and checks what its queues write.
 * The fixture stops the manager's background worker, so a test queues paths, runs one round by
 * hand and then reads the temporary database that results: inserts go to the backup folder,
 * deletions to the restore folder. With the dedup state set, deletions go as a message to the
 * controller instead. Other cases let the worker or the destructor empty the queues, or check path
 * forms and the details files. User, the file manager and the dedup state are shared between
 * tests, so set-up order matters.
 */
#include "EventLoopWait.h"
#include "DatabaseTestSupport.h"
#include "FakeMainController.h"
#include "TestEnvironment.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextExtensions.h"
#include "platform/PropertyList.h"
#include "storage/sqlcipher/LocalDatabaseSupport.h"
#include "storage/sqlcipher/LocalOrvaneDBManager.h"
#include "storage/sqlcipher/OrvaneDBManager.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace dbtest;

namespace {

class DriveQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Deletions take a different route when this is true, so the tests start from false and
        // switch it on where they need it.
        HCUtility::setUserTypeWithDedupState(false);
        OVSupportFileManager *files = OVSupportFileManager::ovFileManager();
        files->setOrvaneUserName(QStringLiteral("ann"));
        User::sharedUser()->setUserName(QStringLiteral("ann"));
        bool changed = false;
        // The user name and both drives are set before the manager is created and before the two
        // folder paths are asked for below.
        files->setDestinationDriveIsChanged(env.mountRoot() + QStringLiteral("/Backup"), &changed);
        files->setLocalRestoreDestinationDriveIsChanged(env.mountRoot() + QStringLiteral("/Restore"), &changed);
        manager = std::make_unique<LocalOrvaneDBManager>();
        manager->setUpdateInterval(1);
        // The worker must have ended before a test queues anything. Otherwise it could take
        // entries at a moment of its own, and the counts and the number of files would vary from
        // run to run.
        manager->stopDBOperation();
        manager->waitForWorker(2000);
        manager->setBatchPacing(0, 0);
        // Attached only after the worker has stopped, so the controller starts each test with
        // nothing recorded from this set-up.
        manager->setMainController(&controller);
        backupFolder = files->pathForApplicationFile(ApplicationFile::LDBLocalFolder);
        restoreFolder = files->pathForApplicationFile(ApplicationFile::LDBLocalRestoreFolder);
    }
    // Runs even when a test leaves early through a failed ASSERT, so the dedup state cannot leak
    // into the next test.
    void TearDown() override { HCUtility::setUserTypeWithDedupState(false); }

    // The entry a backup would queue for one file. Version 2 and folder F9 are passed through to
    // the row unchanged, which lets the tests recognise them.
    QVariantMap record(const QString &path, int version = 2) const
    {
        return {{QStringLiteral("filename"), path},
                {QStringLiteral("VersionNumber"), version},
                {QStringLiteral("folderID"), QStringLiteral("F9")},
                {QStringLiteral("mpcName"), QStringLiteral("Mac")},
                {QStringLiteral("encFilename"), QStringLiteral("enc")}};
    }

    // Creates the parent folders first, since QFile does not, then writes five bytes. That length
    // is the FILE_SIZE of 5 expected in the rows.
    QString makeFile(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("12345");
        return path;
    }

    // One round of the stopped worker: the timer step takes what is queued, and the wait returns
    // when its batches are done. Without the wait a test could look for a file that is still being
    // written.
    void tick()
    {
        manager->updaterTimer();
        manager->waitForBatches();
    }

    // Members are destroyed in reverse order, so the manager goes first, while the controller it
    // points to and the environment it writes into still exist. Keep it declared after both.
    TestEnvironment env;
    FakeMainController controller;
    std::unique_ptr<LocalOrvaneDBManager> manager;
    QString backupFolder;
    QString restoreFolder;
};

} // namespace

TEST_F(DriveQueue, BackedUpFilesBecomeInsertRowsInTheDrivePathForm)
{
    const QString file = makeFile(env.root() + QStringLiteral("/Users/ann/a.txt"));
    // A file below the controller's backup path loses that prefix: <backup path>/Mac/set.idxlist
    // is recorded as /MyMac/Mac/set.idxlist. A file elsewhere keeps its full path behind /MyMac.
    controller.backupPath = env.root() + QStringLiteral("/LocalBackup");
    const QString index = makeFile(controller.backupPath + QStringLiteral("/Mac/set.idxlist"));
    manager->addBackedUpFile(record(file));
    manager->addBackedUpFile(record(index));
    // Neither this path nor the next may give a row. The next one names a file that was not
    // created and has none of the other keys.
    manager->addBackedUpFile(record(QStringLiteral("/private/tmp/x")));
    manager->addBackedUpFile({{QStringLiteral("filename"), file + QStringLiteral("2")}});
    tick();
    const QStringList made = LocalDatabaseSupport::completeTemporaries(backupFolder, false);
    // Both rows must share one temporary, as they were queued before the same round.
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(rows(made.at(0), QStringLiteral("SELECT FILEPATH, FILE_SIZE, OPERATION_TYPE, VERSION, FOLDER_ID, MPC, ENC_NAME FROM "
                                              "FILE_TABLE_TEMP ORDER BY FILEPATH"),
                   true),
              (QList<QStringList>{{QStringLiteral("/MyMac/Mac/set.idxlist"), QStringLiteral("5"), QStringLiteral("INSERT"),
                                   QStringLiteral("2"), QStringLiteral("F9"), QStringLiteral("Mac"), QStringLiteral("enc")},
                                  {QStringLiteral("/MyMac") + file, QStringLiteral("5"), QStringLiteral("INSERT"), QStringLiteral("2"),
                                   QStringLiteral("F9"), QStringLiteral("Mac"), QStringLiteral("enc")}}));
    // The date depends on when the test runs, so only its shape is checked: two-digit fields, a
    // four-digit year and a time in seconds.
    const QString date = column(made.at(0), QStringLiteral("SELECT FILE_LMD FROM FILE_TABLE_TEMP"), true).value(0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$")).match(date).hasMatch()) << date.toStdString();
}

TEST_F(DriveQueue, DuringALocalBackupNothingIsWrittenBeforeAThousandFiles)
{
    manager->setMIsLocalBackupRunning(true);
    // With 999 files and one deletion the queues hold 1000 entries together, yet nothing may be
    // taken. The limit therefore counts files alone, and the deletion waits with them.
    for (int i = 0; i < 999; ++i)
        manager->addBackedUpFile(record(QStringLiteral("/nowhere/%1").arg(i)));
    manager->addFileToDelete(QStringLiteral("/Mac/x"));
    tick();
    EXPECT_EQ(manager->queuedBackupCount(), 999);
    EXPECT_EQ(manager->queuedDeleteCount(), 1);
    // The thousandth file releases both queues in a single round.
    manager->addBackedUpFile(record(QStringLiteral("/nowhere/last")));
    tick();
    EXPECT_EQ(manager->queuedBackupCount() + manager->queuedDeleteCount(), 0);
    // The waiting deletion was written too, as the restore folder has its temporary.
    EXPECT_EQ(LocalDatabaseSupport::completeTemporaries(restoreFolder, false).size(), 1);
}

TEST_F(DriveQueue, DeletionsGoToTheRestoreDriveOrToTheDaemon)
{
    // The same path is queued twice and must give one row. Its trailing slash, which marks a
    // folder, has to survive into the row.
    manager->addFileToDelete(QStringLiteral("/Mac/a/"));
    manager->addFileToDelete(QStringLiteral("/Mac/a/"));
    tick();
    const QStringList made = LocalDatabaseSupport::completeTemporaries(restoreFolder, false);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(column(made.at(0), QStringLiteral("SELECT FILEPATH || ' ' || OPERATION_TYPE FROM FILE_TABLE_TEMP"), true),
              QStringList{QStringLiteral("/Mac/a/ DELETE")});

    // From here on the same calls must end in a message to the controller and not in a file.
    HCUtility::setUserTypeWithDedupState(true);
    manager->addFileToDelete(QStringLiteral("/Mac/b"));
    manager->addFileToDelete(QStringLiteral("/Mac/c"));
    tick();
    // The message may arrive after the round has returned, so the test waits for it before reading
    // the first entry.
    ASSERT_TRUE(waitForCondition([this] { return controller.sent().size() == 1; }));
    const auto sent = controller.sent().at(0);
    EXPECT_EQ(sent.second, QStringLiteral("BackupRestore"));
    EXPECT_EQ(sent.first.value(QStringLiteral("type")).toString(), QStringLiteral("DeleteFilesFromDB"));
    const QVariantMap data = sent.first.value(QStringLiteral("data")).toMap();
    QStringList deleted = data.value(QStringLiteral("deleteArray")).toStringList();
    // Sorted because the order of the paths within the message is not part of what is checked.
    deleted.sort();
    EXPECT_EQ(deleted, (QStringList{QStringLiteral("/Mac/b"), QStringLiteral("/Mac/c")}));
    EXPECT_EQ(data.value(QStringLiteral("mpcName")).toString(), QStringLiteral("/MyMac"));
    EXPECT_EQ(data.value(QStringLiteral("Location")).toString(), QStringLiteral("Local"));
    // Still only the temporary of the first half: the two later deletions did not also produce
    // one.
    EXPECT_EQ(LocalDatabaseSupport::completeTemporaries(restoreFolder, true).size(), 1);
}

TEST_F(DriveQueue, GracefulStopDrainsBeforeTheWorkerEnds)
{
    // Set only in this test and after the fixture's own stop, so the count awaited below belongs
    // to the stop made here.
    manager->setDelegate(&controller);
    manager->setUpdateInterval(20);
    manager->startDBOperation();
    manager->addFileToDelete(QStringLiteral("/Mac/a"));
    manager->addFileToDelete(QStringLiteral("/Mac/b"));
    // Called right after the deletions were queued, when the worker may not have had a round yet.
    // A stop that dropped the queue would lose them.
    manager->stopDBOperation();
    ASSERT_TRUE(waitForCondition([this] { return controller.stops.load() == 1; }));
    // The report of the stop comes first, then the wait for the batches. Only after both is the
    // file read, and it must hold the two deletions together.
    manager->waitForBatches();
    const QStringList made = LocalDatabaseSupport::completeTemporaries(restoreFolder, false);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(column(made.at(0), QStringLiteral("SELECT count(*) FROM FILE_TABLE_TEMP"), true), QStringList{QStringLiteral("2")});
}

// A manager that goes writes what its queues hold, at the product's pace,
// before it stops its batches: deletions made just before the end stay made.
TEST_F(DriveQueue, WhatTheQueueHoldsAtTheEndIsWritten)
{
    {
        // A manager of its own with the default pacing, as the fixture's has pacing set to zero.
        // It is neither stopped nor ticked, so leaving the block is all that can make it write.
        LocalOrvaneDBManager ending;
        // The names differ because equal paths would merge into one row and spoil the count.
        for (int i = 0; i < 600; ++i)
            ending.addFileToDelete(QStringLiteral("/Mac/gone-%1").arg(i));
    }
    // The rows are summed over all the temporaries, so the test does not depend on how the 600 are
    // split into batches.
    int written = 0;
    for (const QString &made : LocalDatabaseSupport::completeTemporaries(restoreFolder, false))
        written += column(made, QStringLiteral("SELECT count(*) FROM FILE_TABLE_TEMP"), true).value(0).toInt();
    EXPECT_EQ(written, 600);
}

TEST_F(DriveQueue, DrivePathFormTable)
{
    struct Case {
        const char *path;
        bool forBackup;
        bool wifi;
        const char *expected;
    };
    // The prefix is added only where it is lacking: MyMac/Users gains just a slash, and
    // /MyMac/Users stays as it is. An apostrophe is not doubled. A Wi-Fi device gets the prefix in
    // capitals, and a path not meant for backup is returned unchanged.
    const Case cases[] = {
        {"/Users/ann/a.txt", true, false, "/MyMac/Users/ann/a.txt"},
        {"MyMac/Users/ann/a.txt", true, false, "/MyMac/Users/ann/a.txt"},
        {"/MyMac/Users/a.txt", true, false, "/MyMac/Users/a.txt"},
        {"/Users/o'neil/a.txt", true, false, "/MyMac/Users/o'neil/a.txt"},
        {"/Users/ann/a.txt", true, true, "/MYMAC/Users/ann/a.txt"},
        {"/Users/ann/a.txt", false, false, "/Users/ann/a.txt"},
    };
    for (const Case &c : cases) {
        manager->setMIsWifiDevice(c.wifi);
        EXPECT_EQ(manager->ldbWindowsPathWithStringForBackup(QString::fromUtf8(c.path), c.forBackup), QString::fromUtf8(c.expected))
            << c.path;
    }
    manager->setMIsWifiDevice(false);
    // An empty path gives the bare name in backslash form, \\MyMac, unlike the slash form of the
    // rows above.
    EXPECT_EQ(manager->ldbWindowsPathWithStringForBackup(QString(), true), QStringLiteral("\\\\MyMac"));
}

// Both writer queues write a details file for the daemon the same way, each
// with its own values: the listing queue names a private key "pvtkey" and
// leaves a file another program marked in progress alone; the drive queue
// names it "key" and always writes.
TEST_F(DriveQueue, EachQueueWritesItsOwnDetailsFile)
{
    User *user = User::sharedUser();
    // These values go into the shared User object that both queues read. The clear and encoded
    // passwords differ on purpose, so the file shows which of the two a queue took.
    user->setZarnUser(true);
    user->setISDefaultKey(false);
    user->setLoggedUserName(QStringLiteral("ann"));
    user->setPassword(QStringLiteral("clear"));
    user->setEncodedPwd(QStringLiteral("encoded"));
    user->setZarnServerIP(QStringLiteral("10.0.0.1"));
    OrvaneDBManager listing;
    // Its worker is ended first, so the only writes to its details file are the ones made in the
    // loop.
    listing.stopDBOperationImmediately();
    listing.waitForWorker(2000);
    struct Queue {
        const char *name;
        int applicationFile;
        std::function<void()> write;
        const char *keyName;
        const char *password;
        bool keepsAFileInProgress;
    };
    const QList<Queue> queues{
        {"listing", 71, [&listing] { listing.setLDBDetailsPList(); }, "pvtkey", "encoded", true},
        {"drive", 77, [this] { manager->setLDBDetailsPList(); }, "key", "clear", false},
    };
    for (const Queue &queue : queues) {
        const QString path = OVSupportFileManager::ovFileManager()->pathForApplicationFile(queue.applicationFile);
        // The file starts with one foreign entry and no progress mark. A queue must therefore add
        // its values to what is there and not replace the whole file.
        platform::PropertyList::write(path, QVariantMap{{QStringLiteral("Subaccount Path"), QStringLiteral("kept")}});
        queue.write();
        QVariantMap details = platform::PropertyList::readDictionary(path);
        EXPECT_EQ(details.value(QStringLiteral("Encryption Key")).toString(), QString::fromLatin1(queue.keyName)) << queue.name;
        EXPECT_EQ(details.value(QStringLiteral("User Name")).toString(), QStringLiteral("ann")) << queue.name;
        // The listing queue stores the encoded password and the drive queue the clear one, both
        // passed through encryptedString first.
        EXPECT_EQ(details.value(QStringLiteral("Password")).toString(),
                  TextExtensions::encryptedString(QString::fromLatin1(queue.password)))
            << queue.name;
        EXPECT_EQ(details.value(QStringLiteral("Server IP")).toString(), QStringLiteral("10.0.0.1")) << queue.name;
        EXPECT_EQ(details.value(QStringLiteral("Subaccount Path")).toString(), QStringLiteral("kept")) << queue.name;
        // Only the owner may read or write the file, since it holds the password.
        EXPECT_EQ(modeOf(path), 0600u) << queue.name;

        details[QStringLiteral("isLDBOperationInProgress")] = true;
        platform::PropertyList::write(path, details);
        user->setZarnServerIP(QStringLiteral("10.0.0.2"));
        queue.write();
        EXPECT_EQ(platform::PropertyList::readDictionary(path).value(QStringLiteral("Server IP")).toString(),
                  queue.keepsAFileInProgress ? QStringLiteral("10.0.0.1") : QStringLiteral("10.0.0.2"))
            << queue.name;
        // Put back because the next queue's first check expects this address.
        user->setZarnServerIP(QStringLiteral("10.0.0.1"));
    }
    // With the default key there is no private key to name, so the entry must turn from "key" into
    // "NA" in the file that already exists.
    user->setISDefaultKey(true);
    manager->setLDBDetailsPList();
    const QString details =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LDBDetailsLocalFilePath);
    EXPECT_EQ(platform::PropertyList::readDictionary(details).value(QStringLiteral("Encryption Key")).toString(),
              QStringLiteral("NA"));
}
