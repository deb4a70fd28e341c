// Archive cleanup from the backup view, driven through the daemon stand-in
// and the transfer-utility stand-in.

#include "BackupTestSupport.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "TestFiles.h"
#include "WebServiceStandIn.h"
#include "ZarnStandIn.h"

#include "backup/ArchiveCleanupPreparation.h"
#include "backup/ArchiveCleanupWindow.h"
#include "backup/CleanupListText.h"
#include "backup/CleanupListWindow.h"
#include "backup/SelectiveCleanupWindow.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "logs/SessionUpload.h"
#include "session/AccountFiles.h"
#include "session/OnlineLogController.h"
#include "storage/legacy/RSyncDeleteController.h"
#include "storage/operations/ZarnDeleteController.h"
#include "storage/sqlcipher/OVDatabaseWrapper.h"
#include "storage/sqlcipher/OrvaneDBManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QFileSystemWatcher>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTextBrowser>
#include <QTimer>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The lines of the text view, as the user reads them.
QStringList shownLines(CleanupListWindow *window)
{
    QStringList lines = window->otlSyncListforDelete->toPlainText().split('\n');
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A session upload's run of the utility, not one of the cleanup's.
bool isSessionUpload(const ZarnStandIn::Received &run)
{
    return run.effectiveArguments().contains("--backup-log");
}

// The cleanup's runs of the utility, once the session uploads have ended.
QList<ZarnStandIn::Received> cleanupRuns(const ZarnStandIn &zarn)
{
    EXPECT_TRUE(SessionUpload::shared()->waitForDone(kEventWaitMs));
    QList<ZarnStandIn::Received> runs = zarn.received();
    runs.removeIf(isSessionUpload);
    return runs;
}

// The items of every batch the utility was given to delete, in order.
QStringList zarnDeleted(const ZarnStandIn &zarn)
{
    QStringList items;
    for (const ZarnStandIn::Received &run : zarn.received()) {
        if (isSessionUpload(run))
            continue;
        for (const QString &argument : run.effectiveArguments()) {
            if (argument.startsWith("--files-from="))
                items += QString::fromUtf8(readAll(argument.mid(13))).split('\n', Qt::SkipEmptyParts);
        }
    }
    return items;
}

} // namespace

class ArchiveCleanupFlowTest : public BackupTabTest {
protected:
    void SetUp() override
    {
        BackupTabTest::SetUp();
        cleanup = new BackupViewController;
        cleanup->setBackupsetViewController(new BackupsetViewController(cleanup));
        cleanup->setPageOpener([this](const QUrl &page) { pages.append(page); });
        adoptTab(cleanup);
        // The delete controller and the listing database the main
        // controller hands out.
        main.state().setDeleteControllerQuery([this] { return deleterInUse; });
        main.setDBManager(&listing);
        // The daemon takes each request of the request file once written.
        requestFile = OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::BGFilePath);
        QDir().mkpath(QFileInfo(requestFile).absolutePath());
        QFile::remove(requestFile);
        requestWatcher.addPath(QFileInfo(requestFile).absolutePath());
        QObject::connect(&requestWatcher, &QFileSystemWatcher::directoryChanged, &requestWatcher,
                         [this] { takeRequest(); });
        // The settings view's spinner and the sign-outs, as the tab asks
        // the main controller for them.
        using View = BackupViewController;
        QObject::disconnect(cleanup, &View::stopCleanupProgressIndRequested, &main, nullptr);
        QObject::connect(cleanup, &View::stopCleanupProgressIndRequested, cleanup, [this] { ++spinnerStops; });
        for (const auto &[signal, name] : {std::pair{&View::onDisconnectRequested, "cancelled"},
                                           {&View::logoutOnMachineAdoptRequested, "adopted"},
                                           {&View::performLogoutOnComputerDeleteRequested, "deleted"}}) {
            QObject::disconnect(cleanup, signal, &main, nullptr);
            QObject::connect(cleanup, signal, cleanup, [this, name = name] { signOuts << QLatin1String(name); });
        }
        lists = ArchiveCleanupPreparation::Lists::forUser("Alice");
        QDir().mkpath(QFileInfo(lists.cleanupList).absolutePath());
        deleter.setExecutorPath(ZarnStandIn::executablePath());
        deleterInUse = &deleter;
        // The computer's folder the main controller names from the account's
        // state file.
        const QString computers =
            OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::MultiplePCStateFilePath);
        QDir().mkpath(QFileInfo(computers).absolutePath());
        ASSERT_TRUE(platform::PropertyList::write(computers, QVariantMap{{"Alice", QVariantMap{{"MultipleMacFolderName", "Mac"}}}}));
        QDir().mkpath(QFileInfo(traceFile()).absolutePath());
        useSet({{"/Users/tester/Docs", true}});
    }
    // The saved set the tab reads; whether a path is a folder is what the
    // disk says.
    void useSet(const QVariantMap &contents)
    {
        const QString setFile =
            OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::BackupsetPath);
        QDir().mkpath(QFileInfo(setFile).absolutePath());
        ASSERT_TRUE(platform::PropertyList::write(setFile, AccountFiles::setContent(contents.keys())));
        cleanup->setMBackupSetFilePath(setFile);
    }
    QString traceFile() const { return env.keys().value("AppInterfaceTraceFilePath").toString(); }
    // The records of the day files since the last clearSessionRecords, as
    // "operation:files".
    QStringList sessionRecords()
    {
        const QString folder =
            OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::SessionLogsNewFolderPath)
            + "/LOGXML";
        QStringList records;
        static const QRegularExpression record("Files considered for (.+?): (\\d+)!!!");
        for (const QString &day : QDir(folder).entryList({"*.xml"}, QDir::Files, QDir::Name)) {
            QRegularExpressionMatchIterator matches = record.globalMatch(QString::fromUtf8(readAll(folder + '/' + day)));
            while (matches.hasNext()) {
                const QRegularExpressionMatch match = matches.next();
                records << match.captured(1) + ':' + match.captured(2);
            }
        }
        return records.mid(recordsCleared);
    }
    void clearSessionRecords()
    {
        recordsCleared = 0;
        recordsCleared = sessionRecords().size();
    }
    void TearDown() override
    {
        main.setDBManager(nullptr);
        adoptTab(tab);
        delete cleanup;
        BackupTabTest::TearDown();
    }
    void writeDaemonLists(const QStringList &considered, const QStringList &deleted)
    {
        for (const auto &[path, lines] : {std::pair{lists.daemonConsidered, considered}, std::pair{lists.daemonDeleted, deleted}}) {
            writeTestFile(path, lines.isEmpty() ? QByteArray() : (lines.join('\n') + '\n').toUtf8());
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    // "Cleanup Now" of the cleanup window and the daemon's answer.
    void cleanupNowAnswered()
    {
        cleanup->onSync();
        cleanup->continueSync(cleanup->otlSyncMsgWindow()->mCleanupNowButton);
        ASSERT_TRUE(waitForCondition([this] { return !daemon.receivedOfType("ArchiveCleanup").isEmpty(); }));
        daemon.send({{"type", "archiveCleanup"}, {"data", QVariantMap{{"state", "FetchComplete"}}}});
    }
    bool listShown() const { return cleanup->otlSyncDeleteListWindow()->isVisible(); }

    // The account's pending request, taken off the request file as the
    // daemon takes it: "bckp", or "bckp:" and the set it carried.
    void takeRequest()
    {
        if (!QFileInfo::exists(requestFile))
            return;
        const QVariantMap request = platform::PropertyList::readDictionary(requestFile).value("Alice").toMap();
        QFile::remove(requestFile);
        const QStringList set = request.value("backupset").toStringList();
        const QString opCode = request.value("OpCode").toString();
        notices << (set.isEmpty() ? opCode : opCode + ':' + set.join(','));
    }
    // The requests the daemon has taken so far.
    QStringList taken()
    {
        takeRequest();
        return notices;
    }
    // The listing rows queued to leave the database, once.
    QStringList rowsRemoved()
    {
        QStringList rows = main.state().dbManager()->queuedDeletes();
        rows.removeIf([this](const QString &row) { return rowsBefore.contains(row); });
        return rows;
    }
    void clearRowsRemoved() { rowsBefore = main.state().dbManager()->queuedDeletes(); }

    BackupViewController *cleanup = nullptr;
    OrvaneDBManager listing;
    QStringList rowsBefore;
    QString requestFile;
    QFileSystemWatcher requestWatcher;
    QStringList notices;
    QObject *deleterInUse = nullptr;
    int spinnerStops = 0;
    qsizetype recordsCleared = 0;
    QStringList signOuts;
    ArchiveCleanupPreparation::Lists lists;
    ZarnStandIn zarn{env};
    ZarnDeleteController deleter;
};

TEST_F(ArchiveCleanupFlowTest, OpeningIsRefusedForAnEmptySetAndWhileAnOnlineBackupRuns)
{
    struct Case {
        const char *name;
        bool emptySet, running, networkDrive, selective;
        QString alert;
    };
    const QString busy = "Backup is underway. Try later.";
    const QList<Case> cases = {
        {"empty set", true, false, false, false, "Unable to proceed as your backup set is empty"},
        {"online backup", false, true, false, false, busy},
        {"network-drive backup", false, true, true, false, QString()},
        {"selective during a network-drive backup", false, true, true, true, busy},
        {"selective during an online backup", false, true, false, true, busy},
        {"nothing running", false, false, false, false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        questions.clear();
        useSet(c.emptySet ? QVariantMap() : QVariantMap{{"/Users/tester/Docs", true}});
        cleanup->setMBackupRunning(c.running);
        cleanup->setIsNetworkDriveBackup(c.networkDrive);
        if (c.selective)
            cleanup->SelArchieveCleanup({{"/Users/tester/Docs", true}});
        else
            cleanup->onSync();
        QWidget *window = c.selective ? static_cast<QWidget *>(cleanup->mselectiveARC())
                                      : static_cast<QWidget *>(cleanup->otlSyncMsgWindow());
        EXPECT_EQ(window->isVisible(), c.alert.isEmpty());
        EXPECT_EQ(questionTexts(), c.alert.isEmpty() ? QStringList() : QStringList{c.alert});
        window->close();
    }
}

// Cleanup Now twice sends one "start"; the daemon's lists and the older
// database's are merged, shown, deleted batch by batch, and the daemon
// hears of each batch.
TEST_F(ArchiveCleanupFlowTest, StorageServiceCleanupFromStartToDeleted)
{
    const QString gone = env.root() + "/gone";
    writeDaemonLists({gone + "/a.txt", gone + "/b.txt", env.root() + "/kept.txt"}, {gone + "/a.txt", gone + "/b.txt"});
    // The session upload after the deletion fails, so its text file stays.
    zarn.script({ZarnStandIn::Run::printing({"<item op=\"deleted\" fname=\"/Mac" + (gone + "/a.txt").toUtf8() + "\" />\n"
                                             "IOERROR [/Mac" + (gone + "/b.txt").toUtf8() + "] Reason: Permission denied\n"}),
                 ZarnStandIn::Run::failing("", 1)});
    cleanup->onSync();
    cleanup->continueSync(cleanup->otlSyncMsgWindow()->mCleanupNowButton);
    cleanup->continueSync(cleanup->otlSyncMsgWindow()->mCleanupNowButton);
    const QList<QVariantMap> starts = settledMessages("ArchiveCleanup");
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts.first().value("data").toMap(),
              (QVariantMap{{"state", "start"}, {"Profile", HCUtility::currentConsoleUserName()}, {"UserName", "Alice"}}));
    EXPECT_TRUE(cleanup->isArchiveCleanupRunning());
    EXPECT_FALSE(cleanup->otlSyncMsgWindow()->mCleanupNowButton->isEnabled());

    daemon.send({{"type", "archiveCleanup"}, {"data", QVariantMap{{"state", "FetchComplete"}}}});
    ASSERT_TRUE(waitForCondition([this] { return listShown(); }));
    EXPECT_FALSE(cleanup->otlSyncMsgWindow()->isVisible());
    EXPECT_EQ(spinnerStops, 1);
    const QString shown = cleanup->otlSyncDeleteListWindow()->otlSyncListforDelete->toPlainText();
    EXPECT_TRUE(shown.contains(gone + "/a.txt") && shown.contains(gone + "/b.txt")) << shown.toStdString();
    EXPECT_TRUE(questions.isEmpty());

    cleanup->otlSyncDeleteListWindow()->archiveCleanupDeleteButton->click();
    ASSERT_TRUE(waitForCondition([this] { return !listShown(); }));
    ASSERT_EQ(cleanupRuns(zarn).size(), 1);
    const QList<QVariantMap> deleted = settledMessages("ArchiveCleanup");
    ASSERT_EQ(deleted.size(), 1);
    const QVariantMap data = deleted.first().value("data").toMap();
    EXPECT_EQ(data.value("state"), "deleted");
    EXPECT_EQ(data.value("Profile"), HCUtility::currentConsoleUserName());
    EXPECT_EQ(readAll(data.value("filePath").toString()), (gone + "/a.txt\n" + gone + "/b.txt").toUtf8());

    // Only the deleted item leaves the listing; the one that failed stays.
    // The listing's database takes the removal on its own queue.
    ASSERT_TRUE(waitForCondition([this] { return !rowsRemoved().isEmpty(); }));
    EXPECT_EQ(rowsRemoved(), QStringList{"/Mac" + gone + "/a.txt"});
    EXPECT_FALSE(cleanup->isArchiveCleanupRunning());
    EXPECT_FALSE(QFileInfo::exists(lists.cleanupList));
    // The set goes with each request, at the start and once deleted.
    EXPECT_EQ(taken(), QStringList(2, "bckp:/Users/tester/Docs"));
    EXPECT_EQ(sessionRecords(), QStringList{"Archive Cleanup:2"});
    const QString session = cleanup->archiveCleanupSessionFilePath();
    EXPECT_TRUE(session.contains("/Archive Cleanup/"));
    const QString log = QString::fromUtf8(readAll(session));
    EXPECT_TRUE(log.contains("Username: Alice")) << log.toStdString();
    EXPECT_TRUE(log.contains("File: Mac" + gone + "/a.txt"));
    EXPECT_TRUE(log.contains("Failed deleting file: /Mac" + gone + "/b.txt"));
    EXPECT_TRUE(log.contains("Deleted successfully"));

    // The shared session record: its status, and the text file the upload
    // took and, as it failed, put back.
    OnlineLogController *record = OnlineLogController::SharedOnlineLogController();
    EXPECT_EQ(record->operationStatus(), "Success");
    EXPECT_FALSE(record->operationStartTime().isEmpty());
    EXPECT_TRUE(record->OperationSessionFile().isEmpty());
    const QList<ZarnStandIn::Received> runs = zarn.received();
    ASSERT_EQ(runs.size(), 2);
    ASSERT_TRUE(isSessionUpload(runs.last()));
    EXPECT_EQ(runs.last().effectiveArguments().last(), "alice@" + User::sharedUser()->ZarnServerIP()
                                                           + "::home/backup_restore_logs_do_not_delete/");
    const QString sessionFolder =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::RootUserFolder) + "/SessionUpload";
    const QStringList texts = QDir(sessionFolder + "/Int").entryList(QDir::Files);
    ASSERT_EQ(texts.size(), 1);
    const QString sessionText = sessionFolder + "/Int/" + texts.first();
    // The day's compact record is staged for the next upload.
    const QStringList staged = QDir(sessionFolder + "/Mac").entryList({"*.xml"}, QDir::Files);
    ASSERT_EQ(staged.size(), 1);
    const QString compact = QString::fromUtf8(readAll(sessionFolder + "/Mac/" + staged.first()));
    EXPECT_TRUE(compact.contains("<status>Success</status>")) << compact.toStdString();
    EXPECT_TRUE(compact.contains("<optype>Delete</optype><lpath>" + texts.first() + "</lpath>"));
    const QStringList recorded = QString::fromUtf8(readAll(sessionText)).split("\r\n");
    ASSERT_EQ(recorded.size(), 3) << recorded.join('|').toStdString();
    EXPECT_TRUE(recorded.at(0).startsWith("Deleted [") && recorded.at(0).endsWith("] File: Mac" + gone + "/a.txt"));
    EXPECT_EQ(recorded.at(1), "Deleted successfully");
}

// While a deletion runs, no second cleanup starts: it would stop the first
// through the one delete controller and leave its files and its session
// record without an end. Once the first has ended, cleanups start again.
TEST_F(ArchiveCleanupFlowTest, ASecondCleanupIsRefusedWhileADeletionRuns)
{
    const QString busy = "Unable to proceed as a delete operation is underway. Try later.";
    zarn.script({ZarnStandIn::Run::hanging()});
    writeTestFile(lists.cleanupList, "/Users/tester/Docs/a\n");
    cleanup->performArchiveCleanup(std::nullopt);
    ASSERT_TRUE(listShown());
    cleanup->otlSyncDeleteListWindow()->archiveCleanupDeleteButton->click();
    ASSERT_TRUE(waitForCondition([this] { return !zarn.received().isEmpty(); }));
    const QString firstLog = cleanup->archiveCleanupSessionFilePath();
    cleanup->otlSyncDeleteListWindow()->close();

    questions.clear();
    cleanup->onSync();
    EXPECT_FALSE(cleanup->otlSyncMsgWindow()->isVisible());
    cleanup->SelArchieveCleanup({{"/Users/tester/Docs", true}});
    EXPECT_FALSE(cleanup->mselectiveARC()->isVisible());
    // A list shown before the deletion began: its Delete is refused too.
    writeTestFile(lists.cleanupList, "/Users/tester/Docs/b\n");
    cleanup->performArchiveCleanup(std::nullopt);
    cleanup->otlSyncDeleteListWindow()->archiveCleanupDeleteButton->click();
    EXPECT_EQ(questionTexts(), QStringList(3, busy));
    EXPECT_TRUE(deleter.isRunning());
    EXPECT_EQ(cleanup->archiveCleanupSessionFilePath(), firstLog);
    EXPECT_EQ(zarn.received().size(), 1);
    cleanup->otlSyncDeleteListWindow()->close();

    deleter.cancelDelete();
    ASSERT_TRUE(waitForCondition([this] { return !deleter.isRunning(); }));
    questions.clear();
    cleanup->onSync();
    EXPECT_TRUE(cleanup->otlSyncMsgWindow()->isVisible());
    EXPECT_TRUE(questions.isEmpty()) << questionTexts().join('|').toStdString();
    cleanup->otlSyncMsgWindow()->close();
}

// A Delete refused before anything was deleted records a count of its own,
// not an earlier deletion's; each Delete writes a session log of its own,
// also two within one second.
TEST_F(ArchiveCleanupFlowTest, RefusedDeletionsRecordTheirOwnCountInLogsOfTheirOwn)
{
    writeTestFile(lists.cleanupList, "/Users/tester/Docs/a\n/Users/tester/Docs/b\n");
    cleanup->performArchiveCleanup(std::nullopt);
    cleanup->otlSyncDeleteListWindow()->archiveCleanupDeleteButton->click();
    ASSERT_TRUE(waitForCondition([this] { return !listShown(); }));
    ASSERT_EQ(sessionRecords(), QStringList{"Archive Cleanup:2"});
    QStringList logs{cleanup->archiveCleanupSessionFilePath()};

    // Refused as the list changed after it was shown, then as no delete
    // controller is there.
    clearSessionRecords();
    for (const bool listChanged : {true, false}) {
        writeTestFile(lists.cleanupList, "/Users/tester/Docs/c\n");
        cleanup->performArchiveCleanup(std::nullopt);
        ASSERT_TRUE(listShown());
        if (listChanged) {
            QFile::setPermissions(lists.cleanupList, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            writeTestFile(lists.cleanupList, "/Users/tester/Docs/c\n/Users/tester/everything\n");
        } else {
            deleterInUse = nullptr;
        }
        cleanup->otlSyncDeleteListWindow()->archiveCleanupDeleteButton->click();
        ASSERT_TRUE(waitForCondition([this] { return !listShown(); }));
        logs << cleanup->archiveCleanupSessionFilePath();
    }
    EXPECT_EQ(sessionRecords(), QStringList(2, "Archive Cleanup:0"));
    // Only the first deletion ran.
    EXPECT_EQ(cleanupRuns(zarn).size(), 1);
    EXPECT_EQ(QSet<QString>(logs.begin(), logs.end()).size(), 3) << logs.join('|').toStdString();
    for (const QString &log : logs)
        EXPECT_TRUE(QFileInfo::exists(log)) << log.toStdString();
}

TEST_F(ArchiveCleanupFlowTest, SelectiveCleanupSendsTheChosenRowsAsChosen)
{
    cleanup->SelArchieveCleanup({{"/Users/tester/Docs", true}, {"/Users/tester/a.txt", false}});
    EXPECT_EQ(taken(), QStringList{"bckp:/Users/tester/Docs,/Users/tester/a.txt"});
    cleanup->mselectiveARC()->selectivecleanup->click();
    ASSERT_TRUE(waitForCondition([this] { return !daemon.receivedOfType("ArchiveCleanup").isEmpty(); }));
    const QVariantMap data = daemon.receivedOfType("ArchiveCleanup").first().value("data").toMap();
    EXPECT_EQ(data.value("selectiveCleanup").toStringList(), (QStringList{"/Users/tester/Docs", "/Users/tester/a.txt"}));
}

TEST_F(ArchiveCleanupFlowTest, TheLimitOrAnEmptyListStopsBeforeTheListIsShown)
{
    struct Case {
        const char *name;
        QStringList considered, deleted;
        qint64 limit;
        QString alert;
    };
    const QList<Case> cases = {
        {"none", {"/a", "/b"}, {}, 100, "There are no items to delete."},
        {"above the limit", {"/a", "/b", "/c", "/d"}, {"/a", "/b", "/c"}, 50,
         "Total files in your backup set: 4\nTotal files listed for deletion: 3"},
        // Only what was considered may be deleted.
        {"candidates without a total", {}, {"/a"}, 100, "There are no items to delete."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        questions.clear();
        daemon.clearReceived();
        writeDaemonLists(c.considered, c.deleted);
        cleanup->setMTotalPercentageOfFiles(c.limit);
        cleanup->onSync();
        // Opening loads the settings again: the limit set here holds for this cleanup.
        cleanup->setMTotalPercentageOfFiles(c.limit);
        cleanup->continueSync(nullptr);
        ASSERT_TRUE(waitForCondition([this] { return !daemon.receivedOfType("ArchiveCleanup").isEmpty(); }));
        daemon.send({{"type", "archiveCleanup"}, {"data", QVariantMap{{"state", "FetchComplete"}}}});
        ASSERT_TRUE(waitForCondition([this] { return !questions.isEmpty(); }));
        EXPECT_TRUE(questionTexts().first().endsWith(c.alert)) << questionTexts().first().toStdString();
        EXPECT_FALSE(listShown());
        EXPECT_FALSE(cleanup->isArchiveCleanupRunning());
        EXPECT_FALSE(cleanup->isArchiveCleanupSearchPending());
    }
}

TEST_F(ArchiveCleanupFlowTest, DaemonErrorEndsTheSearchAndClosesThePreparingWindow)
{
    cleanup->onSync();
    cleanup->continueSync(nullptr);
    ASSERT_TRUE(waitForCondition([this] { return !daemon.receivedOfType("ArchiveCleanup").isEmpty(); }));
    daemon.send({{"type", "archiveCleanup"}, {"data", QVariantMap{{"state", "Error"}}}});
    ASSERT_TRUE(waitForCondition([this] { return !cleanup->otlSyncMsgWindow()->isVisible(); }));
    EXPECT_FALSE(cleanup->isArchiveCleanupRunning());
    EXPECT_TRUE(cleanup->otlSyncMsgWindow()->mCleanupNowButton->isEnabled());
    EXPECT_FALSE(cleanup->isArchiveCleanupSearchPending());
}

// The list deleted is the list shown: a list file changed after it was
// shown deletes nothing.
TEST_F(ArchiveCleanupFlowTest, AListChangedAfterItWasShownIsNotDeleted)
{
    writeDaemonLists({"/a", "/b"}, {"/a"});
    cleanupNowAnswered();
    ASSERT_TRUE(waitForCondition([this] { return listShown(); }));
    QFile::setPermissions(lists.cleanupList, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    writeTestFile(lists.cleanupList, "/a\n/everything\n");
    cleanup->sync();
    ASSERT_TRUE(waitForCondition([this] { return !listShown(); }));
    // Nothing deleted; the refusal's session log may be on its way up.
    EXPECT_TRUE(cleanupRuns(zarn).isEmpty());
    EXPECT_EQ(questionTexts(), QStringList{"Unable to perform the delete operation."});
    // The refusal is written to a session log of its own.
    const QString session = cleanup->archiveCleanupSessionFilePath();
    ASSERT_FALSE(session.isEmpty());
    const QString log = QString::fromUtf8(readAll(session));
    EXPECT_TRUE(log.contains("Username: Alice")) << log.toStdString();
    EXPECT_TRUE(log.contains("Delete operation failed with error: Unable to perform the delete operation."));

    // The next sign-in's set-up forgets it: no log notification of the new
    // account names the old account's cleanup log.
    cleanup->initializers();
    EXPECT_TRUE(cleanup->archiveCleanupSessionFilePath().isEmpty());
    EXPECT_TRUE(cleanup->logNotificationUserInfo("Delete", "Error", "12-01-2026 10:00:00", "12-01-2026 10:00:01").isEmpty());
}

// Sign-out closes the cleanup's windows wherever the cleanup stands, and
// nothing it was still doing shows up, or deletes, in the next session.
TEST_F(ArchiveCleanupFlowTest, SignOutClosesTheCleanupAndDropsWhatItStillFinds)
{
    enum class Stage { Searching, Preparing, Shown, ReadingTheList };
    for (const Stage stage : {Stage::Searching, Stage::Preparing, Stage::Shown, Stage::ReadingTheList}) {
        SCOPED_TRACE(int(stage));
        daemon.clearReceived();
        zarn.clearReceived();
        writeDaemonLists({"/a", "/b"}, {"/a"});
        cleanup->onSync();
        cleanup->continueSync(cleanup->otlSyncMsgWindow()->mCleanupNowButton);
        ASSERT_TRUE(waitForCondition([this] { return !daemon.receivedOfType("ArchiveCleanup").isEmpty(); }));
        if (stage != Stage::Searching)
            cleanup->fetchFilesAndDisplayForArchiveCleanup();
        if (stage == Stage::Shown || stage == Stage::ReadingTheList) {
            ASSERT_TRUE(waitForCondition([this] { return listShown(); }));
        }
        if (stage == Stage::ReadingTheList)
            cleanup->otlSyncDeleteListWindow()->archiveCleanupDeleteButton->click();

        main.onDisconnect();
        EXPECT_FALSE(cleanup->otlSyncMsgWindow()->isVisible());
        EXPECT_FALSE(listShown());
        EXPECT_FALSE(cleanup->isArchiveCleanupSearchPending());
        EXPECT_FALSE(cleanup->isArchiveCleanupRunning());
        // The daemon's late answer, and whatever the queue still hands back.
        daemon.send({{"type", "archiveCleanup"}, {"data", QVariantMap{{"state", "FetchComplete"}}}});
        ASSERT_TRUE(waitForCondition([this] { return !cleanup->isArchiveCleanupWorking(); }));
        bool settled = false;
        QMetaObject::invokeMethod(cleanup, [&settled] { settled = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(waitForCondition([&settled] { return settled; }));
        EXPECT_FALSE(listShown());
        EXPECT_TRUE(zarn.received().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(lists.cleanupList));
        EXPECT_TRUE(questions.isEmpty()) << questionTexts().join('|').toStdString();
    }
}

// Delete with a long list: the list is read, checked and cut off the main
// thread, which keeps answering meanwhile.
TEST_F(ArchiveCleanupFlowTest, DeletingALongListKeepsTheWindowAnswering)
{
    QByteArray list;
    for (int i = 0; i < 200000; ++i)
        list += "/Users/tester/Docs/f" + QByteArray::number(i) + '\n';
    writeTestFile(lists.cleanupList, list);
    cleanup->performArchiveCleanup(std::nullopt);
    ASSERT_TRUE(listShown());
    int ticksWhileWorking = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticksWhileWorking += cleanup->isArchiveCleanupWorking() ? 1 : 0; });
    ticker.start();
    cleanup->otlSyncDeleteListWindow()->archiveCleanupDeleteButton->click();
    ASSERT_TRUE(waitForCondition([this] { return !zarn.received().isEmpty(); }, 20000));
    ticker.stop();
    EXPECT_GT(ticksWhileWorking, 0);
    const QStringList first = zarnDeleted(zarn);
    ASSERT_EQ(first.size(), 4999);
    EXPECT_EQ(first.first(), "/Users/tester/Docs/f0");
    EXPECT_EQ(first.last(), "/Users/tester/Docs/f4998");
}

TEST_F(ArchiveCleanupFlowTest, FailuresSignOutOrAreLoggedAndAlwaysCloseTheList)
{
    struct Case {
        const char *error;
        QStringList signOuts;
        bool logged;
        bool encryptionAlert;
    };
    const QList<Case> cases = {
        {"Your account has been cancelled", {"cancelled"}, false, false},
        {"Invalid device id", {"adopted"}, false, false},
        {"failed to get the device information", {"adopted"}, false, false},
        {"the device is deleted/removed.", {"deleted"}, false, false},
        {"Your account is under maintenance. Try later.", {}, true, false},
        {"encryption verification failed", {}, true, true},
        {"", {}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        signOuts.clear();
        clearSessionRecords();
        requests.calls.clear();
        questions.clear();
        cleanup->setIsArchiveCleanupRunning(true);
        cleanup->performArchiveCleanup(QStringList{"/Mac/x"});
        writeTestFile(lists.cleanupList, "/x\n");
        OnlineLogController::SharedOnlineLogController()->setOperationStatus("InProgress");
        cleanup->deleteDidFailWithError(c.error);
        EXPECT_EQ(signOuts, c.signOuts);
        EXPECT_EQ(sessionRecords().size(), c.logged ? 1 : 0);
        EXPECT_EQ(OnlineLogController::SharedOnlineLogController()->operationStatus(), c.logged ? "Failure" : "InProgress");
        EXPECT_EQ(requests.called("encryptionAlert"), c.encryptionAlert);
        EXPECT_FALSE(listShown());
        EXPECT_FALSE(cleanup->isArchiveCleanupRunning());
        EXPECT_FALSE(QFileInfo::exists(lists.cleanupList));
    }
}

TEST_F(ArchiveCleanupFlowTest, SettingsLoadSaveAndTheAdministratorLock)
{
    const QString locks = OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::lockDetailsPath);
    QDir().mkpath(QFileInfo(locks).absolutePath());
    cleanup->onSync();
    ArchiveCleanupWindow *window = cleanup->otlSyncMsgWindow();
    EXPECT_EQ(window->numberOfDayStepper->value(), 30);
    EXPECT_EQ(window->percentageOfFilesStepper->value(), 5);
    EXPECT_EQ(cleanup->mselectiveARC()->selectiveArchiveCleanupTextField->text(), "100%");
    EXPECT_FALSE(window->numberOfDayStepper->isEnabled());

    window->automaticSyncButtonForZarn->click();
    EXPECT_TRUE(window->numberOfDayStepper->isEnabled());
    const QList<QVariantMap> remote = settledMessages("RemoteManage");
    ASSERT_EQ(remote.size(), 1);
    EXPECT_EQ(remote.first().value("data").toMap().value("ChannelType"), "archivecleanup");
    const QString settings = OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::AppDefaultSettings);
    EXPECT_EQ(platform::PropertyList::readDictionary(settings).value("Alice").toMap().value("AutomaticSync"), true);

    ASSERT_TRUE(platform::PropertyList::write(locks, QVariantMap{{"arch_cleanup", true}}));
    cleanup->updatePeriodicCleanupLock();
    EXPECT_FALSE(window->automaticSyncButtonForZarn->isEnabled());
    EXPECT_FALSE(window->numberOfDayStepper->isEnabled());
    EXPECT_FALSE(window->percentageOfFilesStepper->isEnabled());
    EXPECT_FALSE(window->periodicCleanupLock->isHidden());
}

TEST_F(ArchiveCleanupFlowTest, OnlyTheListFileLinkOpensAndClosingTheListRemovesIt)
{
    writeTestFile(lists.cleanupList, QByteArray(CleanupListText::kClipBytes + 1, 'x'));
    cleanup->performArchiveCleanup(std::nullopt);
    ASSERT_TRUE(listShown());
    cleanup->textViewClickedOnLink(QUrl("https://example.com/"));
    cleanup->textViewClickedOnLink(QUrl::fromLocalFile(lists.cleanupList));
    EXPECT_EQ(pages, QList<QUrl>{QUrl::fromLocalFile(lists.cleanupList)});
    cleanup->otlSyncDeleteListWindow()->close();
    EXPECT_FALSE(QFileInfo::exists(lists.cleanupList));
}

// --- Legacy (rsync) accounts: our own search, deletion through the web service ---

namespace {

const QString kDeleteScript = QStringLiteral("/cgi-bin/delete_mac_long_1206.cgi");

} // namespace

// A legacy account "Alice" on the legacy web host played by the stand-in;
// its listing database holds four backed-up paths under the set folder,
// of which one is still on disk, one is a broken link and two are gone.
class ArchiveCleanupLegacyTest : public ArchiveCleanupFlowTest {
protected:
    void SetUp() override
    {
        ArchiveCleanupFlowTest::SetUp();
        User *user = User::sharedUser();
        user->setZarnUser(false);
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        user->setWebServerIP(server.hostAndPort());
        user->setLoggedUserName("Alice");
        user->setLoggedPassword("pw");
        deleterInUse = &rsync;

        data = env.root() + "/data";
        useSet({{data, true}});
        writeTestFile(data + "/kept.txt", "x");
        QFile::link(data + "/nowhere", data + "/link");
        manager = std::make_unique<OrvaneDBManager>();
        manager->setUpdateInterval(1);
        manager->stopDBOperation();
        manager->waitForWorker(2000);
        main.setDBManager(manager.get());
        addListingRows({data + "/kept.txt", data + "/gone.txt", data + "/link", data + "/sub/old.txt"});
    }
    // Rows of the listing database for these local paths.
    void addListingRows(const QStringList &locals)
    {
        OVDatabaseWrapper wrapper;
        wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(manager->pathToUpdate(), "Alice", true, nullptr);
        for (const QString &local : locals)
            wrapper.insertRecordShouldEncryptListingCGIError(
                {manager->ldbWindowsPathWithStringForBackup("/Mac" + local, true), "d", 1, "NA", "NA", false, "NA", "NA"},
                false, true, nullptr);
        wrapper.closeDatabase();
    }
    // "Cleanup Now" of the cleanup window, then the search's outcome: the
    // list window or an alert.
    void cleanupNow()
    {
        cleanup->onSync();
        cleanup->continueSync(cleanup->otlSyncMsgWindow()->mCleanupNowButton);
        ASSERT_TRUE(waitForCondition([this] { return listShown() || !questions.isEmpty(); }));
    }
    QStringList candidates() const
    {
        return {"/Mac" + data + "/gone.txt", "/Mac" + data + "/link", "/Mac" + data + "/sub/old.txt"};
    }

    WebServiceStandIn server;
    RSyncDeleteController rsync;
    std::unique_ptr<OrvaneDBManager> manager;
    QString data;
};

TEST_F(ArchiveCleanupLegacyTest, TheSearchFindsWhatIsGoneAndTheLimitDecides)
{
    struct Case {
        const char *name;
        qint64 limit;
        bool allOnDisk;
        QString alert; // none: the list is shown
    };
    const QList<Case> cases = {
        {"within the limit", 100, false, QString()},
        {"above the limit", 50, false, "Total files in your backup set: 4\nTotal files listed for deletion: 3"},
        {"nothing gone", 100, true, "There are no items to delete."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        questions.clear();
        spinnerStops = 0;
        if (c.allOnDisk) {
            writeTestFile(data + "/gone.txt", "x");
            writeTestFile(data + "/sub/old.txt", "x");
            writeTestFile(data + "/nowhere", "x");
        }
        cleanup->onSync();
        // Opening loads the settings again: the limit set here holds for this cleanup.
        cleanup->setMTotalPercentageOfFiles(c.limit);
        cleanup->continueSync(cleanup->otlSyncMsgWindow()->mCleanupNowButton);
        ASSERT_TRUE(waitForCondition([this] { return listShown() || !questions.isEmpty(); }));
        if (c.alert.isEmpty()) {
            QStringList shown = cleanup->otlSyncDeleteListWindow()->otlSyncListforDelete->toPlainText().split('\n');
            shown.sort();
            EXPECT_EQ(shown, candidates());
            EXPECT_TRUE(questions.isEmpty());
        } else {
            EXPECT_FALSE(listShown());
            ASSERT_EQ(questions.size(), 1);
            EXPECT_TRUE(questions.first().message.endsWith(c.alert)) << questions.first().message.toStdString();
        }
        EXPECT_EQ(spinnerStops, 1);
        EXPECT_FALSE(cleanup->otlSyncMsgWindow()->isVisible());
        EXPECT_TRUE(cleanup->otlSyncMsgWindow()->mCleanupNowButton->isEnabled());
        EXPECT_FALSE(cleanup->isArchiveCleanupSearchPending());
        cleanup->otlSyncDeleteListWindow()->close();
    }
    // The daemon prepares nothing for a legacy account.
    EXPECT_TRUE(settledMessages("ArchiveCleanup").isEmpty());
}

TEST_F(ArchiveCleanupLegacyTest, DeletingGoesThroughTheWebServiceAndEndsOnce)
{
    struct Case {
        const char *name;
        QByteArray reply;
        QString status;
        QStringList alerts;
        QStringList removed;
        QString logLine;
    };
    const QByteArray deleted = ("unlink /Alice/Mac" + data + "/gone.txt\nunlink /Alice/Mac" + data + "/link\nunlink /Alice/Mac"
                                + data + "/sub/old.txt\nrmdir /Alice/Mac" + data + "/sub\n")
                                   .toUtf8();
    const QString mac = "Mac" + data;
    const QList<Case> cases = {
        {"deleted", deleted, "Success", {},
         {mac + "/gone.txt", mac + "/link", mac + "/sub", mac + "/sub/old.txt"}, "File: " + mac + "/sub/old.txt"},
        {"refused", "Invalid path.\n", "Failure", {"Unable to perform the delete operation."}, {},
         "Delete operation failed with error: Unable to perform the delete operation."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        questions.clear();
        clearRowsRemoved();
        clearSessionRecords();
        server.clearRequests();
        server.setReply(kDeleteScript, WebServiceStandIn::Reply::ok(c.reply));
        cleanupNow();
        ASSERT_TRUE(listShown());
        cleanup->otlSyncDeleteListWindow()->archiveCleanupDeleteButton->click();
        ASSERT_TRUE(waitForCondition([this] { return !listShown(); }));

        const QList<WebServiceStandIn::Request> requests = server.requestsFor(kDeleteScript);
        ASSERT_EQ(requests.size(), 1);
        QStringList sent = requests.first().numberedFormFields("path");
        sent.sort();
        EXPECT_EQ(sent, candidates());
        EXPECT_EQ(requests.first().formFields().value("user"), "Alice");
        EXPECT_EQ(questionTexts(), c.alerts);
        EXPECT_EQ(sessionRecords(), QStringList{"Archive Cleanup:3"});
        EXPECT_EQ(OnlineLogController::SharedOnlineLogController()->operationStatus(), c.status);
        EXPECT_FALSE(cleanup->isArchiveCleanupRunning());
        EXPECT_TRUE(cleanup->otlSyncDeleteListWindow()->archiveCleanupDeleteButton->isEnabled());
        // Only what the service reported deleted leaves the listing.
        QStringList removed = rowsRemoved();
        removed.sort();
        EXPECT_EQ(removed, c.removed);
        const QString log = QString::fromUtf8(readAll(cleanup->archiveCleanupSessionFilePath()));
        EXPECT_TRUE(log.contains(c.logLine)) << log.toStdString();
    }
}

// The utility reports the computer's folder pushed under a new name: every
// path of the list deleted goes under that name, and the daemon hears of it.
TEST_F(ArchiveCleanupFlowTest, APushedFolderRenamesTheWholeListDeleted)
{
    writeDaemonLists({"/x/a.txt", "/x/b.txt", "/y.txt"}, {"/x/a.txt", "/x/b.txt"});
    zarn.script({ZarnStandIn::Run::printing({"ovzarn: push_dir [/NewMac]\n"})});
    cleanupNowAnswered();
    ASSERT_TRUE(waitForCondition([this] { return listShown(); }));
    cleanup->otlSyncDeleteListWindow()->archiveCleanupDeleteButton->click();
    ASSERT_TRUE(waitForCondition([this] { return !listShown(); }));
    EXPECT_EQ(rowsRemoved(), (QStringList{"/NewMac/x/a.txt", "/NewMac/x/b.txt"}));
    // The rename's request and the end's are written in one turn: the
    // second finds the first still pending, and the daemon takes one.
    EXPECT_EQ(taken(), QStringList(2, "bckp:/Users/tester/Docs"));
    const QString log = QString::fromUtf8(readAll(cleanup->archiveCleanupSessionFilePath()));
    EXPECT_TRUE(log.contains("File: NewMac/x/b.txt")) << log.toStdString();
    EXPECT_TRUE(questions.isEmpty());

    // Without a deletion under way there is no list to rename: it stops.
    clearRowsRemoved();
    cleanup->deleteFilesForRenamedmpc("/Other");
    EXPECT_EQ(questionTexts(), QStringList{"Unable to perform the delete operation."});
    EXPECT_TRUE(rowsRemoved().isEmpty());
}


// --- What is deleted is what was shown, for both kinds of account ---

// Both kinds of account, whole set and selective: the list shown is exactly
// what reaches the utility or the web service. Lines that are no deletable
// path, repeats, paths outside the considered ones or the chosen rows, and
// thumbnails of files not listed are never shown, so never deleted.
TEST_F(ArchiveCleanupLegacyTest, TheListShownIsTheListDeleted)
{
    const QString g = env.root() + "/g";
    const QString solo = env.root() + "/solo.txt";
    // Legacy listing rows: names that stand for a folder and a file still
    // here, a repeat of a gone file, a sibling the listing's prefix match
    // finds beside a set file, and the set file itself, gone.
    QDir().mkpath(data + "/sub");
    addListingRows({data + "/sub/gone/..", data + "/gone/../kept.txt", data + "/./gone.txt", solo, solo + ".bak"});
    const QString mac = "/Mac" + data;
    struct Case {
        const char *name;
        bool zarn;
        QVariantMap set;
        QVariantMap selection; // none: the whole set
        QStringList considered, deleted, thumbnails;
        qint64 limit;
        QStringList expected;
        QString alert; // none: the list is shown and deleted
    };
    const QByteArray nul("/g/nul\0x", 8);
    const QList<Case> cases = {
        {"storage service, whole set", true, {{g, true}}, {},
         {g + "/a.txt", g + "/a.txt", g + "/pic.jpg", g + "/kept.txt", "", "/", "/g/./x", "/g/../etc"},
         {g + "/a.txt", g + "/a.txt", "", "/", "relative/x", "/g/./x", "/g/../etc", g + "/a\rb", QString::fromUtf8(nul),
          "/outside/x", g + "/pic.jpg"},
         {g + "/pic.jpg_THINT", g + "/pic.jpg_THSML", g + "/pic.jpg_THINT", "/outside/x_THINT", g + "/not-a-thumbnail",
          g + "/a.txt/../../etc_THINT"},
         100,
         {g + "/a.txt", g + "/pic.jpg", g + "/pic.jpg_THINT", g + "/pic.jpg_THSML"}, QString()},
        {"storage service, selective", true, {{g, true}, {env.root() + "/h", true}}, {{g, true}},
         {g + "/a.txt", env.root() + "/h/b.txt"}, {g + "/a.txt", env.root() + "/h/b.txt"}, {env.root() + "/h/b.png_THINT"},
         100, {g + "/a.txt"}, QString()},
        {"storage service, two files written fifty times", true, {{g, true}}, {},
         QStringList(50, g + "/a.txt") + QStringList(50, g + "/b.txt"), {g + "/a.txt", g + "/b.txt"}, {}, 50, {},
         "Total files in your backup set: 2\nTotal files listed for deletion: 2"},
        {"legacy, whole set with overlapping set paths", false, {{data, true}, {data + "/sub", true}, {solo, false}}, {},
         {}, {}, {}, 100,
         {mac + "/gone.txt", mac + "/link", mac + "/sub/old.txt", "/Mac" + solo}, QString()},
        {"legacy, selective", false, {{data, true}}, {{data + "/sub", true}}, {}, {}, {}, 100, {mac + "/sub/old.txt"},
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        questions.clear();
        daemon.clearReceived();
        zarn.clearReceived();
        server.clearRequests();
        User::sharedUser()->setZarnUser(c.zarn);
        // The storage service's older listing database is not searched here.
        main.setDBManager(c.zarn ? nullptr : manager.get());
        deleterInUse = c.zarn ? static_cast<QObject *>(&deleter) : &rsync;
        useSet(c.set);
        if (c.zarn) {
            writeDaemonLists(c.considered, c.deleted);
            writeTestFile(lists.daemonThumbnails, (c.thumbnails.join('\n') + '\n').toUtf8());
            QFile::setPermissions(lists.daemonThumbnails, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        } else {
            server.setReply(kDeleteScript, WebServiceStandIn::Reply::ok("\n"));
        }
        if (c.selection.isEmpty()) {
            cleanup->onSync();
            cleanup->setMTotalPercentageOfFiles(c.limit);
            cleanup->continueSync(cleanup->otlSyncMsgWindow()->mCleanupNowButton);
        } else {
            cleanup->SelArchieveCleanup(c.selection);
            cleanup->setMTotalPercentageOfFiles(c.limit);
            cleanup->mselectiveARC()->selectivecleanup->click();
        }
        if (c.zarn) {
            ASSERT_TRUE(waitForCondition([this] { return !daemon.receivedOfType("ArchiveCleanup").isEmpty(); }));
            daemon.send({{"type", "archiveCleanup"}, {"data", QVariantMap{{"state", "FetchComplete"}}}});
        }
        ASSERT_TRUE(waitForCondition([this] { return listShown() || !questions.isEmpty(); }));
        if (!c.alert.isEmpty()) {
            ASSERT_EQ(questions.size(), 1);
            EXPECT_TRUE(questions.first().message.endsWith(c.alert)) << questions.first().message.toStdString();
            EXPECT_FALSE(listShown());
            continue;
        }
        ASSERT_TRUE(listShown()) << questionTexts().join('|').toStdString();
        const QStringList shown = shownLines(cleanup->otlSyncDeleteListWindow());
        QStringList sortedShown = shown;
        sortedShown.sort();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(sortedShown, expected) << sortedShown.join('|').toStdString();

        cleanup->otlSyncDeleteListWindow()->archiveCleanupDeleteButton->click();
        ASSERT_TRUE(waitForCondition([this] { return !listShown(); }));
        QStringList deleted;
        if (c.zarn) {
            deleted = zarnDeleted(zarn);
        } else {
            for (const WebServiceStandIn::Request &request : server.requestsFor(kDeleteScript))
                deleted += request.numberedFormFields("path");
        }
        EXPECT_EQ(deleted, shown) << deleted.join('|').toStdString();
    }
}
