#include "platform/WorkerThreads.h"
#include "storage/operations/ZarnDeleteController.h"

#include "EventLoopWait.h"
#include "RemoteOperationTestSupport.h"
#include "TestFiles.h"

#include "foundation/config/HCLocalizedString.h"
#include "storage/sqlcipher/DriveQueryThread.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Starts and endings go into the same list, so a test can check their order and spot a second
// ending. Item reports are kept apart, because their number depends on the input.
class DeletingView : public TestRemoteView, public ZarnDeleteControllerDelegateProtocol {
public:
    void deleteDidStart(ZarnDeleteController *) override { calls << "start"; }
    void deleteDidReceiveData(const QString &item) override { deleted << item; }
    void deleteDidReceiveErrors(const QString &item) override { errors << item; }
    void deleteDidFinishSuccessfully(ZarnDeleteController *) override
    {
        calls << "finish";
        // Called after the word is recorded and still inside the callback, so a test can sample
        // state at the moment of the finish rather than after the wait.
        if (onFinish)
            onFinish();
    }
    void deleteDidFailWithError(const QString &message, ZarnDeleteController *) override
    {
        calls << "fail";
        lastError = message;
    }
    void deleteDidCancel(ZarnDeleteController *) override { calls << "cancel"; }
    // The batch is read during the callback, so it must already be complete on disk when the view
    // hears of it. A batch that can't be opened is recorded as -1, which matches no expected size.
    void deleteFilesFromCleanupTablesForFilePath(const QString &path) override
    {
        TestRemoteView::deleteFilesFromCleanupTablesForFilePath(path);
        QFile file(path);
        // Counts lines by splitting, which is right only without a newline at the end: "a\nb"
        // gives 2, but "a\nb\n" would give 3.
        batchSizes << (file.open(QIODevice::ReadOnly) ? int(file.readAll().split('\n').size()) : -1);
    }

    // The waits use this as their signal and the checks use it as a total, so finish, fail and
    // cancel must all be counted here. An ending left out would let a wait run into its timeout.
    int endings() const
    {
        return int(calls.count("finish") + calls.count("fail") + calls.count("cancel"));
    }

    QStringList calls;
    QStringList deleted;
    QStringList errors;
    QString lastError;
    QList<int> batchSizes;
    std::function<void()> onFinish;
};

// A path that can't be read gives 0, so a missing file fails a comparison with 0644 or 0700. The
// mask drops the file type bits, which stat returns in the same field.
unsigned modeOf(const QString &path)
{
    struct stat info {};
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The paths are all different, because the cleanup deletes a repeated line only once and
// duplicates would change the batch sizes.
QStringList manyPaths(int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QStringLiteral("/Mac/file%1.txt").arg(i);
    return paths;
}

class ZarnDeleteControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpTestAccount(TestAccount::Standard);
        controller.setDelegate(&view);
        controller.setExecutorPath(ZarnStandIn::executablePath());
        controller.setDestinationPath("Mac");
    }

    // Needs a view without earlier endings: an old one would end the wait at once and make the
    // count 2. The ASSERT leaves only this helper, so after a timeout the calling test still runs
    // on.
    void runDelete(const QStringList &items, ZarnDeleteController::Kind kind = ZarnDeleteController::Kind::Items)
    {
        controller.startDelete(items, kind);
        ASSERT_TRUE(waitForCondition([&] { return view.endings() > 0; }));
        // Gives a second ending that is already queued the chance to arrive before the count is
        // checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(view.endings(), 1) << view.calls.join(',').toStdString();
        EXPECT_FALSE(controller.isRunning());
    }

    TestEnvironment env;
    ZarnStandIn zarn{env};
    DeletingView view;
    ZarnDeleteController controller;
};

TEST_F(ZarnDeleteControllerTest, ServerDeleteReportsEachItem)
{
    zarn.script({ZarnStandIn::Run::printing({"<item op=\"deleted\" fname=\"/Mac/a.txt\" />\n"
                                             "<item op=\"deleted\" fname=\"/Mac/a.txt_THSML\" />\n"
                                             "IOERROR [/Mac/gone.txt] Reason: No such file or directory\n"
                                             "IOERROR [/Mac/locked.txt] Reason: Permission denied\n"
                                             "<summary tot_items_deleted=\"2\" />\n"})});
    // The NUL is joined as a QChar because a plain C string would end at it. Four of the seven
    // items hold a control character and are refused; the other three match the scripted lines.
    runDelete({"/Mac/a.txt", "/Mac/gone.txt", "/Mac/locked.txt", "/Mac/bad\nline", "/Mac/bad\rline",
               QStringLiteral("/Mac/bad") + QChar(0) + "line", "/Mac/bad\x1b[2Jline"});
    EXPECT_EQ(view.calls, (QStringList{"start", "finish"}));
    // The _THSML line is not told to the view, and the file the utility could not find counts as
    // deleted, since the wanted state is reached. Permission denied stays an error.
    EXPECT_EQ(view.deleted, (QStringList{"/Mac/a.txt", "/Mac/gone.txt"}));
    // An item that would break the list file is refused, not sent, and told
    // as one line.
    EXPECT_EQ(view.errors, (QStringList{"/Mac/bad?line", "/Mac/bad?line", "/Mac/bad?line", "/Mac/bad?[2Jline",
                                        "/Mac/locked.txt"}));
    const QStringList args = zarn.received().value(0).effectiveArguments();
    EXPECT_TRUE(args.contains("--delete-items"));
    const QString listArg = args.filter("--files-from=").value(0);
    ASSERT_FALSE(listArg.isEmpty());
    // The list file lives only as long as the delete; by the ending it must be gone.
    EXPECT_FALSE(QFileInfo::exists(listArg.mid(QStringLiteral("--files-from=").size())));
}

TEST_F(ZarnDeleteControllerTest, ErrorTextsMapToMessages)
{
    struct Case {
        QByteArray err;
        QByteArray out;
        QString message;
    };
    // The first case holds two known texts, and maintenance wins over the device id. Texts are
    // recognised on standard output as well as on standard error. An unknown text gets the general
    // message, while a failure that names a _THVID file still fails but with an empty message.
    const QList<Case> cases = {
        {"account is under maintenance; Invalid device id\n", "", "Your account is under maintenance. Try later."},
        {"", "Invalid device id\n", "failed to get the device information"},
        {"ovzarn: password mismatch\n", "", "password mismatch"},
        {"", "account has been cancelled\n", "Your account has been cancelled."},
        {"CONNECTION TIMED OUT\n", "", "Unable to continue the delete operation. Reason : Unable to connect to server."},
        {"device is deleted/removed\n", "", "Unable to proceed as device is deleted/removed"},
        {"something odd\n", "", "Unable to perform the delete operation."},
        {"failed for /a_THVID\n", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.err.toStdString() + c.out.toStdString());
        view.calls.clear();
        // A case without output needs a list with no chunks, not a list holding one empty chunk.
        ZarnStandIn::Run run = ZarnStandIn::Run::printing(c.out.isEmpty() ? QList<QByteArray>() : QList{c.out});
        if (!c.err.isEmpty())
            run.stderrChunks = {c.err};
        zarn.script({run});
        runDelete({"/Mac/x"});
        EXPECT_EQ(view.calls.last(), "fail");
        EXPECT_EQ(view.lastError, c.message);
    }
}

// Only a run that ended by itself is done; a crash after the line is a
// failure.
TEST_F(ZarnDeleteControllerTest, MissingFilesOnStandardErrorCountAsDeleted)
{
    for (bool crash : {false, true}) {
        SCOPED_TRACE(crash ? "crash" : "exit");
        view.calls.clear();
        view.deleted.clear();
        ZarnStandIn::Run run = ZarnStandIn::Run::failing("IOERROR [/Mac/x] Reason: No such file or directory\n");
        // The same error line is sent in both rounds, so only the way the process ends can make
        // the difference.
        run.crash = crash;
        zarn.script({run});
        runDelete({"/Mac/x"});
        EXPECT_EQ(view.calls.last(), crash ? "fail" : "finish");
        // The item is told as deleted in both rounds. A crash changes the ending but doesn't take
        // back the item report.
        EXPECT_EQ(view.deleted, QStringList{"/Mac/x"});
    }
}

TEST_F(ZarnDeleteControllerTest, TrashDeleteOnDedupSendsTheDevice)
{
    // Replaces the standard account chosen by the fixture, before the delete starts.
    setUpTestAccount(TestAccount::Dedup);
    // Set after the view became the delegate, so the controller has to pick the id up later than
    // that for it to reach the arguments.
    view.deviceId = "D7";
    controller.setmDeleteFromTrash(true);
    runDelete({"/Mac/x"});
    const QStringList args = zarn.received().value(0).effectiveArguments();
    EXPECT_TRUE(args.contains("--empty-trash"));
    EXPECT_TRUE(args.contains("--device-id=D7"));
}

TEST_F(ZarnDeleteControllerTest, ArchiveCleanupRunsBatchesInOrder)
{
    // A list of 5000 still goes as one batch, but 5001 is cut into 4999 and 2. Longer lists are
    // cut by 4999 with the rest last: 12000 - 2 * 4999 = 2002.
    const QList<std::pair<int, QList<int>>> cases = {
        {12000, {4999, 4999, 2002}}, {5000, {5000}}, {5001, {4999, 2}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        view.calls.clear();
        view.batchSizes.clear();
        view.cleanedBatches.clear();
        // The number of runs is compared below, so those of the previous round must not be
        // counted.
        zarn.clearReceived();
        runDelete(manyPaths(c.first), ZarnDeleteController::Kind::ArchiveCleanup);
        EXPECT_EQ(view.calls.last(), "finish");
        EXPECT_EQ(view.batchSizes, c.second);
        EXPECT_EQ(zarn.received().size(), c.second.size());
        // Each batch announces its own start, while runDelete has already checked that the whole
        // cleanup ended only once.
        EXPECT_EQ(view.calls.count("start"), c.second.size());
    }
}

// The daemon reads the batch files after it hears of them: they stay in the
// user's operation folder when the cleanup ends, and go with the next cleanup.
TEST_F(ZarnDeleteControllerTest, ArchiveCleanupBatchFilesStayUntilTheNextCleanup)
{
    const QString operation =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::UserFolder) + "/Operation";
    const QString folder = operation + "/ArchiveCleanup";
    runDelete(manyPaths(12000), ZarnDeleteController::Kind::ArchiveCleanup);
    ASSERT_EQ(view.cleanedBatches.size(), 3);
    for (const QString &batch : view.cleanedBatches) {
        EXPECT_EQ(QFileInfo(batch).absolutePath(), folder);
        EXPECT_TRUE(QFileInfo::exists(batch)) << batch.toStdString();
        // The batch file itself is readable by others, but the two folders above it are open to
        // their owner only, so the folder modes are what keeps other users out.
        EXPECT_EQ(modeOf(batch), 0644u);
    }
    // The user's own folders; the daemon reads every user's files as the
    // backup service it is.
    EXPECT_EQ(modeOf(operation), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);

    // Copied before the view is cleared, because the old paths are needed after the second
    // cleanup.
    const QStringList first = view.cleanedBatches;
    view.calls.clear();
    view.cleanedBatches.clear();
    runDelete(manyPaths(10), ZarnDeleteController::Kind::ArchiveCleanup);
    EXPECT_EQ(view.calls.last(), "finish");
    // Ten paths fit into one batch, so a single file must be left. Numbering starts again at 0,
    // and files of the earlier cleanup would show up here.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"file_0.txt"});
    // The third batch is checked because the name file_0.txt is in use again, so its presence
    // would say nothing about the old files.
    EXPECT_FALSE(QFileInfo::exists(first.value(2)));
}

// The cleanup's list is whatever the view showed; the job still refuses a
// line that is no deletable path, and deletes every other line once.
TEST_F(ZarnDeleteControllerTest, ArchiveCleanupRefusesWhatIsNoDeletablePath)
{
    const QString nul = QString("/Mac/a") + QChar(0) + "b";
    // Refused are the empty line, paths of slashes only, a relative path, "." or ".." as a path
    // component, and control characters. A component of three dots is an ordinary name and passes,
    // as does the _THINT name.
    runDelete({"/Mac/a.txt", "", "/", "//", "relative", "/Mac/./x", "/Mac/x/..", "/Mac/a\rb", nul, "/Mac/a\nb",
               "/Mac/a\x1b[2Jb", "/Mac/a.txt", "/Mac/pic.jpg_THINT", "/Mac/..."},
              ZarnDeleteController::Kind::ArchiveCleanup);
    EXPECT_EQ(view.calls.last(), "finish");
    // Here the refused lines come back unchanged, control characters included, unlike in an item
    // delete, where these are shown as "?". The repeated /Mac/a.txt is no error.
    EXPECT_EQ(view.errors, (QStringList{"", "/", "//", "relative", "/Mac/./x", "/Mac/x/..", "/Mac/a\rb", nul, "/Mac/a\nb",
                                        "/Mac/a\x1b[2Jb"}));
    ASSERT_EQ(view.cleanedBatches.size(), 1);
    QFile batch(view.cleanedBatches.first());
    ASSERT_TRUE(batch.open(QIODevice::ReadOnly));
    // The second /Mac/a.txt is dropped and the order of the others is kept. The last line has no
    // newline after it, which the line count in the view relies on.
    EXPECT_EQ(batch.readAll(), "/Mac/a.txt\n/Mac/pic.jpg_THINT\n/Mac/...");
}

// A long list is checked off the main thread: start returns before
// anything about them is known, and the main thread answers meanwhile.
TEST_F(ZarnDeleteControllerTest, ArchiveCleanupChecksALongListOffTheMainThread)
{
    // The list is long so that checking it takes noticeable time, and the one bad line comes first
    // so that its refusal shows when the result reaches the view.
    QStringList items = manyPaths(200000);
    items.prepend("relative");
    int ticks = 0;
    int ticksBeforeTheRefusal = -1;
    QTimer ticker;
    // With an interval of 0 the timer fires whenever the event loop gets round to it, so the ticks
    // show that the main thread is free.
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        if (ticksBeforeTheRefusal < 0 && !view.errors.isEmpty())
            ticksBeforeTheRefusal = ticks - 1;
    });
    ticker.start();
    controller.startDelete(items, ZarnDeleteController::Kind::ArchiveCleanup);
    // Fails if the list were checked inside startDelete, because the refusal would then be known
    // on return.
    EXPECT_TRUE(view.errors.isEmpty());
    ASSERT_TRUE(waitForCondition([&] { return ticksBeforeTheRefusal >= 0; }, 20000));
    EXPECT_GT(ticksBeforeTheRefusal, 0);
    EXPECT_EQ(view.errors, QStringList{"relative"});
    // The refusal is all this test needs, so the remaining 200000 paths are cancelled. The ending
    // is still awaited, so that the delete is over before the fixture goes away.
    controller.cancelDelete();
    ASSERT_TRUE(waitForCondition([&] { return view.endings() > 0; }, 20000));
}

TEST_F(ZarnDeleteControllerTest, WatchdogStopsAHungUtility)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    controller.setWatchdogIntervalMs(300);
    runDelete({"/Mac/x"});
    // A run stopped by the watchdog is told as a failure, not as a cancel, and only once even
    // though its process is also ended.
    EXPECT_EQ(view.calls, (QStringList{"start", "fail"}));
    EXPECT_EQ(view.lastError, "Unable to continue the delete operation.Try later");
}

TEST_F(ZarnDeleteControllerTest, CancelEndsWithOneCancel)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    controller.startDelete({"/Mac/x"});
    // Cancel must meet a run that has really begun; without this wait it could come before the
    // utility was started.
    ASSERT_TRUE(waitForCondition([&] { return !zarn.received().isEmpty(); }));
    controller.cancelDelete();
    ASSERT_TRUE(waitForCondition([&] { return view.endings() > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.calls, (QStringList{"start", "cancel"}));
}

// A start replaces a delete still under way: its run is stopped and only
// the new delete ends.
TEST_F(ZarnDeleteControllerTest, ANewStartReplacesTheRunningDelete)
{
    zarn.script({ZarnStandIn::Run::hanging(), ZarnStandIn::Run::printing({"<item op=\"deleted\" fname=\"/Mac/b\" />\n"})});
    controller.startDelete({"/Mac/a"});
    // Makes sure that the first delete has taken the hanging run, so that the printing one is left
    // for the second.
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 1; }));
    runDelete({"/Mac/b"});
    // The replaced delete has a start but no ending of its own. That is also why runDelete can
    // wait for the first ending it sees.
    EXPECT_EQ(view.calls, (QStringList{"start", "start", "finish"}));
    EXPECT_EQ(view.deleted, QStringList{"/Mac/b"});
    ASSERT_EQ(zarn.received().size(), 2);
}

// ------------------------------------------------------------ drive deletes

// A restore drive whose database holds /Mac/Docs (two files, and Sub with
// one), /Mac/Pics (one), /Mac/Notes (two) and the empty /Mac/Empty.
class ZarnDeleteControllerDriveTest : public ZarnDeleteControllerTest {
protected:
    void SetUp() override
    {
        // List files and output go to the private folder below the test root.
        qputenv("TMPDIR", QFile::encodeName(env.root()));
        // Comes after TMPDIR is set, so that everything the base set-up and the controller do
        // later already finds the private folder.
        ZarnDeleteControllerTest::SetUp();
        bool changed = false;
        OVSupportFileManager::ovFileManager()->setLocalRestoreDestinationDriveIsChanged(env.mountRoot() + "/Restore",
                                                                                        &changed);
        OVSupportFileManager::ovFileManager()->setDestinationDriveIsChanged(env.mountRoot() + "/Wifi", &changed);
        // Replaces the base fixture's "Mac", so that the destination can be told apart from the
        // "Mac" that begins the item paths.
        controller.setDestinationPath("Dest");
    }
    // Drive queries run on threads of their own; none may outlive the test's files.
    void TearDown() override
    {
        EXPECT_TRUE(platform::WorkerThreads::waitForAll(30000));
        // The environment belongs to the whole process, so the setting would otherwise reach later
        // tests, whose root is a different one.
        qunsetenv("TMPDIR");
    }

    // Writes the database the way a re-index does: open, begin, each folder before its files,
    // conclude, close. File rows carry bare names, and the folder path given with them makes them
    // complete.
    void buildRestoreDrive()
    {
        const QString folder =
            OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LDBLocalRestoreFolder);
        ASSERT_TRUE(QDir().mkpath(folder));
        LocalOVDatabaseWrapper wrapper;
        ASSERT_TRUE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, "Alice", 1, nullptr));
        wrapper.initializeReIndex();
        const QList<std::pair<QString, QStringList>> tree = {{"/Mac/Docs", {"a.txt", "b.txt"}},
                                                             {"/Mac/Docs/Sub", {"c.txt"}},
                                                             {"/Mac/Pics", {"p.jpg"}},
                                                             {"/Mac/Notes", {"n1.txt", "n2.txt"}},
                                                             {"/Mac/Empty", {}}};
        // Runs on across the folders, so the ids stay unique in the whole database: Docs gets F1
        // and F2, Sub F3, Pics F4, and Notes F5 and F6.
        int id = 0;
        for (const auto &[path, names] : tree) {
            wrapper.addFolderToDatabase({{"FilePath", path},
                                         {"FileModificationTime", "05/01/2024 10:00:00"},
                                         {"FileSize", "1024"}});
            QVariantList files;
            for (const QString &name : names)
                files << QVariantMap{{"FilePath", name},
                                     {"FileModificationTime", "05/01/2024 10:20:30"},
                                     {"FileSize", "100"},
                                     {"VersionNumber", 1},
                                     {"folderID", QStringLiteral("F%1").arg(++id)},
                                     {"mpcName", "Mac"},
                                     {"encFilename", "enc-" + name}};
            // /Mac/Empty gets a folder row but no file rows, which makes it a folder that is known
            // and yet has nothing to delete.
            if (!files.isEmpty())
                wrapper.addFilesToDatabaseWithParent(files, path);
        }
        wrapper.concludeReIndex();
        wrapper.closeDatabase();
    }

    // Runs a start, then lets any late answer arrive before counting endings.
    void runDriveDelete(const std::function<void()> &start)
    {
        start();
        ASSERT_TRUE(waitForCondition([&] { return view.endings() > 0; }));
        // Joining the workers first means that whatever they post is queued by now. Several event
        // passes follow, since handling one answer can queue another.
        EXPECT_TRUE(platform::WorkerThreads::waitForAll(30000));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(view.endings(), 1) << view.calls.join(',').toStdString();
        EXPECT_EQ(view.calls.value(0), "start");
        EXPECT_FALSE(controller.isRunning());
    }

    // Gives one entry for each run, in order. A run without a list argument gives an empty string
    // instead of being skipped, so the positions still match the runs.
    QStringList listFilesOfRuns() const
    {
        QStringList lists;
        for (const ZarnStandIn::Received &run : zarn.received())
            lists << run.effectiveArguments().filter("--files-from=").value(0).mid(QStringLiteral("--files-from=").size());
        return lists;
    }
};

TEST_F(ZarnDeleteControllerDriveTest, TwoFoldersAndAGroupRunOneAfterTheOther)
{
    buildRestoreDrive();
    // Stays -1 if the finish never comes. Sampling inside the callback proves that all three runs
    // had begun before the finish was told, which a count taken afterwards could not.
    int runsAtFinish = -1;
    view.onFinish = [&] { runsAtFinish = int(zarn.received().size()); };
    controller.setMFolderSetFordelete({"Mac/Docs", "Mac/Pics"});
    // A group maps a folder to bare file names. The name with the newline is refused alone, and
    // n1.txt still gets its run.
    controller.setMFileSetForDelete({QVariantMap{{"/Mac/Notes", QVariantList{"n1.txt", "bad\nname"}}}});
    runDriveDelete([&] { controller.startLocalDelete(ZarnDeleteController::FoundFolders::RestoreTree); });
    EXPECT_EQ(view.calls, (QStringList{"start", "finish"}));
    EXPECT_EQ(runsAtFinish, 3);
    // Folders are told deleted after their runs; the refused name is an item failure.
    EXPECT_EQ(view.deleted.filter(QRegularExpression("/$")), (QStringList{"/Mac/Docs/", "/Mac/Pics/"}));
    EXPECT_EQ(view.errors, QStringList{"bad?name"});
    // Sub was not chosen itself; it was found below Docs in the database. It gets no run of its
    // own, so the total stays at 3.
    EXPECT_TRUE(view.viewCalls.contains("shouldAdd /Mac/Docs/Sub/"));
    for (int n = 0; n < 3; ++n) {
        const QStringList args = zarn.received().value(n).effectiveArguments();
        EXPECT_TRUE(args.contains("--delete-items"));
        EXPECT_TRUE(args.contains("--mask-name"));
        EXPECT_TRUE(args.contains("--portable-dest=Dest"));
        EXPECT_EQ(args.value(args.size() - 1), "alice@srv.example.com::home/Dest/Mac");
    }
    const QStringList lists = listFilesOfRuns();
    // Three different names show that no run was given the list of another.
    EXPECT_EQ(QSet<QString>(lists.begin(), lists.end()).size(), 3);
    for (const QString &list : lists) {
        EXPECT_TRUE(list.startsWith(env.root())) << list.toStdString();
        EXPECT_FALSE(QFileInfo::exists(list));
    }
}

TEST_F(ZarnDeleteControllerDriveTest, EmptyLookupStartsNoRun)
{
    buildRestoreDrive();
    // A folder without files costs no run: alone it gives 0 runs and still a finish, and together
    // with Pics it gives 1.
    const QList<std::pair<QStringList, int>> cases = {{{"Mac/Empty"}, 0}, {{"Mac/Empty", "Mac/Pics"}, 1}};
    for (const auto &[folders, runs] : cases) {
        SCOPED_TRACE(folders.join(',').toStdString());
        view.calls.clear();
        view.deleted.clear();
        zarn.clearReceived();
        controller.setMFolderSetFordelete(folders);
        runDriveDelete([&] { controller.startLocalDelete(ZarnDeleteController::FoundFolders::RestoreTree); });
        EXPECT_EQ(view.calls.last(), "finish");
        EXPECT_EQ(zarn.received().size(), runs);
        EXPECT_FALSE(view.deleted.contains("/Mac/Empty/"));
    }
}

TEST_F(ZarnDeleteControllerDriveTest, FailingRunReportsNoFolderDeleted)
{
    buildRestoreDrive();
    zarn.script({ZarnStandIn::Run::failing("something odd\n")});
    controller.setMFolderSetFordelete({"Mac/Docs", "Mac/Pics"});
    runDriveDelete([&] { controller.startLocalDelete(ZarnDeleteController::FoundFolders::RestoreTree); });
    EXPECT_EQ(view.calls, (QStringList{"start", "fail"}));
    EXPECT_EQ(view.lastError, "Unable to perform the delete operation.");
    // Folders are told as deleted only after their run has succeeded, so the failure of the first
    // leaves nothing to tell.
    EXPECT_TRUE(view.deleted.isEmpty()) << view.deleted.join(',').toStdString();
    // The delete stops at the failed run.
    EXPECT_EQ(zarn.received().size(), 1);
}

TEST_F(ZarnDeleteControllerDriveTest, OneEndingPerStart)
{
    struct Case {
        const char *name;
        bool drive;
        QStringList folders;
        bool cancel;
        QString ending;
    };
    // Covers endings reached without a normal run: nothing to do is a finish, a drive without a
    // database is a fail, and a cancel is told as such.
    const QList<Case> cases = {
        {"nothing chosen", true, {}, false, "finish"},
        {"restore drive missing", false, {"Mac/Docs"}, false, "fail"},
        {"cancelled run", true, {"Mac/Docs"}, true, "cancel"},
    };
    buildRestoreDrive();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view.calls.clear();
        zarn.clearReceived();
        zarn.script({c.cancel ? ZarnStandIn::Run::hanging() : ZarnStandIn::Run::printing({})});
        bool changed = false;
        // Set in every round, because the second one points the drive at a folder that doesn't
        // exist and the third needs the real one again.
        OVSupportFileManager::ovFileManager()->setLocalRestoreDestinationDriveIsChanged(
            env.mountRoot() + (c.drive ? "/Restore" : "/Gone"), &changed);
        controller.setMFolderSetFordelete(c.folders);
        controller.setMFileSetForDelete({});
        runDriveDelete([&] {
            controller.startLocalDelete(ZarnDeleteController::FoundFolders::RestoreTree);
            if (c.cancel) {
                ASSERT_TRUE(waitForCondition([&] { return !zarn.received().isEmpty(); }));
                controller.cancelDelete();
            }
        });
        EXPECT_EQ(view.calls.last(), c.ending);
    }
}

TEST_F(ZarnDeleteControllerDriveTest, WifiDeleteStaysUnderItsRoot)
{
    const QString device = env.mountRoot() + "/Wifi/OrvaneLocal/WIFI/Alice/MAC1/6D8E774E749";
    writeTestFile(device + "/Users/docs/a.txt", "1");
    writeTestFile(device + "/Users/docs/sub/b.txt", "1");
    writeTestFile(device + "/Users/single.txt", "1");
    const QString outside = env.root() + "/outside";
    writeTestFile(outside + "/secret.txt", "keep");
    ASSERT_TRUE(QFile::link(outside, device + "/Users/link"));
    // The first two rows are ordinary. The next three leave the device folder, by climbing with
    // "..", by naming a link that leads out, and by going through that link. The last has a type
    // that is neither file nor folder.
    const QVariantList rows = {
        QVariantMap{{"FileName", "mac1/Users/docs"}, {"FileType", "Folder"}},
        QVariantMap{{"FileName", "mac1/Users/single.txt"}, {"FileType", "File"}},
        QVariantMap{{"FileName", "mac1/../../../../../outside"}, {"FileType", "Folder"}},
        QVariantMap{{"FileName", "mac1/Users/link"}, {"FileType", "Folder"}},
        QVariantMap{{"FileName", "mac1/Users/link/secret.txt"}, {"FileType", "File"}},
        QVariantMap{{"FileName", "mac1/Users/other"}, {"FileType", "Alias"}},
    };
    runDriveDelete([&] { controller.startWifiLocalDelete(rows); });
    EXPECT_EQ(view.calls, (QStringList{"start", "finish"}));
    // The three rows that lead outside are told as errors and the others go on. The Alias row is
    // passed over without an error.
    EXPECT_EQ(view.errors, (QStringList{"mac1/../../../../../outside", "mac1/Users/link", "mac1/Users/link/secret.txt"}));
    EXPECT_TRUE(QFileInfo::exists(outside + "/secret.txt"));
    // The link itself must survive too, not only the file it leads to.
    EXPECT_TRUE(QFileInfo(device + "/Users/link").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(device + "/Users/docs"));
    EXPECT_FALSE(QFileInfo::exists(device + "/Users/single.txt"));
    // Both accepted rows go into a single run, unlike the restore drive deletes, which use one run
    // for each folder or group.
    ASSERT_EQ(zarn.received().size(), 1);
    const QStringList args = zarn.received().value(0).effectiveArguments();
    EXPECT_FALSE(args.contains("--mask-name"));
    // The target stops at the destination, without the "Mac" that the restore drive runs append,
    // and --mask-name is not sent either.
    EXPECT_EQ(args.value(args.size() - 1), "alice@srv.example.com::home/Dest/");
    EXPECT_FALSE(QFileInfo::exists(listFilesOfRuns().value(0)));
}

} // namespace
